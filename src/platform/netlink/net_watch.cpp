// The rtnetlink watch (what it reports: net_watch.h).
#include "platform/netlink/net_watch.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/netlink/libnl_objects.h"

namespace vemo::platform {

namespace {

using libnl::Cache;
using libnl::forEach;
using libnl::ipv4Of;

// Reads after a failed one, each a little later, before the watch gives up until the next
// change: a dump the kernel interrupted (the tables changed meanwhile) succeeds when retried.
constexpr int kReadAttempts = 3;
constexpr int kRetryDelaysMs[] = {50, 200, 1000};
// Datagrams read per wake-up: a flood of changes must not keep the event loop from turning;
// the notifier wakes the watch again for the rest.
constexpr int kDatagramsPerWakeUp = 256;

nl_sock* asSocket(void* p) {
    return static_cast<nl_sock*>(p);
}

QString nlErrorText(int rc) {
    return QString::fromUtf8(nl_geterror(rc));
}

// A link counts as up when it is switched on and can carry packets (IFF_RUNNING: its
// operational state is up, or unknown as for ppp and tun devices).
bool linkIsUp(unsigned int flags) {
    return (flags & IFF_UP) && (flags & IFF_RUNNING);
}

// The default route a kernel message announces (RTM_NEWROUTE), one per next hop. Lengths are
// checked against the datagram's own: a short or odd message yields nothing.
void defaultRoutesOfMessage(const nlmsghdr* h, std::vector<DefaultRoute>& out) {
    if (h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return;
    const auto* rt = static_cast<const rtmsg*>(NLMSG_DATA(h));
    if (rt->rtm_family != AF_INET || rt->rtm_dst_len != 0 || rt->rtm_type != RTN_UNICAST) return;
    quint32 table = rt->rtm_table;
    DefaultRoute route;
    const rtattr* multipath = nullptr;
    int multipathLength = 0;
    int length = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof(rtmsg)));
    for (const rtattr* a = RTM_RTA(rt); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
        const auto payload = RTA_PAYLOAD(a);
        switch (a->rta_type) {
            case RTA_TABLE:
                if (payload >= sizeof(quint32)) std::memcpy(&table, RTA_DATA(a), sizeof(quint32));
                break;
            case RTA_OIF:
                if (payload >= sizeof(int))
                    std::memcpy(&route.interfaceIndex, RTA_DATA(a), sizeof(int));
                break;
            case RTA_GATEWAY:
                if (payload == sizeof(quint32))
                    std::memcpy(&route.gateway, RTA_DATA(a), sizeof(quint32));
                break;
            case RTA_PRIORITY:
                if (payload >= sizeof(quint32))
                    std::memcpy(&route.metric, RTA_DATA(a), sizeof(quint32));
                break;
            case RTA_MULTIPATH:
                multipath = a;
                multipathLength = static_cast<int>(payload);
                break;
            default:
                break;
        }
    }
    if (table != RT_TABLE_MAIN) return;
    if (!multipath) {
        if (route.interfaceIndex > 0) out.push_back(route);
        return;
    }
    const auto* hop = static_cast<const rtnexthop*>(RTA_DATA(multipath));
    while (multipathLength >= static_cast<int>(sizeof(rtnexthop)) &&
           hop->rtnh_len >= sizeof(*hop) && hop->rtnh_len <= multipathLength) {
        DefaultRoute one = route;
        one.interfaceIndex = hop->rtnh_ifindex;
        one.gateway = 0;
        int hopLength = static_cast<int>(hop->rtnh_len - RTNH_LENGTH(0));
        for (const rtattr* a = RTNH_DATA(hop); RTA_OK(a, hopLength); a = RTA_NEXT(a, hopLength))
            if (a->rta_type == RTA_GATEWAY && RTA_PAYLOAD(a) == sizeof(quint32))
                std::memcpy(&one.gateway, RTA_DATA(a), sizeof(quint32));
        if (one.interfaceIndex > 0) out.push_back(one);
        const int step = static_cast<int>(RTNH_ALIGN(hop->rtnh_len));
        multipathLength -= step;
        hop = reinterpret_cast<const rtnexthop*>(reinterpret_cast<const char*>(hop) + step);
    }
}

bool sameRoute(const DefaultRoute& a, const DefaultRoute& b) {
    return a.gateway == b.gateway && a.interfaceIndex == b.interfaceIndex && a.metric == b.metric;
}

}  // namespace

QString DefaultRoute::gatewayText() const {
    if (isEmpty()) return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &gateway, text, sizeof text);
    return QString::fromLatin1(text);
}

ForwardRow DefaultRoute::forwardRow() const {
    ForwardRow row;
    row.nextHop = gateway;
    row.interfaceIndex = static_cast<quint32>(interfaceIndex);
    row.type = gateway != 0 ? 4 : 3;
    row.proto = rowProtocolFromLinux(protocol);
    row.metric[0] = metric;
    row.preferredSource = preferredSource;
    return row;
}

bool NetWatch::linkUp(int index) const {
    const auto link = tables_.links.find(index);
    return link != tables_.links.end() && link->second.up;
}

bool NetWatch::linkReaches(int index, quint32 gateway) const {
    if (!linkUp(index)) return false;
    const auto addresses = tables_.addresses.find(index);
    if (addresses == tables_.addresses.end()) return false;
    const quint32 host = ntohl(gateway);
    return std::any_of(addresses->second.begin(), addresses->second.end(),
                       [&](const AddressKey& key) {
                           if (gateway == 0) return true;
                           const quint32 mask =
                               key.prefix <= 0 ? 0 : ~quint32(0) << (32 - std::min(key.prefix, 32));
                           return (ntohl(key.address) & mask) == (host & mask);
                       });
}

bool DefaultRoute::sameGateway(const DefaultRoute& other) const {
    return sameRoute(*this, other) && interfaceName == other.interfaceName;
}

NetWatch::NetWatch(QObject* parent) : QObject(parent) {
    // For queued connections and recorded signals.
    qRegisterMetaType<DefaultRoute>();
    checkTimer_.setSingleShot(true);
    checkTimer_.setInterval(0);
    connect(&checkTimer_, &QTimer::timeout, this, &NetWatch::check);
}

NetWatch::~NetWatch() {
    stop();
}

bool NetWatch::start() {
    if (isWatching()) return true;
    error_.clear();
    overflows_ = 0;
    failedReads_ = 0;
    announced_.clear();
    seenDown_.clear();
    // Subscribed before the first read, so no change can fall between the two: one the read
    // already saw only costs a read that finds nothing new.
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        error_ = QStringLiteral("cannot open a netlink socket: %1").arg(strerror(errno));
        return false;
    }
    if (receiveBuffer_ > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    for (int group : {RTNLGRP_IPV4_ROUTE, RTNLGRP_LINK, RTNLGRP_IPV4_IFADDR})
        ok = ok && setsockopt(fd, SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof group) == 0;
    if (!ok) {
        error_ =
            QStringLiteral("cannot subscribe to the routing messages: %1").arg(strerror(errno));
        close(fd);
        return false;
    }
    // The tables are read over a socket of the same namespace, opened now, so a thread that
    // later enters another namespace still reads the one watched.
    nl_sock* dump = nl_socket_alloc();
    int rc = dump ? nl_connect(dump, NETLINK_ROUTE) : -NLE_NOMEM;
    if (rc < 0) {
        error_ = QStringLiteral("cannot open a netlink socket: %1").arg(nlErrorText(rc));
        if (dump) nl_socket_free(dump);
        close(fd);
        return false;
    }
    fd_ = fd;
    dumpSocket_ = dump;
    Tables first;
    rc = readTables(first);
    if (rc < 0) {
        error_ = QStringLiteral("cannot read the network tables: %1").arg(nlErrorText(rc));
        stop();
        return false;
    }
    tables_ = std::move(first);
    derive(tables_, &gateway_, &routes_);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &NetWatch::readMessages);
    return true;
}

void NetWatch::stop() {
    checkTimer_.stop();
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (dumpSocket_) nl_socket_free(asSocket(dumpSocket_));
    dumpSocket_ = nullptr;
    announced_.clear();
}

void NetWatch::ignoreInterface(int index) {
    ignored_.insert(index);
    recheck();
}

void NetWatch::watchInterfaceAgain(int index) {
    ignored_.remove(index);
    recheck();
}

void NetWatch::recheck() {
    if (isWatching()) scheduleCheck();
}

void NetWatch::scheduleCheck() {
    // A change answers at the next turn, even while a retry after a failed read waits.
    if (!checkTimer_.isActive() || checkTimer_.interval() != 0) checkTimer_.start(0);
}

void NetWatch::readMessages() {
    // Aligned for the message headers inside; large enough for any rtnetlink notification.
    alignas(nlmsghdr) static thread_local char buffer[64 * 1024];
    bool any = false;
    for (int i = 0; i < kDatagramsPerWakeUp; ++i) {
        sockaddr_nl from{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t n = recvmsg(fd_, &message, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOBUFS) {
                // The kernel dropped messages: what they said is found by the full read.
                ++overflows_;
                any = true;
                continue;
            }
            break;  // EAGAIN: all read
        }
        any = true;
        // Only the kernel speaks on these groups; a truncated datagram is not parsed (the
        // full read covers it).
        if (from.nl_pid != 0 || (message.msg_flags & MSG_TRUNC)) continue;
        noteMessages(buffer, static_cast<std::size_t>(n));
    }
    if (any) scheduleCheck();
}

void NetWatch::noteMessages(const char* data, std::size_t length) {
    int left = static_cast<int>(length);
    for (auto* h = reinterpret_cast<const nlmsghdr*>(data); NLMSG_OK(h, left);
         h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type == RTM_NEWROUTE) defaultRoutesOfMessage(h, announced_);
        // A link that goes down loses its routes even when it is up again by the next read.
        if ((h->nlmsg_type == RTM_NEWLINK || h->nlmsg_type == RTM_DELLINK) &&
            h->nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg))) {
            const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
            if (h->nlmsg_type == RTM_DELLINK || !linkIsUp(info->ifi_flags))
                seenDown_.insert(info->ifi_index);
        }
    }
}

int NetWatch::readTables(Tables& out) {
    out = Tables{};
    nl_sock* sk = asSocket(dumpSocket_);
    Cache links;
    int rc = rtnl_link_alloc_cache(sk, AF_UNSPEC, &links.cache);
    if (rc < 0) return rc;
    forEach<rtnl_link>(links.cache, [&](rtnl_link* l) {
        LinkState state;
        state.name = QString::fromUtf8(rtnl_link_get_name(l));
        state.up = linkIsUp(rtnl_link_get_flags(l));
        out.links[rtnl_link_get_ifindex(l)] = state;
    });
    Cache addresses;
    rc = rtnl_addr_alloc_cache(sk, &addresses.cache);
    if (rc < 0) return rc;
    forEach<rtnl_addr>(addresses.cache, [&](rtnl_addr* a) {
        if (rtnl_addr_get_family(a) != AF_INET) return;
        out.addresses[rtnl_addr_get_ifindex(a)].push_back(
            {ipv4Of(rtnl_addr_get_local(a)), rtnl_addr_get_prefixlen(a)});
    });
    for (auto& [index, keys] : out.addresses) std::sort(keys.begin(), keys.end());
    Cache routes;
    rc = rtnl_route_alloc_cache(sk, AF_INET, 0, &routes.cache);
    if (rc < 0) return rc;
    int order = 0;
    forEach<rtnl_route>(routes.cache, [&](rtnl_route* r) {
        if (rtnl_route_get_table(r) != RT_TABLE_MAIN) return;
        nl_addr* dst = rtnl_route_get_dst(r);
        if (dst && nl_addr_get_prefixlen(dst) != 0) return;
        RouteHop hop;
        hop.unicast = rtnl_route_get_type(r) == RTN_UNICAST;
        hop.route.metric = rtnl_route_get_priority(r);
        hop.route.protocol = rtnl_route_get_protocol(r);
        hop.route.preferredSource = ipv4Of(rtnl_route_get_pref_src(r));
        const int hops = rtnl_route_get_nnexthops(r);
        if (hops == 0) {
            hop.order = order++;
            out.defaults.push_back(hop);
        }
        for (int i = 0; i < hops; ++i) {
            rtnl_nexthop* nh = rtnl_route_nexthop_n(r, i);
            // A hop the kernel marked dead carries nothing.
            if (rtnl_route_nh_get_flags(nh) & RTNH_F_DEAD) continue;
            RouteHop one = hop;
            one.route.gateway = ipv4Of(rtnl_route_nh_get_gateway(nh));
            one.route.interfaceIndex = rtnl_route_nh_get_ifindex(nh);
            one.order = order++;
            out.defaults.push_back(one);
        }
    });
    for (RouteHop& hop : out.defaults) {
        auto link = out.links.find(hop.route.interfaceIndex);
        if (link != out.links.end()) hop.route.interfaceName = link->second.name;
    }
    return 0;
}

void NetWatch::derive(const Tables& tables, DefaultRoute* gateway,
                      std::vector<DefaultRoute>* routes) const {
    std::vector<const RouteHop*> counted;
    for (const RouteHop& hop : tables.defaults)
        if (!ignored_.contains(hop.route.interfaceIndex)) counted.push_back(&hop);
    // Lowest metric first, the kernel's order among equals: the one the kernel uses.
    std::stable_sort(counted.begin(), counted.end(), [](const RouteHop* a, const RouteHop* b) {
        return a->route.metric != b->route.metric ? a->route.metric < b->route.metric
                                                  : a->order < b->order;
    });
    routes->clear();
    for (const RouteHop* hop : counted)
        if (hop->unicast && hop->route.interfaceIndex > 0) routes->push_back(hop->route);
    // A blackhole or unreachable default route that comes first leaves no way out.
    *gateway = {};
    if (!counted.empty() && counted.front()->unicast && counted.front()->route.interfaceIndex > 0)
        *gateway = counted.front()->route;
}

void NetWatch::check() {
    if (!isWatching()) return;
    Tables now;
    int rc = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        rc = readTables(now);
        if (rc >= 0) break;
    }
    if (rc < 0) {
        // Kept: what the kernel announced is still to be answered by the retried read.
        error_ = QStringLiteral("cannot read the network tables: %1").arg(nlErrorText(rc));
        if (failedReads_ < static_cast<int>(std::size(kRetryDelaysMs))) {
            checkTimer_.start(kRetryDelaysMs[failedReads_++]);
        } else {
            failedReads_ = 0;
            emit watchFailed(error_);
        }
        return;
    }
    failedReads_ = 0;
    error_.clear();

    struct LinkChange {
        int index;
        QString name;
        bool up;
    };
    std::vector<LinkChange> linkChanges;
    for (const auto& [index, state] : now.links) {
        auto before = tables_.links.find(index);
        // Down and up again between two reads: both are told, the routes went with the down.
        const bool flapped = state.up && before != tables_.links.end() && before->second.up &&
                             seenDown_.contains(index);
        if (flapped) linkChanges.push_back({index, before->second.name, false});
        if (flapped || before == tables_.links.end() || before->second.name != state.name ||
            before->second.up != state.up)
            linkChanges.push_back({index, state.name, state.up});
    }
    seenDown_.clear();
    for (const auto& [index, state] : tables_.links)
        if (!now.links.contains(index)) linkChanges.push_back({index, state.name, false});

    std::vector<int> addressChanges;
    for (const auto& [index, keys] : now.addresses) {
        auto before = tables_.addresses.find(index);
        if (before == tables_.addresses.end() || before->second != keys)
            addressChanges.push_back(index);
    }
    for (const auto& [index, keys] : tables_.addresses)
        if (!now.addresses.contains(index)) addressChanges.push_back(index);
    std::sort(addressChanges.begin(), addressChanges.end());

    DefaultRoute gateway;
    std::vector<DefaultRoute> routes;
    derive(now, &gateway, &routes);
    std::vector<DefaultRoute> appeared;
    for (const DefaultRoute& route : routes) {
        auto matches = [&](const DefaultRoute& r) { return sameRoute(r, route); };
        const bool wasThere = std::any_of(routes_.begin(), routes_.end(), matches);
        const bool announced = std::any_of(announced_.begin(), announced_.end(), matches);
        if (!wasThere || announced) appeared.push_back(route);
    }
    std::vector<DefaultRoute> announced;
    for (DefaultRoute route : announced_) {
        if (ignored_.contains(route.interfaceIndex)) continue;
        auto link = now.links.find(route.interfaceIndex);
        if (link != now.links.end()) route.interfaceName = link->second.name;
        announced.push_back(route);
    }
    announced_.clear();

    const DefaultRoute before = gateway_;
    const bool gatewayChanged = !before.sameGateway(gateway);
    tables_ = std::move(now);
    gateway_ = gateway;
    routes_ = std::move(routes);

    // The state is the new one before anyone hears of it; a receiver may stop or delete the
    // watch, after which nothing more is said.
    QPointer<NetWatch> self(this);
    auto alive = [&] { return self && isWatching(); };
    for (const LinkChange& c : linkChanges) {
        if (!alive()) return;
        emit linkChanged(c.index, c.name, c.up);
    }
    for (int index : addressChanges) {
        if (!alive()) return;
        emit addressesChanged(index);
    }
    if (gatewayChanged && alive()) emit defaultGatewayChanged(before, gateway);
    for (const DefaultRoute& route : appeared) {
        if (!alive()) return;
        emit defaultRouteAppeared(route);
    }
    for (const DefaultRoute& route : announced) {
        if (!alive()) return;
        emit defaultRouteAnnounced(route);
    }
}

}  // namespace vemo::platform
