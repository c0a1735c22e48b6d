#pragma once
// Host IPv4 tables (routes, addresses, neighbours, links) in the row layout the client's route
// and DNS code works with, read from and written to the kernel of the calling thread's network
// namespace.
//
// How Linux maps onto the rows (the one place this is decided):
// - Routes: IPv4 routes of the main table only; a multipath route gives one row per next hop.
//   dest/mask from the prefix, nexthop = gateway (0 for a directly connected route),
//   ifindex = output interface, metric[0] = priority, prefsrc = preferred source address (0 when
//   none), table = the routing table; the other metrics, policy, age and next-hop AS are 0.
//   type: 4 "remote" for a unicast route with a gateway, 3 "local" for one without,
//   2 "invalid" for blackhole/unreachable/prohibit, 1 "other" for anything else.
//   proto (route origin): redirect 4 ICMP, kernel 2 LOCAL, boot (what `ip route add` uses) 3
//   NETMGMT, static 17 STATIC, dhcp 15 BOOTP, rip 8 RIP, isis 9 IS_IS, ospf 13 OSPF, bgp 14 BGP,
//   unspec 0; every other origin is carried as 10000 + its Linux number, so it renders with an
//   empty protocol name and still comes back unchanged when a row is written.
//   Writing a row takes dest/mask/nexthop/ifindex/metric[0]/proto (mapped back)/prefsrc/table
//   (0: the main table); the route is a unicast route, via the gateway when nexthop is not 0.
//   Deleting a row matches dest/mask/nexthop/ifindex/metric[0] in the row's table (the kernel
//   takes a 0 of these as "any": HostTables checks the row is there first).
// - Addresses: every IPv4 address; bcast = the address's broadcast (0 when none), reasmsize =
//   65535 (the IPv4 reassembly limit), dynamic = the address has a finite lifetime (it was
//   leased, e.g. by DHCP).
// - Neighbours: IPv4 neighbour entries; type 4 "Static" for permanent entries, 3 "Dynamic" for
//   reachable/stale/delay/probe, 2 "Invalid" for incomplete/failed, 1 "Other" for no-ARP entries.
// - Links: every interface; ifType is the IANA interface type of its hardware type (Ethernet 6,
//   loopback 24, PPP 23, SLIP 28, ATM 37, IEEE 802.11 71, IEEE 1394 144, tunnels and devices
//   without link-layer address 131, other 1); mac = its link-layer address.
// Error codes are errno values (0 = success).

#include <QByteArray>
#include <QString>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

namespace vemo::platform {

// Addresses in network byte order (first octet in the lowest byte).
struct ForwardRow {
    quint32 dest = 0;
    quint32 mask = 0;
    quint32 policy = 0;
    quint32 nextHop = 0;
    quint32 interfaceIndex = 0;
    quint32 type = 0;
    quint32 proto = 0;
    quint32 age = 0;
    quint32 nextHopAs = 0;
    std::array<quint32, 5> metric{};
    quint32 preferredSource = 0;
    quint32 table = 0;
};

struct AddrRow {
    quint32 addr = 0;
    quint32 interfaceIndex = 0;
    quint32 mask = 0;
    quint32 bcast = 0;
    quint32 reassemblySize = 0;
    bool dynamic = false;
};

struct NeighRow {
    quint32 interfaceIndex = 0;
    quint32 physicalLength = 0;
    std::array<quint8, 8> phys{};
    quint32 addr = 0;
    quint32 type = 0;
};

struct LinkRow {
    quint32 index = 0;
    QString name;
    QString alias;
    quint32 ifType = 1;
    QByteArray mac;
    bool loopback = false;
};

class NetTables {
  public:
    virtual ~NetTables() = default;
    // Each fills rows (cleared first) and returns 0, or an errno value with rows left empty.
    virtual int readRoutes(std::vector<ForwardRow>& rows) = 0;
    virtual int readAddresses(std::vector<AddrRow>& rows) = 0;
    virtual int readNeighbours(std::vector<NeighRow>& rows) = 0;
    virtual int readLinks(std::vector<LinkRow>& rows) = 0;
    // 0, or an errno value: EEXIST when the route is already there, ESRCH when there is no
    // such route to delete, ENODEV for an unknown interface, EPERM without CAP_NET_ADMIN.
    virtual int createRoute(const ForwardRow& row) = 0;
    virtual int deleteRoute(const ForwardRow& row) = 0;
    // Adds the row after any routes of the same destination, prefix and metric (`ip route
    // append`); EEXIST only when an identical route is there, EOPNOTSUPP from a layer that
    // keeps one route per destination, prefix and metric.
    virtual int appendRoute(const ForwardRow&) { return EOPNOTSUPP; }
    // The system's message text for an error code of this layer.
    virtual QString errorText(int code) const = 0;
};

// The real tables over rtnetlink (libnl-route-3).
std::unique_ptr<NetTables> makeRtNetlinkTables();

// Routing origins of the row layout (values of ForwardRow::proto) <-> Linux rtm_protocol.
quint32 rowProtocolFromLinux(quint8 linuxProtocol);
quint8 linuxProtocolFromRow(quint32 rowProtocol);

}  // namespace vemo::platform
