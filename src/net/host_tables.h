#pragma once
// The host's IPv4 tables (forwarding, addresses, neighbours, adapters) through a table layer
// and a resolver backend handed in: as rows, as route writes, and as the "|"-separated text
// lines of iphelper.h. A value: whoever holds one reads the tables it names, and without a
// table layer every read gives nothing and every write kIpHelperUnavailable.

#include <QStringList>
#include <optional>
#include <vector>

#include "net/iphelper.h"

namespace vemo {

namespace platform {
class Firewall;
class ResolverBackend;
}  // namespace platform

// Whether two rows are the same route of the table: destination, prefix, gateway, interface,
// metric and table (0 is the main table).
bool sameRow(const ForwardRow& a, const ForwardRow& b);

class HostTables {
  public:
    HostTables() = default;
    HostTables(platform::NetTables* tables, platform::ResolverBackend* resolver,
               platform::Firewall* firewall = nullptr)
        : tables_(tables), resolver_(resolver), firewall_(firewall) {}

    // Whether the tables are reachable (a table layer is there).
    bool available() const { return tables_ != nullptr; }
    // The resolver the DNS servers are set through; nullptr when none was handed in.
    platform::ResolverBackend* resolver() const { return resolver_; }
    // The client's firewall table; nullptr when none was handed in (nothing is blocked then).
    platform::Firewall* firewall() const { return firewall_; }

    // The IPv4 forwarding table sorted by destination (then mask, metric, interface, next hop),
    // so a default route comes first; nullopt when it cannot be read.
    std::optional<std::vector<ForwardRow>> forwardRows() const;
    // The IPv4 addresses of the host's interfaces; nullopt when they cannot be read.
    std::optional<std::vector<platform::AddrRow>> addressRows() const;
    // Route writes; 0 or the layer's error code (no layer: kIpHelperUnavailable).
    int createRoute(const ForwardRow& row) const;
    // Deletes exactly this row (see sameRow); ESRCH when it is not in the table. The kernel takes
    // a missing gateway, interface or metric of a delete as "any", so a row that is gone would
    // otherwise take another one with it.
    int deleteRoute(const ForwardRow& row) const;
    // Puts a recorded row back: 0 when that very row is there afterwards. A different row of
    // the same destination, prefix and metric (the kernel's "exists") does not count: the
    // recorded row is added beside it.
    int putBackRoute(const ForwardRow& row) const;
    // Whether the table read holds this row (see sameRow). The read keeps one row of a
    // destination, prefix and metric: a second one of another way may not be seen.
    bool hasRoute(const ForwardRow& row) const;
    // Whether a link of that index is there; true when the links cannot be read.
    bool linkExists(quint32 interfaceIndex) const;
    // The interface's name; "" when there is no such link or the links cannot be read.
    QString linkName(quint32 interfaceIndex) const;

    // The adapters (non-loopback links); 0 or an error code.
    int adapters(int& count, std::vector<AdapterInfo>& records) const;

    // The text tables; a list is left as it was without a table layer, and emptied for a table
    // that cannot be read (the neighbour and adapter tables give the error's text instead).
    void routeLines(QStringList* list) const;
    void addressLines(QStringList* list) const;
    void neighbourLines(QStringList* list) const;
    void adapterLines(QStringList* list) const;

  private:
    platform::NetTables* tables_ = nullptr;
    platform::ResolverBackend* resolver_ = nullptr;
    platform::Firewall* firewall_ = nullptr;
};

}  // namespace vemo
