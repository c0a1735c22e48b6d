#pragma once
// IP helper access layer: the host's IPv4 forwarding, address, neighbour and adapter tables as
// rows and as "|"-separated text lines of fixed formats. The route and DNS managers (and the
// adapter address lookup) split these lines and compare fields with their spaces removed, so
// the formats are a contract. HostTables (host_tables.h) reads them; how Linux maps onto the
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

// Answer of the adapter read and the route writes when no table layer is there.
constexpr int kIpHelperUnavailable = 50;

quint32 ipv4FromText(const QString& text);
QString ipv4Text(quint32 address);
QString macAddressText(const quint8* bytes, int length);

// Name tables; out-of-range values give "".
QString routeTypeName(quint32 type);
QString routeProtocolName(quint32 protocol);
QString neighbourTypeName(quint32 type);
QString interfaceTypeName(quint32 type);

// One rendered line of each table (type and protocol capped as the readers do).
QString routeLine(const ForwardRow& row);
QString addressLine(const platform::AddrRow& row);
QString neighbourLine(const platform::NeighRow& row);
// Lines A to D of one adapter, appended to list.
void appendAdapterLines(const AdapterInfo& adapter, QStringList& list);

}  // namespace vemo
