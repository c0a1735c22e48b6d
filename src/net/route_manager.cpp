#include "net/route_manager.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <utility>

#include "core/comm.h"
#include "core/held_text.h"
#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "net/iphelper.h"
#include "platform/chinese/chinese.h"
#include "platform/firewall/firewall.h"
#include "platform/resolver/ipv4_text.h"

namespace vemo {

using platform::ForwardRow;

namespace {

const QString kSep = QStringLiteral("|");
const QString kHostMask = QStringLiteral("255.255.255.255");
const QString kAnyAddress = QStringLiteral("0.0.0.0");
constexpr quint32 kTypeDirect = 3;
constexpr quint32 kProtoNetMgmt = 3;

void setEntry(RouteList& list, std::size_t i, const QString& dest, const QString& mask,
              const QString& gateway) {
    if (i >= list.size()) return;
    list[i] = RouteEntry{dest, mask, gateway};
}

// An interface index field of a table line: hexadecimal after its spaces are removed.
std::optional<quint32> readIndex(const QString& field) {
    QString hex = deleteSpaces(field).trimmed();
    bool ok = false;
    quint32 v = hex.toUInt(&ok, 16);
    if (!ok || hex.startsWith(QLatin1Char('+')) || hex.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return v;
}

// The index of the first line whose given piece (spaces removed) equals gateway.
std::optional<quint32> indexOfLineMatching(const QStringList& lines, int piece,
                                           const QString& gateway, bool* found) {
    *found = false;
    for (const QString& line : lines) {
        auto p = splitFive(line, kSep);
        if (deleteSpaces(p[piece]) != gateway) continue;
        *found = true;
        return readIndex(p[0]);
    }
    return std::nullopt;
}

}  // namespace

bool isHostRouteDestination(quint32 address, const std::vector<platform::AddrRow>& addresses) {
    const quint32 host = qFromBigEndian(address);
    if (host == 0 || host == 0xFFFFFFFFu) return false;
    if ((host >> 28) == 0xEu || (host >> 24) == 127u) return false;
    return std::none_of(addresses.begin(), addresses.end(), [&](const platform::AddrRow& a) {
        const quint32 mask = qFromBigEndian(a.mask);
        // A /31 or /32 has no network or broadcast address of its own: both are hosts.
        if (mask == 0 || mask >= 0xFFFFFFFEu) return false;
        const quint32 network = qFromBigEndian(a.addr) & mask;
        return host == network || host == (network | ~mask);
    });
}

RouteManager::~RouteManager() = default;

RouteManager::RouteManager(const HostTables& tables, DnsManager& dns, HostJournal& journal,
                           Inputs inputs)
    : modeRoutes(kRouteListSize),
      relayRoutes(kRouteListSize),
      defaultRoutes(kRouteListSize),
      defaultRoutesToRestore(kRouteListSize),
      serverRoutes(kRouteListSize),
      dnsServerRoutes(kRouteListSize),
      tables_(tables),
      dns_(dns),
      journal_(journal),
      inputs_(std::move(inputs)) {}

bool RouteManager::discoverGateway() {
    // While the cut-off is in force the table has no default route to read the gateway from:
    // it is the one the cut-off found, to which its restore leads back.
    if (flags_.defaultRoutesDeleted) return true;
    QStringList routes;
    tables_.routeLines(&routes);
    if (routes.isEmpty()) return false;
    auto first = splitTen(routes[0], kSep);
    localGateway = deleteSpaces(first[2]);
    localGatewayIndex = kUnknownIfIndex;
    const std::optional<quint32> own = readIndex(first[3]);
    // A route without a gateway (PPPoE's "default dev ppp0", a tunnel) goes through its device,
    // and so do the routes that must take its way: 0.0.0.0 is never looked up among the
    // neighbours, where it matches the loopback entry any local traffic leaves.
    if (localGateway == kAnyAddress) {
        localGatewayIndex = own.value_or(kUnknownIfIndex);
        return true;
    }
    QStringList neighbours;
    tables_.neighbourLines(&neighbours);
    bool found = false;
    auto index = indexOfLineMatching(neighbours, 2, localGateway, &found);
    if (found) {
        localGatewayIndex = index.value_or(kUnknownIfIndex);
    } else if (own) {
        // Without a neighbour entry the default route's own interface is the gateway's; the
        // placeholder would make the default route impossible to put back.
        localGatewayIndex = *own;
    }
    return true;
}

bool RouteManager::buildRelayRoutes() {
    relayRoutes.freeAll();
    if (!discoverGateway()) return false;
    setEntry(relayRoutes, 0, relayAddress(), kHostMask, localGateway);
    return true;
}

bool RouteManager::buildDefaultRoutes() {
    defaultRoutes.freeAll();
    if (!discoverGateway()) return false;
    setEntry(defaultRoutes, 0, kAnyAddress, kAnyAddress, localGateway);
    return true;
}

void RouteManager::buildDefaultRoutesToRestore() {
    defaultRoutesToRestore.freeAll();
    setEntry(defaultRoutesToRestore, 0, kAnyAddress, kAnyAddress, localGateway);
}

void RouteManager::buildServerRoutes(const QString& address) {
    serverRoutes.freeAll();
    setEntry(serverRoutes, 0, address, kHostMask, localGateway);
}

void RouteManager::rememberLocalDns() {
    if (dns_.localServers().isEmpty()) return;
    auto p = splitFive(dns_.localServers(), QStringLiteral(","));
    localDns1_ = p[0];
    localDns2_ = p[1];
}

void RouteManager::buildDnsServerRoutes() {
    rememberLocalDns();
    dnsServerRoutes.freeAll();
    setEntry(dnsServerRoutes, 0, localDns1_, kHostMask, localGateway);
    setEntry(dnsServerRoutes, 1, localDns2_, kHostMask, localGateway);
}

void RouteManager::loadModeRoutes(const QString& modeName) {
    if (modeName.isEmpty()) return;
    modeRoutes.freeAll();
    const Language lang = language();
    const QString allGames = QStringLiteral("全部游戏");
    if (lang == Language::English && modeName == QStringLiteral("global")) return;
    if (lang == Language::Traditional &&
        (modeName == allGames || modeName == platform::simpToTrad(allGames)))
        return;
    QString address = tunnelAddress();
    if (!modeRouteStore) return;
    auto values = modeRouteStore(modeName);
    if (!values) return;
    for (qsizetype i = 0; i < values->size(); ++i) {
        const QString& value = values->at(i);
        if (value.isEmpty()) continue;
        auto p = splitTen(value, kSep);
        if (!p[0].isEmpty() && !p[1].isEmpty())
            setEntry(modeRoutes, static_cast<std::size_t>(i), p[0], p[1], address);
    }
}

namespace {

// Only an entry whose three addresses are dotted IPv4 names a route. Anything else (a text from
// a server answer that does not parse) is a free entry: converted, it would read as 0.0.0.0 and
// pick every default route.
bool namesRoute(const RouteEntry& entry) {
    return platform::isIpv4Text(entry.destination) && platform::isIpv4Text(entry.mask) &&
           platform::isIpv4Text(entry.gateway);
}

}  // namespace

bool RouteManager::addList(const RouteList& list, IndexFrom from, RowKind kind) {
    auto rows = tables_.forwardRows();
    if (!rows) return false;
    ForwardRow templ = rows->empty() ? ForwardRow{} : rows->front();
    // A relay route is made like the default route it goes beside (the table's first row);
    // while the cut-off is in force, that is the first one the cut-off took away.
    if (kind == RowKind::Relay && flags_.defaultRoutesDeleted && !deletedDefaultRoutes_.empty())
        templ = deletedDefaultRoutes_.front();
    // The template's own source address and table belong to its route, not to the new ones.
    templ.preferredSource = 0;
    templ.table = 0;
    if (list.empty() || !namesRoute(list[0])) return true;
    quint32 interfaceIndex = localGatewayIndex;
    bool found = false;
    if (from == IndexFrom::Addresses) {
        QStringList lines;
        tables_.addressLines(&lines);
        auto index = indexOfLineMatching(lines, 1, list[0].gateway, &found);
        interfaceIndex = found ? index.value_or(kUnknownIfIndex) : kNoTunnelIfIndex;
    } else if (from == IndexFrom::Neighbours && list[0].gateway != kAnyAddress) {
        QStringList lines;
        tables_.neighbourLines(&lines);
        const auto index = indexOfLineMatching(lines, 2, list[0].gateway, &found);
        // The local gateway without a neighbour entry is reached through the discovered
        // interface, as the discovery itself decided.
        interfaceIndex = found                             ? index.value_or(kUnknownIfIndex)
                         : list[0].gateway == localGateway ? localGatewayIndex
                                                           : kUnknownIfIndex;
    }
    // A host route never leads to an address that stands for more than one host; a loopback
    // server needs none.
    const bool hostRoutes = kind == RowKind::Relay || kind == RowKind::Host;
    const std::vector<platform::AddrRow> addresses =
        hostRoutes ? tables_.addressRows().value_or(std::vector<platform::AddrRow>{})
                   : std::vector<platform::AddrRow>{};
    HostJournal& journal = journal_;
    bool allAdded = true;
    for (const RouteEntry& entry : list) {
        if (!namesRoute(entry)) continue;
        if (hostRoutes && !isHostRouteDestination(ipv4FromText(entry.destination), addresses))
            continue;
        ForwardRow row = templ;
        row.dest = ipv4FromText(entry.destination);
        row.mask = ipv4FromText(entry.mask);
        row.nextHop = ipv4FromText(entry.gateway);
        row.interfaceIndex = interfaceIndex;
        if (kind != RowKind::Relay) row.type = kTypeDirect;
        if (kind == RowKind::Host || kind == RowKind::DefaultRestore) row.proto = kProtoNetMgmt;
        if (kind == RowKind::DefaultRestore) {
            allAdded = restoreRow(row, false) && allAdded;
            continue;
        }
        QString recorded = journal.recordAddedRoute(row);
        if (recorded.isEmpty()) {
            unrecordedChange_ = true;
            allAdded = false;
            continue;
        }
        const int rc = tables_.createRoute(row);
        if (rc != 0) journal.forget(recorded);
        // A route that is there already needs nothing; any other refusal (no rights, no such
        // interface) leaves the change undone.
        if (rc != 0 && rc != EEXIST) allAdded = false;
    }
    return allAdded;
}

bool RouteManager::restoreRow(const ForwardRow& row, bool recorded) {
    // A recorded row is back only when that very row is: another default route of the same
    // metric (the kernel's "exists") is not the machine's own.
    const int rc = recorded ? tables_.putBackRoute(row) : tables_.createRoute(row);
    if (rc != 0 && (recorded || rc != EEXIST)) return false;
    journal_.forgetDeletedRoute(row);
    return true;
}

bool RouteManager::deleteList(const RouteList& list, RowKind kind,
                              std::vector<ForwardRow>* deleted) {
    auto rows = tables_.forwardRows();
    if (!rows) return false;
    const bool hostRoutes = kind == RowKind::Relay || kind == RowKind::Host;
    const std::vector<platform::AddrRow> addresses =
        hostRoutes ? tables_.addressRows().value_or(std::vector<platform::AddrRow>{})
                   : std::vector<platform::AddrRow>{};
    HostJournal& journal = journal_;
    bool allDeleted = true;
    for (ForwardRow row : *rows) {
        const ForwardRow original = row;
        if (row.type > 4) row.type = 0;
        if (row.proto > 18) row.proto = 0;
        // Further entries with the same destination would only ask to delete the row again.
        bool listed = std::any_of(list.begin(), list.end(), [&](const RouteEntry& entry) {
            if (!namesRoute(entry)) return false;
            const quint32 dest = ipv4FromText(entry.destination);
            return dest == row.dest && ipv4FromText(entry.mask) == row.mask &&
                   (!hostRoutes || isHostRouteDestination(dest, addresses));
        });
        if (!listed) continue;
        // A route the client added goes by its whole recorded row. Any other route is one the
        // machine had: only the cut-off takes those (its default routes), each recorded whole
        // first so that it can be put back; a host or mode route of the machine's own with the
        // same destination stays.
        const bool added = journal.hasAddedRoute(original);
        if (!added && kind != RowKind::Default) continue;
        QString recorded;
        if (!added) {
            recorded = journal.recordDeletedRoute(original);
            if (recorded.isEmpty()) {
                unrecordedChange_ = true;
                allDeleted = false;
                continue;
            }
        }
        const int rc = tables_.deleteRoute(row);
        // A route of the client's that is gone already (its link went down) has nothing left
        // to undo either.
        if (rc == 0 || (added && rc == ESRCH)) {
            if (added) journal.forgetAddedRoute(original);
            if (deleted && rc == 0) deleted->push_back(original);
            continue;
        }
        if (!added) journal.forget(recorded);
        if (rc != ESRCH) allDeleted = false;
    }
    return allDeleted;
}

bool RouteManager::addModeRoutes() {
    return addList(modeRoutes, IndexFrom::Addresses, RowKind::Mode);
}
bool RouteManager::addRelayRoutes() {
    return addList(relayRoutes, IndexFrom::Neighbours, RowKind::Relay);
}
bool RouteManager::restoreDefaultRoutes() {
    // Every row the cut-off took away comes back as it was (next hop or none, origin, source,
    // metric, table), whichever way it led; only when it took none is a plain default route
    // through the local gateway built.
    if (deletedDefaultRoutes_.empty())
        return addList(defaultRoutesToRestore, IndexFrom::Discovered, RowKind::DefaultRestore);
    bool allRestored = true;
    for (auto it = deletedDefaultRoutes_.begin(); it != deletedDefaultRoutes_.end();) {
        const bool ok = restoreRow(*it, true);
        allRestored = ok && allRestored;
        it = ok ? deletedDefaultRoutes_.erase(it) : std::next(it);
    }
    return allRestored;
}
bool RouteManager::addServerRoutes() {
    return addList(serverRoutes, IndexFrom::Discovered, RowKind::Host);
}
bool RouteManager::addDnsServerRoutes() {
    return addList(dnsServerRoutes, IndexFrom::Discovered, RowKind::Host);
}

bool RouteManager::deleteModeRoutes() {
    return deleteList(modeRoutes, RowKind::Mode);
}
bool RouteManager::deleteRelayRoutes() {
    return deleteList(relayRoutes, RowKind::Relay);
}
bool RouteManager::deleteDefaultRoutes() {
    return deleteList(defaultRoutes, RowKind::Default, &deletedDefaultRoutes_);
}
bool RouteManager::deleteServerRoutes() {
    return deleteList(serverRoutes, RowKind::Host);
}
bool RouteManager::deleteDnsServerRoutes() {
    return deleteList(dnsServerRoutes, RowKind::Host);
}

void RouteManager::tellUnrecordedChanges() {
    const bool dnsLeftOut = dns_.takeUnrecordedChange();
    if (!std::exchange(unrecordedChange_, false) && !dnsLeftOut) return;
    if (inputs_.reportUnrecordedChange) inputs_.reportUnrecordedChange();
}

void RouteManager::settleFirewall() {
    if (tunnelUp_ || flags_.defaultRoutesDeleted)
        applyFirewall();
    else
        removeFirewall();
}

void RouteManager::applyFirewall() {
    platform::Firewall* firewall = tables_.firewall();
    if (!firewall) return;
    if (!flags_.ipv6Blocked && journal_.recordFirewallTable().isEmpty()) {
        unrecordedChange_ = true;
        return;
    }
    if (!firewall->applyPolicy(firewallPolicy())) {
        if (!flags_.ipv6Blocked) journal_.forgetFirewallTable();
        if (inputs_.reportIpv6Unprotected) inputs_.reportIpv6Unprotected();
        return;
    }
    flags_.ipv6Blocked = true;
    if (!firewallWatch_) {
        firewallWatch_ = std::make_unique<platform::FirewallWatch>(*firewall);
        QObject::connect(firewallWatch_.get(), &platform::FirewallWatch::tableGone,
                         [this] { firewallGone(); });
    }
    // Without a watch (no right to the notifications) the table is still made at each step.
    if (!firewallWatch_->running())
        firewallWatch_->start();
    else
        firewallWatch_->expectTable();
}

void RouteManager::removeFirewall() {
    platform::Firewall* firewall = tables_.firewall();
    if (firewallWatch_) firewallWatch_->stop();
    if (!flags_.ipv6Blocked || !firewall || !firewall->removeTable()) return;
    journal_.forgetFirewallTable();
    flags_.ipv6Blocked = false;
}

void RouteManager::firewallGone() {
    if (!flags_.ipv6Blocked) return;
    platform::Firewall* firewall = tables_.firewall();
    if (!firewall || !firewall->applyPolicy(firewallPolicy())) {
        if (inputs_.reportIpv6Unprotected) inputs_.reportIpv6Unprotected();
        return;
    }
    firewallWatch_->expectTable();
    if (inputs_.reportFirewallRemade) inputs_.reportFirewallRemade();
}

QString RouteManager::tunnelInterface() const {
    if (!tunnelUp_) return {};
    const int index = tunnelInterfaceIndex();
    return index ? tables_.linkName(quint32(index)) : QString();
}

platform::FirewallPolicy RouteManager::firewallPolicy() const {
    platform::FirewallPolicy policy;
    policy.blockIpv6 = true;
    // The global mode's tunnel carries everything: while it is up nothing may leave around it,
    // whether a route another program adds or a socket bound to the LAN device would take it
    // there. The other modes send what their routes leave out over the LAN by design.
    policy.cutOff = flags_.defaultRoutesDeleted || (tunnelUp_ && modeIndex() == 0);
    if (!policy.cutOff) return policy;
    policy.tunnelInterface = tunnelInterface();
    policy.serverAddress = serverAddress_;
    const QString relay = relayAddress().trimmed();
    if (platform::isIpv4Text(relay)) policy.relayAddress = relay;
    for (const QString& server : {localDns1_, localDns2_})
        if (platform::isIpv4Text(server)) policy.localDnsServers << server;
    for (const QString& server : dns_.chosenServers().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (platform::isIpv4Text(server.trimmed())) policy.dnsServers << server.trimmed();
    // No servers of its own chosen: the tunnel's queries go to the local ones.
    policy.keepLocalDns = policy.dnsServers.isEmpty();
    const QString tunnelText = tunnelAddress().trimmed();
    const quint32 tunnel = platform::isIpv4Text(tunnelText) ? ipv4FromText(tunnelText) : 0;
    if (const std::optional<std::vector<platform::AddrRow>> rows = tables_.addressRows()) {
        for (const platform::AddrRow& row : *rows) {
            const quint32 host = qFromBigEndian(row.addr);
            if ((host >> 24) == 127 || (tunnelUp_ && row.addr == tunnel) || row.mask == 0) continue;
            const int prefix = std::popcount(row.mask);
            policy.connectedNetworks << QStringLiteral("%1/%2")
                                            .arg(deleteSpaces(ipv4Text(row.addr & row.mask)))
                                            .arg(prefix);
        }
    }
    return policy;
}

void RouteManager::followNetwork() {
    if (!inputs_.makeNetWatch) return;
    if (!netWatch_) {
        netWatch_ = inputs_.makeNetWatch();
        if (!netWatch_) return;
        QObject::connect(netWatch_.get(), &platform::NetWatch::defaultGatewayChanged,
                         [this](const platform::DefaultRoute&, const platform::DefaultRoute& now) {
                             gatewayChanged(now);
                         });
        QObject::connect(
            netWatch_.get(), &platform::NetWatch::defaultRouteAppeared,
            [this](const platform::DefaultRoute& route) { defaultRouteAppeared(route); });
        QObject::connect(netWatch_.get(), &platform::NetWatch::linkChanged,
                         [this](int index, const QString&, bool up) { linkChanged(index, up); });
    }
    netWatch_->start();
}

void RouteManager::stopFollowingNetwork() {
    if (!netWatch_) return;
    netWatch_->stop();
    if (ignoredTunnelIndex_) netWatch_->watchInterfaceAgain(std::exchange(ignoredTunnelIndex_, 0));
}

int RouteManager::tunnelInterfaceIndex() const {
    const QString address = tunnelAddress().trimmed();
    if (!platform::isIpv4Text(address)) return 0;
    const quint32 wanted = ipv4FromText(address);
    if (const std::optional<std::vector<platform::AddrRow>> rows = tables_.addressRows())
        for (const platform::AddrRow& row : *rows)
            if (row.addr == wanted) return int(row.interfaceIndex);
    return 0;
}

// Another default gateway (DHCP gave another one, the machine went from Wi-Fi to Ethernet): the
// host routes that keep the line's server, the relay and the local DNS servers outside the
// tunnel lead through it from now on, or the server would be reached through the tunnel itself.
void RouteManager::gatewayChanged(const platform::DefaultRoute& now) {
    if (now.isEmpty()) return;  // gone (the cut-off's own deletion among the causes)
    const QString gateway = now.gatewayText();
    const quint32 index = quint32(now.interfaceIndex);
    if (gateway == localGateway && index == localGatewayIndex) return;
    moveHostRoutes(gateway, index);
}

// Its link came back: the kernel dropped the routes through it when it went down.
void RouteManager::linkChanged(int index, bool up) {
    if (!up || quint32(index) != localGatewayIndex || !netWatch_) return;
    const platform::DefaultRoute gateway = netWatch_->defaultGateway();
    if (!gateway.isEmpty() && quint32(gateway.interfaceIndex) == localGatewayIndex)
        moveHostRoutes(gateway.gatewayText(), localGatewayIndex);
    else
        moveHostRoutes(localGateway, localGatewayIndex);
}

void RouteManager::moveHostRoutes(const QString& gateway, quint32 interfaceIndex) {
    RouteFlags& f = flags_;
    const bool relay = f.relayRouteAdded;
    const bool server = f.serverRouteAdded;
    const bool dnsRoutes = f.dnsRoutesAdded;
    takeBack(&f.relayRouteAdded, relayRoutes, RowKind::Relay);
    takeBack(&f.serverRouteAdded, serverRoutes, RowKind::Host);
    takeBack(&f.dnsRoutesAdded, dnsServerRoutes, RowKind::Host);
    // Routes through a gateway that is gone are gone with it: nothing to keep for the exit.
    leftRoutes_.clear();
    localGateway = gateway;
    localGatewayIndex = interfaceIndex;
    if (relay) {
        relayRoutes.freeAll();
        setEntry(relayRoutes, 0, relayAddress(), kHostMask, localGateway);
        f.relayRouteAdded = addRelayRoutes();
    }
    if (server) {
        buildServerRoutes(serverAddress_);
        f.serverRouteAdded = addServerRoutes();
    }
    if (dnsRoutes) {
        setEntry(dnsServerRoutes, 0, localDns1_, kHostMask, localGateway);
        setEntry(dnsServerRoutes, 1, localDns2_, kHostMask, localGateway);
        f.dnsRoutesAdded = addDnsServerRoutes();
    }
    if (f.defaultRoutesDeleted) {
        // The default route to put back at the end is the new network's.
        buildDefaultRoutesToRestore();
        settleFirewall();
    }
    tellUnrecordedChanges();
}

// While the cut-off holds, a default route that comes back (a DHCP client renewing its lease)
// is deleted again, recorded first, and put back with the others at the end; one it replaces on
// the same link (another gateway) is no route to put back any more.
void RouteManager::defaultRouteAppeared(const platform::DefaultRoute& route) {
    if (!flags_.defaultRoutesDeleted) return;
    const platform::ForwardRow row = route.forwardRow();
    const auto sameRow = [&row](const platform::ForwardRow& other) {
        return other.nextHop == row.nextHop && other.interfaceIndex == row.interfaceIndex &&
               other.metric[0] == row.metric[0];
    };
    // The same route back again (a renewal of the same lease) is recorded once.
    const bool known =
        std::any_of(deletedDefaultRoutes_.begin(), deletedDefaultRoutes_.end(), sameRow);
    QString recorded;
    if (!known) {
        recorded = journal_.recordDeletedRoute(row);
        if (recorded.isEmpty()) {
            unrecordedChange_ = true;
            tellUnrecordedChanges();
            return;
        }
    }
    if (tables_.deleteRoute(row) != 0) {
        if (!known) journal_.forget(recorded);
        return;
    }
    if (known) return;
    for (auto it = deletedDefaultRoutes_.begin(); it != deletedDefaultRoutes_.end();) {
        const bool superseded =
            it->interfaceIndex == row.interfaceIndex && it->nextHop != row.nextHop;
        if (superseded) journal_.forgetDeletedRoute(*it);
        it = superseded ? deletedDefaultRoutes_.erase(it) : std::next(it);
    }
    deletedDefaultRoutes_.push_back(row);
}

void RouteManager::takeBack(bool* added, const RouteList& list, RowKind kind) {
    if (!*added) return;
    if (!deleteList(list, kind)) leftRoutes_.push_back({list, kind});
    *added = false;
}

void RouteManager::forgetConnections() {
    // What cannot be taken back even now stays in the journal, for the next start's undo.
    for (const LeftRoutes& left : leftRoutes_) deleteList(left.list, left.kind);
    leftRoutes_.clear();
    for (RouteList* list : {&modeRoutes, &relayRoutes, &serverRoutes, &dnsServerRoutes})
        list->freeAll();
    // A cut-off that could not be put back is still in force, and its restore needs its lists.
    if (!flags_.defaultRoutesDeleted) {
        defaultRoutes.freeAll();
        defaultRoutesToRestore.freeAll();
    }
    localDns1_.clear();
    localDns2_.clear();
    serverAddress_.clear();
    connectionEnded_ = false;
}

void RouteManager::prepareRoutes(const QString& lineAddress) {
    RouteFlags& f = flags_;
    followNetwork();
    // The relay route of the connection before leads to the relay, the gateway and the mode
    // that connection had; this one makes its own.
    if (std::exchange(connectionEnded_, false))
        takeBack(&f.relayRouteAdded, relayRoutes, RowKind::Relay);
    if (!f.relayRouteAdded && modeIndex() == 0 && buildRelayRoutes())
        f.relayRouteAdded = addRelayRoutes();
    // The line's server and the local DNS servers pass the firewall's IPv4 part, which holds
    // with the cut-off and also while the global mode's tunnel is up.
    auto [ok, address] = hostToIp(lineAddress);
    serverAddress_ = ok && platform::isIpv4Text(address) ? address : QString();
    rememberLocalDns();
    if (cutOffLocalNetwork()) {
        if (!f.defaultRoutesDeleted)
            f.defaultRoutesDeleted = buildDefaultRoutes() && deleteDefaultRoutes();
        if (!f.dnsRoutesAdded) {
            buildDnsServerRoutes();
            f.dnsRoutesAdded = addDnsServerRoutes();
        }
        if (!f.serverRouteAdded) {
            buildServerRoutes(ok ? address : QString());
            f.serverRouteAdded = addServerRoutes();
        }
    } else {
        if (f.defaultRoutesDeleted) {
            buildDefaultRoutesToRestore();
            f.defaultRoutesDeleted = !restoreDefaultRoutes();
        }
        if (f.dnsRoutesAdded) f.dnsRoutesAdded = !deleteDnsServerRoutes();
        if (f.serverRouteAdded) f.serverRouteAdded = !deleteServerRoutes();
    }
    settleFirewall();
    tellUnrecordedChanges();
}

void RouteManager::connectedRoutes() {
    tunnelUp_ = true;
    // The tunnel's own default route (the global mode's) is no default route of the network.
    if (netWatch_) {
        if (ignoredTunnelIndex_) netWatch_->watchInterfaceAgain(ignoredTunnelIndex_);
        ignoredTunnelIndex_ = tunnelInterfaceIndex();
        if (ignoredTunnelIndex_) netWatch_->ignoreInterface(ignoredTunnelIndex_);
    }
    settleFirewall();
    if (!flags_.modeRoutesAdded && modeIndex() != 0 && !modeText().isEmpty()) {
        loadModeRoutes(modeText());
        flags_.modeRoutesAdded = addModeRoutes();
    }
    if (dns_.state() == DnsServersState::Local && !dns_.chosenServers().isEmpty()) {
        dns_.setLocalDns(dns_.chosenServers());
        dns_.setVpnDns(dns_.chosenServers());
    }
    tellUnrecordedChanges();
}

void RouteManager::releaseRoutes() {
    tunnelUp_ = false;
    connectionEnded_ = true;
    RouteFlags& f = flags_;
    // A route the system would not take back is no route of the next connection: that one adds
    // its own and deletes only those at its release.
    takeBack(&f.modeRoutesAdded, modeRoutes, RowKind::Mode);
    takeBack(&f.serverRouteAdded, serverRoutes, RowKind::Host);
    takeBack(&f.dnsRoutesAdded, dnsServerRoutes, RowKind::Host);
    if (dns_.state() == DnsServersState::ClientSet) {
        dns_.restoreLocalDns();
        dns_.setState(DnsServersState::Local);
    }
    settleFirewall();
    if (!f.defaultRoutesDeleted) stopFollowingNetwork();
    tellUnrecordedChanges();
}

void RouteManager::exitRoutes() {
    RouteFlags& f = flags_;
    takeBack(&f.modeRoutesAdded, modeRoutes, RowKind::Mode);
    takeBack(&f.relayRouteAdded, relayRoutes, RowKind::Relay);
    takeBack(&f.serverRouteAdded, serverRoutes, RowKind::Host);
    takeBack(&f.dnsRoutesAdded, dnsServerRoutes, RowKind::Host);
    if (f.defaultRoutesDeleted) {
        buildDefaultRoutesToRestore();
        f.defaultRoutesDeleted = !restoreDefaultRoutes();
    }
    if (dns_.state() == DnsServersState::ClientSet) {
        dns_.restoreLocalDns();
        dns_.setState(DnsServersState::Local);
    }
    tunnelUp_ = false;
    stopFollowingNetwork();
    removeFirewall();
    tellUnrecordedChanges();
    forgetConnections();
}

void RouteManager::routeModeChanged() {
    if (modeIndex() != 0)
        loadModeRoutes(modeText());
    else
        buildRelayRoutes();
}

void RouteManager::gameChosen(const QString& text) {
    if (!text.isEmpty()) loadModeRoutes(text);
}

}  // namespace vemo
