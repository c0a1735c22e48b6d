#include "net/route_manager.h"

#include <algorithm>

#include "core/client_state.h"
#include "core/comm.h"
#include "core/held_text.h"
#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/iphelper.h"
#include "platform/chinese/chinese.h"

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

void RouteManager::addList(const RouteList& list, IndexFrom from, RowKind kind) {
    auto rows = getforwardrows();
    if (!rows) return;
    ForwardRow templ = rows->empty() ? ForwardRow{} : rows->front();
    if (list.empty() || list[0].destination.isEmpty()) return;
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
    for (const RouteEntry& entry : list) {
        if (entry.destination.isEmpty()) continue;
        ForwardRow row = templ;
        row.dest = strtoipaddr(entry.destination);
        row.mask = strtoipaddr(entry.mask);
        row.nexthop = strtoipaddr(entry.gateway);
        row.ifindex = ifindex;
        if (kind != RowKind::Relay) row.type = kTypeDirect;
        if (kind == RowKind::Host || kind == RowKind::DefaultRestore) row.proto = kProtoNetMgmt;
        if (kind == RowKind::DefaultRestore) {
            if (createipforwardentry(row) == 0) journal.forgetDeletedRoute(row);
            continue;
        }
        QString recorded = journal.recordAddedRoute(row);
        if (createipforwardentry(row) != 0) journal.forget(recorded);
    }
}

void RouteManager::deleteList(const RouteList& list, bool journalDeletes) {
    auto rows = getforwardrows();
    if (!rows) return;
    HostJournal journal(cs().env.registry);
    for (ForwardRow row : *rows) {
        const ForwardRow original = row;
        if (row.type > 4) row.type = 0;
        if (row.proto > 18) row.proto = 0;
        // Further entries with the same destination would only ask to delete the row again.
        bool listed = std::any_of(list.begin(), list.end(), [&](const RouteEntry& entry) {
            return !entry.destination.isEmpty() && strtoipaddr(entry.destination) == row.dest;
        });
        if (!listed) continue;
        QString recorded = journalDeletes ? journal.recordDeletedRoute(original) : QString();
        if (deleteipforwardentry(row) == 0)
            journal.forgetAddedRoute(original);
        else
            journal.forget(recorded);
    }
}

void RouteManager::addrouterlist() {
    addList(routerlist, IndexFrom::Addresses, RowKind::Mode);
}
void RouteManager::addrouterlist2() {
    addList(routerlist2, IndexFrom::Neighbours, RowKind::Relay);
}
void RouteManager::addrouterlistdef2() {
    addList(routerlistdef2, IndexFrom::Discovered, RowKind::DefaultRestore);
}
void RouteManager::addrouterlistip() {
    addList(routerlistip, IndexFrom::Discovered, RowKind::Host);
}
void RouteManager::addrouterlistdns() {
    addList(routerlistdns, IndexFrom::Discovered, RowKind::Host);
}

void RouteManager::delrouterlist() {
    deleteList(routerlist, false);
}
void RouteManager::delrouterlist2() {
    deleteList(routerlist2, false);
}
void RouteManager::delrouterlistdef() {
    deleteList(routerlistdef, true);
}
void RouteManager::delrouterlistip() {
    deleteList(routerlistip, false);
}
void RouteManager::delrouterlistdns() {
    deleteList(routerlistdns, false);
}

void RouteManager::prepareroutes(const QString& lineaddress) {
    auto& s = cs();
    if (!s.relayrouteflag && modeIndex() == 0 && buildrouterlist2()) {
        addrouterlist2();
        s.relayrouteflag = true;
    }
    if (s.stoplocalflag == QStringLiteral("2")) {
        if (!s.defroutedelflag) {
            if (buildrouterlistdef()) delrouterlistdef();
            s.defroutedelflag = true;
        }
        if (!s.dnsrouteflag) {
            buildrouterlistdns();
            addrouterlistdns();
            s.dnsrouteflag = true;
        }
        if (!s.serverrouteflag) {
            auto [ok, address] = hosttoip(lineaddress);
            buildrouterlistip(ok ? address : QString());
            addrouterlistip();
            s.serverrouteflag = true;
        }
    } else if (s.stoplocalflag == QStringLiteral("1")) {
        if (s.defroutedelflag) {
            buildrouterlistdef2();
            addrouterlistdef2();
            s.defroutedelflag = false;
        }
        if (s.dnsrouteflag) {
            delrouterlistdns();
            s.dnsrouteflag = false;
        }
        if (s.serverrouteflag) {
            delrouterlistip();
            s.serverrouteflag = false;
        }
    }
}

void RouteManager::connectedroutes() {
    auto& s = cs();
    if (!s.moderouteflag && modeIndex() != 0 && !modeText().isEmpty()) {
        loadrouterlist(modeText());
        addrouterlist();
        s.moderouteflag = true;
    }
    if (s.dnsstate == QStringLiteral("1") && !s.seldnsvalue.isEmpty()) {
        dns_.setlocaldns(s.seldnsvalue);
        dns_.setvpndns(s.seldnsvalue);
    }
}

void RouteManager::releaseroutes() {
    auto& s = cs();
    if (s.moderouteflag) {
        delrouterlist();
        s.moderouteflag = false;
    }
    if (s.serverrouteflag) {
        delrouterlistip();
        s.serverrouteflag = false;
    }
    if (s.dnsrouteflag) {
        delrouterlistdns();
        s.dnsrouteflag = false;
    }
    if (s.dnsstate == QStringLiteral("2")) {
        dns_.restorelocaldns();
        s.dnsstate = QStringLiteral("1");
    }
}

void RouteManager::exitroutes() {
    auto& s = cs();
    if (s.moderouteflag) delrouterlist();
    if (s.relayrouteflag) delrouterlist2();
    if (s.serverrouteflag) delrouterlistip();
    if (s.dnsrouteflag) delrouterlistdns();
    if (s.defroutedelflag) {
        buildrouterlistdef2();
        addrouterlistdef2();
        s.defroutedelflag = false;
    }
    if (s.dnsstate == QStringLiteral("2")) {
        dns_.restorelocaldns();
        s.dnsstate = QStringLiteral("1");
    }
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
