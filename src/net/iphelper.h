#pragma once
// IP helper access layer: the host's IPv4 forwarding, address, neighbour and adapter tables as
// rows and as "|"-separated text lines of fixed formats. The route and DNS managers (and the
// adapter address lookup) split these lines and compare fields with their spaces removed, so
// the formats are a contract. The tables come from cs().env.nettables; how Linux maps onto the
// rows is documented in platform/netlink/net_tables.h.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/netlink/net_tables.h"

namespace vemo {

using platform::ForwardRow;

enum class TIF_OPER_STATUS {
    IF_OPER_STATUS_NONE,
    IF_OPER_STATUS_UP,
    IF_OPER_STATUS_DOWN,
    IF_OPER_STATUS_TESTING,
    IF_OPER_STATUS_UNKNOWN,
    IF_OPER_STATUS_DORMANT,
    IF_OPER_STATUS_NOT_PRESENT,
    IF_OPER_STATUS_LOWER_LAYER_DOWN,
};

// One adapter (a non-loopback link). Every list keeps at least 2 entries, "" when unused.
struct AdapterInfo {
    QString AdapterName;  // the interface name
    QString Description;  // the interface alias, else its name
    QString MacAddress;
    quint32 Index = 0;
    quint32 aType = 0;
    quint32 DHCPEnabled = 0;
    QString CurrIPAddress;
    QString CurrIPMask;
    int IPAddressTot = 0;
    QStringList IPAddressList;
    QStringList IPMaskList;
    int GatewayTot = 0;
    QStringList GatewayList;
    int DHCPTot = 0;
    QStringList DHCPServer;
    int LeaseObtained = 0;
    int LeaseExpires = 0;
    quint32 AutoConfigEnabled = 0;
    quint32 AutoConfigActive = 0;
    QString CurrentDNSServer;
    int DNSServerTot = 0;
    QStringList DNSServerList;
    QString FriendlyName;
    TIF_OPER_STATUS OperStatus = TIF_OPER_STATUS::IF_OPER_STATUS_NONE;
};

// Answer of getadapters and the route writes when no table layer is installed.
constexpr int kIpHelperUnavailable = 50;

// Whether the host tables are reachable (a table layer is installed).
bool loadiphlpapi();

quint32 strtoipaddr(const QString& text);
QString ipaddrtostr(quint32 address);
QString macaddrtostr(const quint8* bytes, int length);

// Name tables; out-of-range values give "".
QString forwardtypename(quint32 type);
QString protocolname(quint32 protocol);
QString neighbourtypename(quint32 type);
QString iftypename(quint32 type);

// The IPv4 forwarding table sorted by destination (then mask, metric, interface, next hop),
// so a default route comes first; nullopt when it cannot be read.
std::optional<std::vector<ForwardRow>> getforwardrows();
// Route writes; 0 or the layer's error code (no layer: kIpHelperUnavailable).
int createipforwardentry(const ForwardRow& row);
int deleteipforwardentry(const ForwardRow& row);

int getadapters(int& count, std::vector<AdapterInfo>& records);

void getroutelines(QStringList* list);
void getipaddrlines(QStringList* list);
void getarplines(QStringList* list);
void getadapterlines(QStringList* list);

// One rendered line of each table (type and protocol capped as the readers do).
QString routeline(const ForwardRow& row);
QString ipaddrline(const platform::AddrRow& row);
QString arpline(const platform::NeighRow& row);
// Lines A to D of one adapter, appended to list.
void appendadapterlines(const AdapterInfo& adapter, QStringList& list);

}  // namespace vemo
