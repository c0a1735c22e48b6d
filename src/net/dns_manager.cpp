#include "net/dns_manager.h"

#include <QStringList>
#include <utility>

#include "core/client_state.h"
#include "core/comm.h"
#include "core/held_text.h"
#include "net/host_journal.h"
#include "net/iphelper.h"
#include "platform/registry/registry.h"

namespace vemo {

using platform::RegRoot;
using platform::RegValue;

namespace {

const QString kNameServer = QStringLiteral("NameServer");
const QString kDhcpNameServer = QStringLiteral("DhcpNameServer");
const QString kNoList = QStringLiteral("aa");
const QString kSep = QStringLiteral("|");

// A string value of an open key; "" when missing, nullopt when it cannot be read as a string.
std::optional<QString> readString(const QString& key, const QString& name) {
    auto* reg = cs().env.registry;
    if (!reg) return std::nullopt;
    auto v = reg->readValue(RegRoot::LocalMachine, key, name);
    if (!v) return QString();
    if (v->type != RegValue::Type::String) return std::nullopt;
    return v->text;
}

QString valueOf(const QString& dnsipgroup) {
    return dnsipgroup == kNoList ? QString() : dnsipgroup;
}

}  // namespace

QString adapterkey(const QString& adapterName) {
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\") +
           adapterName;
}

bool writeregstring(const QString& key, const QString& name, const QString& value) {
    auto* reg = cs().env.registry;
    if (!reg || !reg->openKey(RegRoot::LocalMachine, key, true)) return false;
    return reg->writeValue(RegRoot::LocalMachine, key, name, RegValue::string(value));
}

bool restoreAdapterDns(const QString& adapter, const QString& nameServer,
                       const QString& dhcpNameServer) {
    auto* reg = cs().env.registry;
    if (!reg) return false;
    QString key = adapterkey(adapter);
    if (!reg->openKey(RegRoot::LocalMachine, key, false)) return true;
    // A recorded "NameServer" is the client's own servers (older journals recorded those):
    // writing it back would make them the adapter's for good. Its own servers come back.
    (void)nameServer;
    return writeregstring(key, kDhcpNameServer, dhcpNameServer);
}

DnsManager::DnsManager(std::function<QString()> tunnelAddress)
    : tunnelAddress_(std::move(tunnelAddress)) {}

void DnsManager::setTunnelAddressSource(std::function<QString()> tunnelAddress) {
    tunnelAddress_ = std::move(tunnelAddress);
}

bool DnsManager::getlocaldns() {
    QStringList routes;
    getroutelines(&routes);
    if (routes.isEmpty()) return false;
    gwipdef = delspace(split10(routes[0], kSep)[2]);
    if (gwipdef.isEmpty()) return false;
    QStringList adapters;
    getadapterlines(&adapters);
    for (qsizetype i = 0; i < adapters.size(); ++i) {
        if (delspace(split5(adapters[i], kSep)[4]) != gwipdef) continue;
        if (i == 0) break;
        auto& s = cs();
        s.localadapterid = split5(adapters[i - 1], kSep)[0];
        QString key = adapterkey(s.localadapterid);
        if (!cs().env.registry || !cs().env.registry->openKey(RegRoot::LocalMachine, key, true))
            break;
        // "NameServer" lists the client's own servers (lines a client that died may have left):
        // never the user's, so never what is put back. The adapter's own servers are.
        if (!readString(key, kNameServer)) break;
        auto dhcp = readString(key, kDhcpNameServer);
        if (!dhcp) break;
        s.localdns = *dhcp;
        s.localdnssource = QStringLiteral("3");
        break;
    }
    return true;
}

bool DnsManager::writeAdapterDns(const QString& adapter, const QString& dnsipgroup) {
    QString key = adapterkey(adapter);
    QString value = valueOf(dnsipgroup);
    HostJournal journal(cs().env.registry);
    bool recordedNow = false;
    if (!journal.recordedNameServer(adapter)) {
        // What the adapter had is its own servers; servers the client set before (its own lines
        // left over) are never recorded as the original.
        auto ns = readString(key, kNameServer);
        auto dhcp = readString(key, kDhcpNameServer);
        if (ns && dhcp && (!ns->isEmpty() || !value.isEmpty())) {
            // Without its record the write could not be undone after a crash: leave it out.
            if (!journal.recordDns(adapter, QString(), *dhcp)) {
                unrecordedChange_ = true;
                return false;
            }
            recordedNow = true;
        }
    }
    if (!writeregstring(key, kNameServer, value)) {
        if (recordedNow) journal.forgetDns(adapter);
        return false;
    }
    // Writing back what the adapter had before is the undo itself.
    if (auto before = journal.recordedNameServer(adapter); before && *before == value)
        journal.forgetDns(adapter);
    return true;
}

bool DnsManager::takeUnrecordedChange() {
    return std::exchange(unrecordedChange_, false);
}

bool DnsManager::setlocaldns(const QString& dnsipgroup) {
    if (dnsipgroup.isEmpty()) return true;
    if (!cs().localadapterid.isEmpty() && !writeAdapterDns(cs().localadapterid, dnsipgroup))
        return false;
    cs().dnsstate = QStringLiteral("2");
    return true;
}

bool DnsManager::setvpndns(const QString& dnsipgroup) {
    if (dnsipgroup.isEmpty()) return true;
    QString address = tunnelAddress_ ? tunnelAddress_() : QString();
    QStringList adapters;
    getadapterlines(&adapters);
    for (qsizetype i = 0; i < adapters.size() && !address.isEmpty(); ++i) {
        if (!delspace(split5(adapters[i], kSep)[0]).contains(address, Qt::CaseInsensitive))
            continue;
        if (i >= 2 && !writeAdapterDns(split5(adapters[i - 2], kSep)[0], dnsipgroup)) return false;
        break;
    }
    cs().dnsstate = QStringLiteral("2");
    return true;
}

bool DnsManager::restorelocaldns() {
    return cs().localdnssource == QStringLiteral("2") ? setlocaldns(cs().localdns)
                                                      : setlocaldns(kNoList);
}

}  // namespace vemo
