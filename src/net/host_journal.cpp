#include "net/host_journal.h"

#include <QUrl>
#include <algorithm>
#include <cerrno>

#include "core/comm.h"
#include "net/dns_manager.h"
#include "net/iphelper.h"
#include "net/stored_names.h"
#include "platform/dialer/dial_cleanup.h"
#include "platform/firewall/firewall.h"
#include "platform/registry/registry.h"
#include "platform/resolver/ipv4_text.h"
#include "platform/resolver/resolver.h"

namespace vemo {

using platform::ForwardRow;
using platform::RegRoot;
using platform::RegValue;

const QString HostJournal::kKey = stored::journalKey;

namespace {

const QString kAdded = QStringLiteral("route-added");
const QString kDeleted = QStringLiteral("route-deleted");
const QString kDns = QStringLiteral("dns");
const QString kDial = QStringLiteral("dial");
const QString kFirewall = QStringLiteral("firewall");
// kind, entry name, entry file, per-dial files, replaces the default route, then pid, start
// time and command line of the child and of xl2tpd's pppd; the default routes follow.
constexpr int kDialFields = 11;
const QChar kSep = QLatin1Char('|');
constexpr int kRowFields = 16;
// Entries written before the preferred source and table were kept.
constexpr int kShortRowFields = 14;

QString encodeRow(const ForwardRow& r) {
    QStringList f;
    for (quint32 v : {r.dest, r.mask, r.policy, r.nextHop, r.interfaceIndex, r.type, r.proto, r.age,
                      r.nextHopAs})
        f << QString::number(v);
    for (quint32 m : r.metric) f << QString::number(m);
    f << QString::number(r.preferredSource) << QString::number(r.table);
    return f.join(kSep);
}

std::optional<ForwardRow> decodeRow(const QStringList& f) {
    if (f.size() != kRowFields && f.size() != kShortRowFields) return std::nullopt;
    std::array<quint32, kRowFields> v{};
    for (int i = 0; i < f.size(); ++i) {
        bool ok = false;
        v[i] = f[i].toUInt(&ok);
        if (!ok) return std::nullopt;
    }
    ForwardRow r;
    r.dest = v[0];
    r.mask = v[1];
    r.policy = v[2];
    r.nextHop = v[3];
    r.interfaceIndex = v[4];
    r.type = v[5];
    r.proto = v[6];
    r.age = v[7];
    r.nextHopAs = v[8];
    std::copy(v.begin() + 9, v.begin() + 14, r.metric.begin());
    r.preferredSource = v[14];
    r.table = v[15];
    return r;
}

QString encodeText(const QString& s) {
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}
QString decodeText(const QString& s) {
    return QUrl::fromPercentEncoding(s.toLatin1());
}

QString encodeProcess(const platform::ProcessIdentity& p) {
    return QString::number(p.pid) + kSep + QString::number(p.startTime) + kSep +
           QString::fromLatin1(p.commandLine.toPercentEncoding());
}

std::optional<platform::ProcessIdentity> decodeProcess(const QStringList& f) {
    bool pidOk = false;
    bool startOk = false;
    platform::ProcessIdentity p;
    p.pid = f.value(0).toLongLong(&pidOk);
    p.startTime = f.value(1).toULongLong(&startOk);
    p.commandLine = QByteArray::fromPercentEncoding(f.value(2).toLatin1());
    if (!pidOk || !startOk || p.pid < 0) return std::nullopt;
    return p;
}

bool isDefaultRoute(const ForwardRow& row) {
    return row.dest == 0 && row.mask == 0;
}

// The whole row: a route of the same destination through another gateway, device or metric is
// another route.
bool sameRoute(const ForwardRow& a, const ForwardRow& b) {
    return sameRow(a, b);
}

}  // namespace

struct HostJournal::Entry {
    QString name;  // the registry value holding it
    QString kind;
    ForwardRow row;
    QString adapter;
    QString nameServer;
    QString dhcpNameServer;
    platform::DialRecord dial;
    std::vector<ForwardRow> defaultRoutes;  // of a dial: those there when it started

    static std::optional<Entry> parseDial(const QString& name, const QStringList& f) {
        if (f.size() < kDialFields || (f.size() - kDialFields) % kRowFields != 0)
            return std::nullopt;
        Entry e;
        e.name = name;
        e.kind = kDial;
        e.dial.entryName = decodeText(f[1]);
        e.dial.entryFile = decodeText(f[2]);
        const QString files = decodeText(f[3]);
        e.dial.runtimeFiles = files.isEmpty() ? QStringList() : files.split(u'\n');
        e.dial.replacesDefaultRoute = f[4] == QLatin1String("1");
        const auto child = decodeProcess(f.mid(5, 3));
        const auto link = decodeProcess(f.mid(8, 3));
        if (!child || !link) return std::nullopt;
        e.dial.child = *child;
        e.dial.link = *link;
        for (qsizetype at = kDialFields; at < f.size(); at += kRowFields) {
            const auto row = decodeRow(f.mid(at, kRowFields));
            if (!row) return std::nullopt;
            e.defaultRoutes.push_back(*row);
        }
        return e;
    }

    static std::optional<Entry> parse(const QString& name, const QString& text) {
        QStringList f = text.split(kSep);
        Entry e;
        e.name = name;
        e.kind = f.value(0);
        if (e.kind == kAdded || e.kind == kDeleted) {
            auto row = decodeRow(f.mid(1));
            if (!row) return std::nullopt;
            e.row = *row;
            return e;
        }
        if (e.kind == kDial) return parseDial(name, f);
        if (e.kind == kFirewall && f.size() == 1) return e;
        if (e.kind == kDns && f.size() == 4) {
            e.adapter = decodeText(f[1]);
            e.nameServer = decodeText(f[2]);
            e.dhcpNameServer = decodeText(f[3]);
            return e;
        }
        return std::nullopt;
    }
};

HostJournal::HostJournal(platform::Registry* registry, HostTables tables)
    : registry_(registry), tables_(tables) {}

namespace {

// Entries in the order they were written (value names carry a zero-padded sequence number).
template <typename Entry>
std::vector<Entry> readEntries(platform::Registry* registry) {
    std::vector<Entry> out;
    if (!registry) return out;
    QStringList names = registry->valueNames(RegRoot::LocalMachine, HostJournal::kKey);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        auto v = registry->readValue(RegRoot::LocalMachine, HostJournal::kKey, name);
        if (!v || v->type != RegValue::Type::String) continue;
        if (auto e = Entry::parse(name, v->text)) out.push_back(*e);
    }
    return out;
}

}  // namespace

QString HostJournal::append(const QString& text) {
    if (!registry_) return {};
    return registry_->appendValue(RegRoot::LocalMachine, kKey, RegValue::string(text));
}

QString HostJournal::recordAddedRoute(const ForwardRow& row) {
    return append(kAdded + kSep + encodeRow(row));
}

QString HostJournal::recordDeletedRoute(const ForwardRow& row) {
    return append(kDeleted + kSep + encodeRow(row));
}

void HostJournal::forget(const QString& entryName) {
    if (registry_ && !entryName.isEmpty())
        registry_->deleteValue(RegRoot::LocalMachine, kKey, entryName);
}

void HostJournal::forgetWhere(bool (*match)(const Entry&, const Entry&), const Entry& probe) {
    for (const Entry& e : readEntries<Entry>(registry_))
        if (match(e, probe)) registry_->deleteValue(RegRoot::LocalMachine, kKey, e.name);
}

void HostJournal::forgetAddedRoute(const ForwardRow& row) {
    forgetRoute(kAdded, row);
}

void HostJournal::forgetDeletedRoute(const ForwardRow& row) {
    forgetRoute(kDeleted, row);
}

void HostJournal::forgetRoute(const QString& kind, const ForwardRow& row) {
    Entry probe;
    probe.kind = kind;
    probe.row = row;
    forgetWhere(
        [](const Entry& e, const Entry& p) { return e.kind == p.kind && sameRoute(e.row, p.row); },
        probe);
}

bool HostJournal::hasAddedRoute(const ForwardRow& row) {
    const auto entries = readEntries<Entry>(registry_);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Entry& e) { return e.kind == kAdded && sameRoute(e.row, row); });
}

QString HostJournal::recordFirewallTable() {
    return append(kFirewall);
}

void HostJournal::forgetFirewallTable() {
    Entry probe;
    probe.kind = kFirewall;
    forgetWhere([](const Entry& e, const Entry& p) { return e.kind == p.kind; }, probe);
}

namespace {

QString dnsText(const QString& adapter, const QString& nameServer, const QString& dhcpNameServer) {
    return kDns + kSep + encodeText(adapter) + kSep + encodeText(nameServer) + kSep +
           encodeText(dhcpNameServer);
}

}  // namespace

bool HostJournal::recordDns(const QString& adapter, const QString& nameServer,
                            const QString& dhcpNameServer) {
    return !append(dnsText(adapter, nameServer, dhcpNameServer)).isEmpty();
}

bool HostJournal::replaceDns(const QString& adapter, const QString& nameServer,
                             const QString& dhcpNameServer) {
    if (!registry_) return false;
    QString kept;
    for (const Entry& e : readEntries<Entry>(registry_)) {
        if (e.kind != kDns || e.adapter != adapter) continue;
        if (kept.isEmpty()) {
            kept = e.name;
            if (!registry_->writeValue(
                    RegRoot::LocalMachine, kKey, kept,
                    RegValue::string(dnsText(adapter, nameServer, dhcpNameServer))))
                return false;
        } else {
            // Only one entry an adapter: an older one undone after it would bring back servers
            // the newer one replaced.
            registry_->deleteValue(RegRoot::LocalMachine, kKey, e.name);
        }
    }
    return !kept.isEmpty() || recordDns(adapter, nameServer, dhcpNameServer);
}

namespace {

QString encodeDial(const platform::DialRecord& d, const std::vector<ForwardRow>& defaultRoutes) {
    QString text = kDial + kSep + encodeText(d.entryName) + kSep + encodeText(d.entryFile) + kSep +
                   encodeText(d.runtimeFiles.join(u'\n')) + kSep +
                   (d.replacesDefaultRoute ? QStringLiteral("1") : QStringLiteral("0")) + kSep +
                   encodeProcess(d.child) + kSep + encodeProcess(d.link);
    for (const ForwardRow& row : defaultRoutes) text += kSep + encodeRow(row);
    return text;
}

std::vector<ForwardRow> currentDefaultRoutes(const HostTables& tables) {
    std::vector<ForwardRow> routes;
    if (const auto rows = tables.forwardRows())
        for (const ForwardRow& row : *rows)
            if (isDefaultRoute(row)) routes.push_back(row);
    return routes;
}

}  // namespace

std::optional<HostJournal::Entry> HostJournal::readEntry(const QString& name) {
    if (!registry_ || name.isEmpty()) return std::nullopt;
    const auto v = registry_->readValue(RegRoot::LocalMachine, kKey, name);
    if (!v || v->type != RegValue::Type::String) return std::nullopt;
    return Entry::parse(name, v->text);
}

QString HostJournal::recordDial(const QString& id, const platform::DialRecord& record) {
    if (!registry_) return {};
    // The routes pppd will replace are those there before it started: taken at the first
    // record of a running dial and kept while it runs.
    std::vector<ForwardRow> defaultRoutes;
    const auto earlier = readEntry(id);
    if (record.replacesDefaultRoute)
        defaultRoutes = earlier && earlier->kind == kDial && earlier->dial.replacesDefaultRoute
                            ? earlier->defaultRoutes
                            : currentDefaultRoutes(tables_);
    const QString text = encodeDial(record, defaultRoutes);
    if (id.isEmpty()) return append(text);
    return registry_->writeValue(RegRoot::LocalMachine, kKey, id, RegValue::string(text))
               ? id
               : QString();
}

void HostJournal::forgetDial(const QString& id) {
    forget(id);
}

void HostJournal::restoreReplacedDefaultRoutes(const QString& id) {
    if (const auto dial = readEntry(id); dial && dial->kind == kDial) putBackDefaultRoutes(*dial);
}

void HostJournal::putBackDefaultRoutes(const Entry& dial) {
    const auto entries = readEntries<Entry>(registry_);
    const auto rows = tables_.forwardRows();
    for (const ForwardRow& route : dial.defaultRoutes) {
        // A default route the client deleted itself stays off until its own entry is undone.
        const bool keptOff = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.kind == kDeleted && sameRoute(e.row, route);
        });
        const bool present = rows && std::any_of(rows->begin(), rows->end(), [&](const auto& r) {
                                 return sameRoute(r, route);
                             });
        if (!keptOff && !present) tables_.createRoute(route);
    }
}

std::optional<QString> HostJournal::recordedNameServer(const QString& adapter) {
    for (const Entry& e : readEntries<Entry>(registry_))
        if (e.kind == kDns && e.adapter == adapter) return e.nameServer;
    return std::nullopt;
}

void HostJournal::forgetDns(const QString& adapter) {
    Entry probe;
    probe.kind = kDns;
    probe.adapter = adapter;
    forgetWhere(
        [](const Entry& e, const Entry& p) { return e.kind == p.kind && e.adapter == p.adapter; },
        probe);
}

bool HostJournal::putBackDns(const QString& adapter) {
    bool allPutBack = true;
    for (const Entry& e : readEntries<Entry>(registry_)) {
        if (e.kind != kDns || e.adapter != adapter) continue;
        if (!undoDns(e, nullptr) || !registry_->deleteValue(RegRoot::LocalMachine, kKey, e.name))
            allPutBack = false;
    }
    return allPutBack;
}

bool HostJournal::isEmpty() {
    return !registry_ || registry_->valueNames(RegRoot::LocalMachine, kKey).isEmpty();
}

int HostJournal::unreadableEntries() {
    if (!registry_) return 0;
    int count = 0;
    for (const QString& name : registry_->valueNames(RegRoot::LocalMachine, kKey)) {
        const auto v = registry_->readValue(RegRoot::LocalMachine, kKey, name);
        if (!v || v->type != RegValue::Type::String || !Entry::parse(name, v->text)) ++count;
    }
    return count;
}

bool HostJournal::undoEntry(const Entry& e, QStringList* remarks) {
    if (e.kind == kAdded) {
        int rc = tables_.deleteRoute(e.row);
        // Gone already, or its interface is gone and took the route with it.
        return rc == 0 || rc == ESRCH || !tables_.linkExists(e.row.interfaceIndex);
    }
    if (e.kind == kDeleted) {
        // Back only when the recorded row is: another row of the same destination and metric
        // (the kernel's "exists") leaves the recorded one to be put beside it. An interface
        // that no longer exists cannot carry the route again.
        const int rc = tables_.putBackRoute(e.row);
        return rc == 0 || !tables_.linkExists(e.row.interfaceIndex);
    }
    if (e.kind == kDial) {
        // pppd puts back the default route it replaced when it ends by itself; a killed one
        // cannot.
        if (platform::endRecordedDial(e.dial)) putBackDefaultRoutes(e);
        return true;
    }
    if (e.kind == kFirewall) {
        // Without the firewall layer the table cannot be removed yet; it stays recorded.
        platform::Firewall* firewall = tables_.firewall();
        return firewall && firewall->removeTable();
    }
    return undoDns(e, remarks);
}

// The adapter may be gone or renamed since (the boot restore runs before late adapters such as
// PPPoE, Wi-Fi or USB come up). A resolv.conf does not depend on it: the file is put back all
// the same. Servers systemd-resolved kept for a link went with the link. Without a resolver
// nothing can be undone yet, and the entry stays.
bool HostJournal::undoDns(const Entry& e, QStringList* remarks) {
    if (registry_ && registry_->openKey(RegRoot::LocalMachine, adapterKey(e.adapter), false))
        return restoreAdapterDns(registry_, e.adapter, e.nameServer, e.dhcpNameServer);
    platform::ResolverBackend* resolver = tables_.resolver();
    if (!resolver) return false;
    if (!resolver->serversPerInterface()) {
        QStringList automatic;
        if (!platform::parseServerList(e.dhcpNameServer, &automatic)) automatic.clear();
        return resolver->revert(e.adapter, automatic);
    }
    if (remarks)
        remarks->append(
            QStringLiteral("DNS servers of %1: the interface is gone, and the servers set for it "
                           "went with it")
                .arg(e.adapter));
    return true;
}

bool HostJournal::undo(UndoReport* report) {
    if (!registry_) return true;
    auto entries = readEntries<Entry>(registry_);
    std::reverse(entries.begin(), entries.end());
    // A running dial's link would carry traffic past the routes put back: dials end first.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const Entry& e) { return e.kind == kDial; });
    for (const Entry& e : entries) {
        if (!undoEntry(e, report ? &report->remarks : nullptr)) {
            if (report) report->notUndone.append(describe(e));
        } else if (!registry_->deleteValue(RegRoot::LocalMachine, kKey, e.name) && report) {
            report->journalKept.append(describe(e));
        }
    }
    // Values that do not parse are left for a person to look at; they do not count as undone.
    const QStringList left = registry_->valueNames(RegRoot::LocalMachine, kKey);
    if (report) {
        QStringList parsed;
        for (const Entry& e : entries) parsed << e.name;
        for (const QString& name : left)
            if (!parsed.contains(name, Qt::CaseInsensitive))
                report->notUndone.append(QStringLiteral("unreadable entry %1").arg(name));
    }
    return left.isEmpty();
}

QString HostJournal::describe(const Entry& e) {
    if (e.kind == kDns) return QStringLiteral("DNS servers of %1").arg(e.adapter);
    if (e.kind == kFirewall) return QStringLiteral("firewall table inet vemoipclient");
    if (e.kind == kDial) return QStringLiteral("dial %1").arg(e.dial.entryName);
    const auto dotted = [](quint32 address) { return deleteSpaces(ipv4Text(address)); };
    const QString route = QStringLiteral("route %1/%2 via %3 (interface %4)")
                              .arg(dotted(e.row.dest), dotted(e.row.mask), dotted(e.row.nextHop))
                              .arg(e.row.interfaceIndex);
    return (e.kind == kAdded ? QStringLiteral("added ") : QStringLiteral("deleted ")) + route;
}

}  // namespace vemo
