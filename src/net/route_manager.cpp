#include "net/route_manager.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/client_state.h"
#include "core/comm.h"
#include "core/held_text.h"
#include "core/localization.h"
#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/iphelper.h"
#include "platform/chinese/chinese.h"
#include "platform/prompts/prompts.h"
#include "platform/resolver/ipv4_text.h"

namespace vemo {

using platform::ForwardRow;

namespace {

const QString kSep = QStringLiteral("|");
const QString kHostMask = QStringLiteral("255.255.255.255");
const QString kAnyAddress = QStringLiteral("0.0.0.0");
constexpr quint32 kTypeDirect = 3;
constexpr quint32 kProtoNetMgmt = 3;

void clearList(RouteList& list) {
    for (auto& r : list) r.destination.clear();
}

void setEntry(RouteList& list, std::size_t i, const QString& dest, const QString& mask,
              const QString& gateway) {
    if (i >= list.size()) return;
    list[i] = RouteEntry{dest, mask, gateway};
}

// An interface index field of a table line: hexadecimal after its spaces are removed.
std::optional<quint32> readIndex(const QString& field) {
    QString hex = delspace(field).trimmed();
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
        auto p = split5(line, kSep);
        if (delspace(p[piece]) != gateway) continue;
        *found = true;
        return readIndex(p[0]);
    }
    return std::nullopt;
}

}  // namespace

RouteManager::RouteManager(DnsManager& dns, Inputs inputs)
    : routerlist(kRouteListSize),
      routerlist2(kRouteListSize),
      routerlistdef(kRouteListSize),
      routerlistdef2(kRouteListSize),
      routerlistip(kRouteListSize),
      routerlistdns(kRouteListSize),
      dns_(dns),
      inputs_(std::move(inputs)) {}

bool RouteManager::discoverGateway() {
    QStringList routes;
    getroutelines(&routes);
    if (routes.isEmpty()) return false;
    auto first = split10(routes[0], kSep);
    routergwdef = delspace(first[2]);
    ifindexdef = kUnknownIfIndex;
    QStringList neighbours;
    getarplines(&neighbours);
    bool found = false;
    auto index = indexOfLineMatching(neighbours, 2, routergwdef, &found);
    if (found) {
        ifindexdef = index.value_or(kUnknownIfIndex);
    } else if (auto own = readIndex(first[3])) {
        // Without a neighbour entry the default route's own interface is the gateway's; the
        // placeholder would make the default route impossible to put back.
        ifindexdef = *own;
    }
    return true;
}

bool RouteManager::buildrouterlist2() {
    clearList(routerlist2);
    if (!discoverGateway()) return false;
    setEntry(routerlist2, 0, cs().directip, kHostMask, routergwdef);
    return true;
}

bool RouteManager::buildrouterlistdef() {
    clearList(routerlistdef);
    if (!discoverGateway()) return false;
    setEntry(routerlistdef, 0, kAnyAddress, kAnyAddress, routergwdef);
    return true;
}

void RouteManager::buildrouterlistdef2() {
    clearList(routerlistdef2);
    setEntry(routerlistdef2, 0, kAnyAddress, kAnyAddress, routergwdef);
}

void RouteManager::buildrouterlistip(const QString& address) {
    clearList(routerlistip);
    setEntry(routerlistip, 0, address, kHostMask, routergwdef);
}

void RouteManager::buildrouterlistdns() {
    auto& s = cs();
    if (!s.localdns.isEmpty()) {
        auto p = split5(s.localdns, QStringLiteral(","));
        s.localdns1 = p[0];
        s.localdns2 = p[1];
    }
    clearList(routerlistdns);
    setEntry(routerlistdns, 0, s.localdns1, kHostMask, routergwdef);
    setEntry(routerlistdns, 1, s.localdns2, kHostMask, routergwdef);
}

void RouteManager::loadrouterlist(const QString& modename) {
    if (modename.isEmpty()) return;
    clearList(routerlist);
    const int lang = cs().langid;
    const QString allGames = QStringLiteral("全部游戏");
    if (lang == 2 && modename == QStringLiteral("global")) return;
    if (lang == 3 && (modename == allGames || modename == platform::simpToTrad(allGames))) return;
    QString address = tunnelAddress();
    if (!routeini) return;
    auto values = routeini(modename);
    if (!values) return;
    for (qsizetype i = 0; i < values->size(); ++i) {
        const QString& value = values->at(i);
        if (value.isEmpty()) continue;
        auto p = split10(value, kSep);
        if (!p[0].isEmpty() && !p[1].isEmpty())
            setEntry(routerlist, static_cast<std::size_t>(i), p[0], p[1], address);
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
    auto rows = getforwardrows();
    if (!rows) return false;
    ForwardRow templ = rows->empty() ? ForwardRow{} : rows->front();
    // The template's own source address and table belong to its route, not to the new ones.
    templ.prefsrc = 0;
    templ.table = 0;
    if (list.empty() || !namesRoute(list[0])) return true;
    quint32 ifindex = ifindexdef;
    bool found = false;
    if (from == IndexFrom::Addresses) {
        QStringList lines;
        getipaddrlines(&lines);
        auto index = indexOfLineMatching(lines, 1, list[0].gateway, &found);
        ifindex = found ? index.value_or(kUnknownIfIndex) : kNoTunnelIfIndex;
    } else if (from == IndexFrom::Neighbours) {
        QStringList lines;
        getarplines(&lines);
        ifindex = indexOfLineMatching(lines, 2, list[0].gateway, &found).value_or(kUnknownIfIndex);
    }
    HostJournal journal(cs().env.registry);
    bool allAdded = true;
    for (const RouteEntry& entry : list) {
        if (!namesRoute(entry)) continue;
        ForwardRow row = templ;
        row.dest = strtoipaddr(entry.destination);
        row.mask = strtoipaddr(entry.mask);
        row.nexthop = strtoipaddr(entry.gateway);
        row.ifindex = ifindex;
        if (kind != RowKind::Relay) row.type = kTypeDirect;
        if (kind == RowKind::Host || kind == RowKind::DefaultRestore) row.proto = kProtoNetMgmt;
        if (kind == RowKind::DefaultRestore) {
            allAdded = restoreRow(row) && allAdded;
            continue;
        }
        QString recorded = journal.recordAddedRoute(row);
        if (recorded.isEmpty()) {
            unrecordedChange_ = true;
            allAdded = false;
            continue;
        }
        const int rc = createipforwardentry(row);
        if (rc != 0) journal.forget(recorded);
        // A route that is there already needs nothing; any other refusal (no rights, no such
        // interface) leaves the change undone.
        if (rc != 0 && rc != EEXIST) allAdded = false;
    }
    return allAdded;
}

bool RouteManager::restoreRow(const ForwardRow& row) {
    const int rc = createipforwardentry(row);
    if (rc != 0 && rc != EEXIST) return false;
    HostJournal(cs().env.registry).forgetDeletedRoute(row);
    return true;
}

bool RouteManager::deleteList(const RouteList& list, std::vector<ForwardRow>* deleted) {
    auto rows = getforwardrows();
    if (!rows) return false;
    HostJournal journal(cs().env.registry);
    bool allDeleted = true;
    for (ForwardRow row : *rows) {
        const ForwardRow original = row;
        if (row.type > 4) row.type = 0;
        if (row.proto > 18) row.proto = 0;
        // Further entries with the same destination would only ask to delete the row again.
        bool listed = std::any_of(list.begin(), list.end(), [&](const RouteEntry& entry) {
            return namesRoute(entry) && strtoipaddr(entry.destination) == row.dest;
        });
        if (!listed) continue;
        // A route the client added goes with its entry; any other route is one the machine had,
        // and its whole row is recorded first so that it can be put back.
        const bool added = journal.hasAddedRoute(original);
        QString recorded;
        if (!added) {
            recorded = journal.recordDeletedRoute(original);
            if (recorded.isEmpty()) {
                unrecordedChange_ = true;
                allDeleted = false;
                continue;
            }
        }
        const int rc = deleteipforwardentry(row);
        if (rc == 0) {
            if (added) journal.forgetAddedRoute(original);
            if (deleted) deleted->push_back(original);
            continue;
        }
        if (!added) journal.forget(recorded);
        if (rc != ESRCH) allDeleted = false;
    }
    return allDeleted;
}

bool RouteManager::addrouterlist() {
    return addList(routerlist, IndexFrom::Addresses, RowKind::Mode);
}
bool RouteManager::addrouterlist2() {
    return addList(routerlist2, IndexFrom::Neighbours, RowKind::Relay);
}
bool RouteManager::addrouterlistdef2() {
    // The rows the cut-off took away come back as they were (origin, source, metric, table);
    // only when none of them led to the local gateway is a plain default route built.
    const quint32 gateway = strtoipaddr(routergwdef);
    bool restored = false;
    bool allRestored = true;
    for (auto it = deletedDefaultRoutes_.begin(); it != deletedDefaultRoutes_.end();) {
        if (platform::isIpv4Text(routergwdef) && it->nexthop == gateway) {
            const bool ok = restoreRow(*it);
            allRestored = ok && allRestored;
            restored = restored || ok;
            it = ok ? deletedDefaultRoutes_.erase(it) : std::next(it);
        } else {
            ++it;
        }
    }
    if (restored || !allRestored) return allRestored;
    return addList(routerlistdef2, IndexFrom::Discovered, RowKind::DefaultRestore);
}
bool RouteManager::addrouterlistip() {
    return addList(routerlistip, IndexFrom::Discovered, RowKind::Host);
}
bool RouteManager::addrouterlistdns() {
    return addList(routerlistdns, IndexFrom::Discovered, RowKind::Host);
}

bool RouteManager::delrouterlist() {
    return deleteList(routerlist);
}
bool RouteManager::delrouterlist2() {
    return deleteList(routerlist2);
}
bool RouteManager::delrouterlistdef() {
    return deleteList(routerlistdef, &deletedDefaultRoutes_);
}
bool RouteManager::delrouterlistip() {
    return deleteList(routerlistip);
}
bool RouteManager::delrouterlistdns() {
    return deleteList(routerlistdns);
}

void RouteManager::tellUnrecordedChanges() {
    const bool dnsLeftOut = dns_.takeUnrecordedChange();
    if (!std::exchange(unrecordedChange_, false) && !dnsLeftOut) return;
    if (!cs().env.prompts) return;
    cs().env.prompts->message(
        nullptr, platform::PromptIcon::Warning, apptitle(),
        loc(QStringLiteral("A network change was not made: it could not be recorded in the "
                           "machine registry, so it could not be undone after a crash. Check "
                           "that the folder of the machine registry is writable and not full."),
            QStringLiteral(
                "未更改网络设置：无法在本机注册表中记录该更改，程序异常退出后将无法恢复。"
                "请检查本机注册表所在文件夹是否可写、磁盘是否已满。")));
}

void RouteManager::prepareroutes(const QString& lineaddress) {
    auto& s = cs();
    if (!s.relayrouteflag && modeIndex() == 0 && buildrouterlist2())
        s.relayrouteflag = addrouterlist2();
    if (s.stoplocalflag == QStringLiteral("2")) {
        if (!s.defroutedelflag) s.defroutedelflag = buildrouterlistdef() && delrouterlistdef();
        if (!s.dnsrouteflag) {
            buildrouterlistdns();
            s.dnsrouteflag = addrouterlistdns();
        }
        if (!s.serverrouteflag) {
            auto [ok, address] = hosttoip(lineaddress);
            buildrouterlistip(ok ? address : QString());
            s.serverrouteflag = addrouterlistip();
        }
    } else if (s.stoplocalflag == QStringLiteral("1")) {
        if (s.defroutedelflag) {
            buildrouterlistdef2();
            s.defroutedelflag = !addrouterlistdef2();
        }
        if (s.dnsrouteflag) s.dnsrouteflag = !delrouterlistdns();
        if (s.serverrouteflag) s.serverrouteflag = !delrouterlistip();
    }
    tellUnrecordedChanges();
}

void RouteManager::connectedroutes() {
    auto& s = cs();
    if (!s.moderouteflag && modeIndex() != 0 && !modeText().isEmpty()) {
        loadrouterlist(modeText());
        s.moderouteflag = addrouterlist();
    }
    if (s.dnsstate == QStringLiteral("1") && !s.seldnsvalue.isEmpty()) {
        dns_.setlocaldns(s.seldnsvalue);
        dns_.setvpndns(s.seldnsvalue);
    }
    tellUnrecordedChanges();
}

void RouteManager::releaseroutes() {
    auto& s = cs();
    if (s.moderouteflag) s.moderouteflag = !delrouterlist();
    if (s.serverrouteflag) s.serverrouteflag = !delrouterlistip();
    if (s.dnsrouteflag) s.dnsrouteflag = !delrouterlistdns();
    if (s.dnsstate == QStringLiteral("2")) {
        dns_.restorelocaldns();
        s.dnsstate = QStringLiteral("1");
    }
    tellUnrecordedChanges();
}

void RouteManager::exitroutes() {
    auto& s = cs();
    if (s.moderouteflag) delrouterlist();
    if (s.relayrouteflag) delrouterlist2();
    if (s.serverrouteflag) delrouterlistip();
    if (s.dnsrouteflag) delrouterlistdns();
    if (s.defroutedelflag) {
        buildrouterlistdef2();
        s.defroutedelflag = !addrouterlistdef2();
    }
    if (s.dnsstate == QStringLiteral("2")) {
        dns_.restorelocaldns();
        s.dnsstate = QStringLiteral("1");
    }
    tellUnrecordedChanges();
}

void RouteManager::routeModeChanged() {
    if (modeIndex() != 0)
        loadrouterlist(modeText());
    else
        buildrouterlist2();
}

void RouteManager::gameChosen(const QString& text) {
    if (!text.isEmpty()) loadrouterlist(text);
}

}  // namespace vemo
