// rtnetlink backend of the host tables (mapping documented in net_tables.h).
#include <arpa/inet.h>
#include <linux/if_arp.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/route.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/netlink/libnl_objects.h"
#include "platform/netlink/net_tables.h"

namespace vemo::platform {

namespace {

using libnl::Cache;
using libnl::forEach;
using libnl::ipv4Of;

// Goes into each address row as its reassemblySize; it is a constant here, not a value read from
// the kernel.
constexpr quint32 kReassemblyLimit = 65535;

// libnl reports failures as negative NLE_ codes, while callers of the tables get errno values. The
// sign is dropped first, so -NLE_EXIST and NLE_EXIST both give EEXIST. A code not listed becomes
// EIO, so a failure can't turn into 0, which means success.
int errnoFromNl(int nlError) {
    switch (nlError < 0 ? -nlError : nlError) {
        case 0:
            return 0;
        case NLE_EXIST:
            return EEXIST;
        case NLE_OBJ_NOTFOUND:
            return ESRCH;
        case NLE_NODEV:
            return ENODEV;
        case NLE_PERM:
            return EPERM;
        case NLE_NOACCESS:
            return EACCES;
        case NLE_INVAL:
            return EINVAL;
        case NLE_RANGE:
            return ERANGE;
        case NLE_NOADDR:
            return EADDRNOTAVAIL;
        case NLE_NOMEM:
            return ENOMEM;
        case NLE_BUSY:
            return EBUSY;
        case NLE_AGAIN:
            return EAGAIN;
        case NLE_OPNOTSUPP:
            return EOPNOTSUPP;
        case NLE_AF_NOSUPPORT:
            return EAFNOSUPPORT;
        case NLE_BAD_SOCK:
            return EBADF;
        default:
            return EIO;
    }
}

// One routing socket for one dump or one request. Construction does not throw on failure: error
// holds an errno, and must be checked before sk is used. The socket belongs to the network
// namespace the thread is in when it is constructed.
struct Socket {
    nl_sock* sk = nullptr;
    int error = 0;
    Socket() {
        sk = nl_socket_alloc();
        if (!sk) {
            error = ENOMEM;
            return;
        }
        int rc = nl_connect(sk, NETLINK_ROUTE);
        if (rc < 0) error = errnoFromNl(rc);
    }
    ~Socket() {
        // Also runs after a failed connect, when sk is allocated but error is set.
        if (sk) nl_socket_free(sk);
    }
    // A copy would free the same sk a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
};

// Dumps one kernel table into a libnl cache and hands each object to `each`.
template <typename T, typename Alloc, typename Fn>
int readTable(Alloc alloc, Fn each) {
    Socket s;
    if (s.error) return s.error;
    Cache c;
    int rc = alloc(s.sk, &c.cache);
    // A failed dump returns before each has run, so the caller's rows stay as they were, which is
    // empty in the readers below.
    if (rc < 0) return errnoFromNl(rc);
    forEach<T>(c.cache, each);
    return 0;
}

// The mask comes out in network byte order. Prefix 24 gives 1 << 8 = 256, minus one is 0xFF,
// inverted 0xFFFFFF00, that is 255.255.255.0. The ends are handled apart because prefix 0 would
// shift a 32-bit value by 32, which is undefined.
quint32 maskOfPrefix(int prefix) {
    if (prefix <= 0) return 0;
    if (prefix >= 32) return 0xFFFFFFFFu;
    return htonl(~((1u << (32 - prefix)) - 1u));
}

// -1 when the mask is not a run of leading ones.
int prefixOfMask(quint32 mask) {
    // In host order the first bit of the address is the top bit of the number, which the loop
    // counts from.
    quint32 m = ntohl(mask);
    int len = 0;
    while (len < 32 && (m & (0x80000000u >> len))) ++len;
    if (len < 32 && (m << len) != 0) return -1;
    return len;
}

// Only unicast routes are split by gateway: 4 through one, 3 straight on the link. The three kinds
// that refuse traffic share 2, and the rest, such as local and broadcast routes, become 1.
quint32 rowTypeOf(quint8 routeType, bool hasGateway) {
    switch (routeType) {
        case RTN_UNICAST:
            return hasGateway ? 4 : 3;
        case RTN_BLACKHOLE:
        case RTN_UNREACHABLE:
        case RTN_PROHIBIT:
            return 2;
        default:
            return 1;
    }
}

// The state is a set of bits, so the order of the tests decides: permanent wins over the others. A
// stale or probed entry still counts as 3, since its address is known. NUD_NONE and NUD_NOARP
// match no test and give 1.
quint32 neighbourTypeOf(int state) {
    if (state & NUD_PERMANENT) return 4;
    if (state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE)) return 3;
    if (state & (NUD_INCOMPLETE | NUD_FAILED)) return 2;
    return 1;
}

// Several kernel types fold into one number, so this can't be turned back. ARPHRD_NONE, which tun
// devices report, counts as a tunnel (131); an unlisted type gives 1.
quint32 ianaTypeOf(unsigned int arpType) {
    switch (arpType) {
        case ARPHRD_ETHER:
            return 6;
        case ARPHRD_LOOPBACK:
            return 24;
        case ARPHRD_PPP:
            return 23;
        case ARPHRD_SLIP:
        case ARPHRD_CSLIP:
            return 28;
        case ARPHRD_ATM:
            return 37;
        case ARPHRD_IEEE80211:
        case ARPHRD_IEEE80211_RADIOTAP:
            return 71;
        case ARPHRD_IEEE1394:
            return 144;
        case ARPHRD_TUNNEL:
        case ARPHRD_TUNNEL6:
        case ARPHRD_IPGRE:
        case ARPHRD_SIT:
        case ARPHRD_NONE:
            return 131;
        default:
            return 1;
    }
}

// Makes one row for one next hop. With nh null the gateway and interface keep the row's defaults.
// A missing destination gives mask 0, the default route.
ForwardRow rowOfRoute(rtnl_route* r, rtnl_nexthop* nh) {
    ForwardRow row;
    nl_addr* dst = rtnl_route_get_dst(r);
    row.dest = ipv4Of(dst);
    row.mask = maskOfPrefix(dst ? static_cast<int>(nl_addr_get_prefixlen(dst)) : 0);
    if (nh) {
        row.nextHop = ipv4Of(rtnl_route_nh_get_gateway(nh));
        row.interfaceIndex = static_cast<quint32>(rtnl_route_nh_get_ifindex(nh));
    }
    // Must follow the next hop block above: the type depends on the gateway just read.
    row.type = rowTypeOf(rtnl_route_get_type(r), row.nextHop != 0);
    row.proto = rowProtocolFromLinux(rtnl_route_get_protocol(r));
    row.metric[0] = rtnl_route_get_priority(r);
    row.preferredSource = ipv4Of(rtnl_route_get_pref_src(r));
    row.table = rtnl_route_get_table(r);
    return row;
}

// Takes v in network byte order, since its bytes are used as they lie in memory. The caller owns
// the returned reference and drops it with nl_addr_put.
nl_addr* ipv4Addr(quint32 v, int prefix) {
    nl_addr* a = nl_addr_build(AF_INET, &v, 4);
    if (a) nl_addr_set_prefixlen(a, prefix);
    return a;
}

// A route object carrying the row's destination, interface and gateway. nullptr with *error set
// when the row cannot be expressed.
rtnl_route* routeOfRow(const ForwardRow& row, int* error) {
    // Checked before anything is allocated, so a bad mask leaves nothing to free.
    int prefix = prefixOfMask(row.mask);
    if (prefix < 0) {
        *error = EINVAL;
        return nullptr;
    }
    rtnl_route* r = rtnl_route_alloc();
    if (!r) {
        *error = ENOMEM;
        return nullptr;
    }
    rtnl_route_set_family(r, AF_INET);
    // Table 0 in a row stands for the main table.
    rtnl_route_set_table(r, row.table != 0 ? row.table : RT_TABLE_MAIN);
    nl_addr* dst = ipv4Addr(row.dest, prefix);
    rtnl_route_set_dst(r, dst);
    // The route holds its own reference to the address, so this one is given up. The gateway below
    // and the preferred source in addRoute follow the same pattern.
    nl_addr_put(dst);
    rtnl_route_set_priority(r, row.metric[0]);
    // A row with neither interface nor gateway yields a route without a next hop.
    if (row.interfaceIndex != 0 || row.nextHop != 0) {
        rtnl_nexthop* nh = rtnl_route_nh_alloc();
        if (row.interfaceIndex != 0)
            rtnl_route_nh_set_ifindex(nh, static_cast<int>(row.interfaceIndex));
        if (row.nextHop != 0) {
            nl_addr* gw = ipv4Addr(row.nextHop, 32);
            rtnl_route_nh_set_gateway(nh, gw);
            nl_addr_put(gw);
        }
        // The route now owns nh, which is freed along with it.
        rtnl_route_add_nexthop(r, nh);
    }
    *error = 0;
    // The caller owns the route and must release it with rtnl_route_put.
    return r;
}

// Sends a change request (taking msg) and waits for the kernel's answer: 0 or its errno.
int sendRequest(nl_msg* msg) {
    Socket s;
    if (s.error) {
        // The message is this function's to free on each path, even when no socket could be
        // opened.
        nlmsg_free(msg);
        return s.error;
    }
    int kernelError = 0;
    nl_cb* cb = nl_cb_clone(nl_socket_get_cb(s.sk));
    // The kernel answers a refusal with a negative errno, stored here with its sign turned:
    // -EEXIST becomes EEXIST.
    nl_cb_err(
        cb, NL_CB_CUSTOM,
        [](sockaddr_nl*, nlmsgerr* e, void* arg) {
            *static_cast<int*>(arg) = -e->error;
            return static_cast<int>(NL_STOP);
        },
        &kernelError);
    // libnl asks for an acknowledgement by default, so success is answered too; this handler ends
    // the wait when it arrives.
    nl_cb_set(
        cb, NL_CB_ACK, NL_CB_CUSTOM, [](nl_msg*, void*) { return static_cast<int>(NL_STOP); },
        nullptr);
    int rc = nl_send_auto(s.sk, msg);
    nlmsg_free(msg);
    if (rc >= 0) rc = nl_recvmsgs(s.sk, cb);
    nl_cb_put(cb);
    // The kernel's own errno goes first, because libnl's codes are coarser and would lose detail
    // on the way back.
    if (kernelError != 0) return kernelError;
    return rc < 0 ? errnoFromNl(rc) : 0;
}

// Adds a unicast route of the row; flags: NLM_F_EXCL (refused when one is there) or
// NLM_F_APPEND.
int addRoute(const ForwardRow& row, int flags) {
    int error = 0;
    rtnl_route* r = routeOfRow(row, &error);
    if (!r) return error;
    rtnl_route_set_protocol(r, linuxProtocolFromRow(row.proto));
    rtnl_route_set_type(r, RTN_UNICAST);
    if (row.preferredSource != 0) {
        nl_addr* source = ipv4Addr(row.preferredSource, 32);
        rtnl_route_set_pref_src(r, source);
        nl_addr_put(source);
    }
    // A route through a gateway reaches beyond the link, one without a gateway ends on it.
    rtnl_route_set_scope(r, row.nextHop != 0 ? RT_SCOPE_UNIVERSE : RT_SCOPE_LINK);
    nl_msg* msg = nullptr;
    int rc = rtnl_route_build_add_request(r, flags, &msg);
    // The message carries its own copy of the route's data, so the route is released before the
    // result is looked at, which covers both outcomes.
    rtnl_route_put(r);
    if (rc < 0) return errnoFromNl(rc);
    return sendRequest(msg);
}

// Keeps no state between calls: each method opens its own socket, through readTable or
// sendRequest, and so acts on the network namespace its thread is in at that moment. Results are 0
// or an errno.
class RtNetlinkTables : public NetTables {
  public:
    int readRoutes(std::vector<ForwardRow>& rows) override {
        rows.clear();
        int error = readTable<rtnl_route>(
            [](nl_sock* sk, nl_cache** c) { return rtnl_route_alloc_cache(sk, AF_INET, 0, c); },
            [&](rtnl_route* r) {
                // The dump spans all routing tables, the kernel's local one included.
                if (rtnl_route_get_table(r) != RT_TABLE_MAIN) return;
                int n = rtnl_route_get_nnexthops(r);
                // A route without next hops, such as a blackhole, still gets its row. A multipath
                // route with two gateways gives two rows that differ in next hop or interface.
                if (n == 0) rows.push_back(rowOfRoute(r, nullptr));
                for (int i = 0; i < n; ++i)
                    rows.push_back(rowOfRoute(r, rtnl_route_nexthop_n(r, i)));
            });
        return error;
    }

    int readAddresses(std::vector<AddrRow>& rows) override {
        rows.clear();
        int error = readTable<rtnl_addr>(rtnl_addr_alloc_cache, [&](rtnl_addr* a) {
            // This dump isn't limited to a family, so IPv6 addresses are dropped here.
            if (rtnl_addr_get_family(a) != AF_INET) return;
            AddrRow row;
            row.addr = ipv4Of(rtnl_addr_get_local(a));
            row.interfaceIndex = static_cast<quint32>(rtnl_addr_get_ifindex(a));
            row.mask = maskOfPrefix(rtnl_addr_get_prefixlen(a));
            row.bcast = ipv4Of(rtnl_addr_get_broadcast(a));
            row.reassemblySize = kReassemblyLimit;
            // The kernel clears the permanent flag on addresses with a limited lifetime, such as
            // those a DHCP client sets with a lease.
            row.dynamic = !(rtnl_addr_get_flags(a) & IFA_F_PERMANENT);
            rows.push_back(row);
        });
        return error;
    }

    int readNeighbours(std::vector<NeighRow>& rows) override {
        rows.clear();
        int error = readTable<rtnl_neigh>(rtnl_neigh_alloc_cache, [&](rtnl_neigh* n) {
            if (rtnl_neigh_get_family(n) != AF_INET) return;
            NeighRow row;
            row.interfaceIndex = static_cast<quint32>(rtnl_neigh_get_ifindex(n));
            if (nl_addr* ll = rtnl_neigh_get_lladdr(n)) {
                // Link-layer addresses can be longer than the row's array, so the length is cut to
                // fit before the copy.
                row.physicalLength = std::min<quint32>(nl_addr_get_len(ll), row.phys.size());
                std::memcpy(row.phys.data(), nl_addr_get_binary_addr(ll), row.physicalLength);
            }
            row.addr = ipv4Of(rtnl_neigh_get_dst(n));
            row.type = neighbourTypeOf(rtnl_neigh_get_state(n));
            rows.push_back(row);
        });
        return error;
    }

    int readLinks(std::vector<LinkRow>& rows) override {
        rows.clear();
        int error = readTable<rtnl_link>(
            [](nl_sock* sk, nl_cache** c) { return rtnl_link_alloc_cache(sk, AF_UNSPEC, c); },
            [&](rtnl_link* l) {
                LinkRow row;
                row.index = static_cast<quint32>(rtnl_link_get_ifindex(l));
                row.name = QString::fromUtf8(rtnl_link_get_name(l));
                if (const char* alias = rtnl_link_get_ifalias(l))
                    row.alias = QString::fromUtf8(alias);
                unsigned int arpType = rtnl_link_get_arptype(l);
                row.ifType = ianaTypeOf(arpType);
                // Either sign is enough: the interface flag or the hardware type.
                row.loopback =
                    (rtnl_link_get_flags(l) & IFF_LOOPBACK) || arpType == ARPHRD_LOOPBACK;
                if (nl_addr* ll = rtnl_link_get_addr(l))
                    row.mac = QByteArray(static_cast<const char*>(nl_addr_get_binary_addr(ll)),
                                         static_cast<int>(nl_addr_get_len(ll)));
                rows.push_back(row);
            });
        if (error) rows.clear();
        // Callers get the links in ascending index order, whatever order the dump had.
        std::sort(rows.begin(), rows.end(),
                  [](const LinkRow& a, const LinkRow& b) { return a.index < b.index; });
        return error;
    }

    // With NLM_F_EXCL the kernel refuses a route that is already there, and the caller sees
    // EEXIST.
    int createRoute(const ForwardRow& row) override { return addRoute(row, NLM_F_EXCL); }

    // NLM_F_APPEND adds the route after existing ones for the same destination instead of refusing
    // it.
    int appendRoute(const ForwardRow& row) override { return addRoute(row, NLM_F_APPEND); }

    int deleteRoute(const ForwardRow& row) override {
        int error = 0;
        rtnl_route* r = routeOfRow(row, &error);
        if (!r) return error;
        // Origin, type and scope of the row are not asked for: any route with this
        // destination, interface, gateway and priority matches.
        rtnl_route_set_protocol(r, RTPROT_UNSPEC);
        rtnl_route_set_type(r, RTN_UNSPEC);
        nl_msg* msg = nullptr;
        int rc = rtnl_route_build_del_request(r, 0, &msg);
        rtnl_route_put(r);
        if (rc < 0) return errnoFromNl(rc);
        // Written into the finished message because libnl fills in a guessed scope while building
        // it. The kernel takes RT_SCOPE_NOWHERE in a delete request as any scope.
        reinterpret_cast<rtmsg*>(nlmsg_data(nlmsg_hdr(msg)))->rtm_scope = RT_SCOPE_NOWHERE;
        return sendRequest(msg);
    }

    // The codes returned by the methods above are errno values, which is what strerror expects.
    QString errorText(int code) const override { return QString::fromLocal8Bit(strerror(code)); }
};

}  // namespace

// Opens nothing yet, so a socket failure shows up as the result of the first read or change.
std::unique_ptr<NetTables> makeRtNetlinkTables() {
    return std::make_unique<RtNetlinkTables>();
}

}  // namespace vemo::platform
