#pragma once
// Host tables in memory for the demo: a copy of the real tables taken once, changed only here,
// so whatever the client does to routes, the host's own stay as they were. A simulated link can
// be added and removed (the simulated dialer's tunnel).

#include <mutex>

#include "platform/netlink/net_tables.h"

namespace vemo::platform {

class SimulatedNetTables : public NetTables {
  public:
    // Starts from what source reads now (tables it cannot read start empty).
    explicit SimulatedNetTables(NetTables& source);
    // Starts from the given rows.
    SimulatedNetTables(std::vector<LinkRow> links, std::vector<AddrRow> addresses,
                       std::vector<ForwardRow> routes);

    int readRoutes(std::vector<ForwardRow>& rows) override;
    int readAddresses(std::vector<AddrRow>& rows) override;
    int readNeighbours(std::vector<NeighRow>& rows) override;
    int readLinks(std::vector<LinkRow>& rows) override;
    int createRoute(const ForwardRow& row) override;
    int deleteRoute(const ForwardRow& row) override;
    QString errorText(int code) const override;

    // A point-to-point link named name with the address (network byte order, mask /32);
    // returns its interface index. Removing it removes its routes too, as the kernel does.
    quint32 addPointToPointLink(const QString& name, quint32 address);
    void removeLink(const QString& name);

  private:
    bool hasLink(quint32 index) const;

    mutable std::mutex mutex_;  // the route code may read from a worker thread
    std::vector<LinkRow> links_;
    std::vector<AddrRow> addresses_;
    std::vector<NeighRow> neighbours_;
    std::vector<ForwardRow> routes_;
};

}  // namespace vemo::platform
