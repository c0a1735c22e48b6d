#include "net/dns_manager.h"

#include <QStringList>
#include <utility>

#include "core/comm.h"
#include "core/held_text.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "platform/registry/registry.h"
#include "platform/resolver/ipv4_text.h"
#include "platform/resolver/resolver.h"

namespace vemo {

using platform::RegRoot;
using platform::RegValue;

const QString DnsManager::kNoList = QStringLiteral("aa");

namespace {

const QString kNameServer = QStringLiteral("NameServer");
const QString kDhcpNameServer = QStringLiteral("DhcpNameServer");
const QString kSep = QStringLiteral("|");

QString valueOf(const QString& servers) {
    return servers == DnsManager::kNoList ? QString() : servers;
}

}  // namespace

QString adapterKey(const QString& adapterName) {
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\") +
           adapterName;
}

bool writeRegistryString(platform::Registry* registry, const QString& key, const QString& name,
                         const QString& value) {
    if (!registry || !registry->openKey(RegRoot::LocalMachine, key, true)) return false;
    return registry->writeValue(RegRoot::LocalMachine, key, name, RegValue::string(value));
}

bool restoreAdapterDns(platform::Registry* registry, const QString& adapter,
                       const QString& nameServer, const QString& dhcpNameServer) {
    if (!registry) return false;
    QString key = adapterKey(adapter);
    if (!registry->openKey(RegRoot::LocalMachine, key, false)) return true;
    // A recorded "NameServer" is the client's own servers (older journals recorded those):
    // writing it back would make them the adapter's for good. Its own servers come back.
    (void)nameServer;
    return writeRegistryString(registry, key, kDhcpNameServer, dhcpNameServer);
}

DnsManager::DnsManager(const HostTables& tables, HostJournal& journal, platform::Registry* registry,
                       std::function<QString()> tunnelAddress)
    : tables_(tables),
      journal_(journal),
      registry_(registry),
      tunnelAddress_(std::move(tunnelAddress)),
      self_(std::make_shared<DnsManager*>(this)) {}

DnsManager::~DnsManager() = default;

void DnsManager::setTunnelAddressSource(std::function<QString()> tunnelAddress) {
    tunnelAddress_ = std::move(tunnelAddress);
}

// A string value of an open key; "" when missing, nullopt when it cannot be read as a string.
std::optional<QString> DnsManager::readString(const QString& key, const QString& name) const {
    if (!registry_) return std::nullopt;
    auto v = registry_->readValue(RegRoot::LocalMachine, key, name);
    if (!v) return QString();
    if (v->type != RegValue::Type::String) return std::nullopt;
    return v->text;
}

bool DnsManager::readLocalDns() {
    if (!getLocalDns()) return false;
    setState(DnsServersState::Local);
    return true;
}

bool DnsManager::getLocalDns() {
    QStringList routes;
    tables_.routeLines(&routes);
    if (routes.isEmpty()) return false;
    localGateway_ = deleteSpaces(splitTen(routes[0], kSep)[2]);
    if (localGateway_.isEmpty()) return false;
    QStringList adapters;
    tables_.adapterLines(&adapters);
    for (qsizetype i = 0; i < adapters.size(); ++i) {
        if (deleteSpaces(splitFive(adapters[i], kSep)[4]) != localGateway_) continue;
        if (i == 0) break;
        localAdapter_ = splitFive(adapters[i - 1], kSep)[0];
        QString key = adapterKey(localAdapter_);
        if (!registry_ || !registry_->openKey(RegRoot::LocalMachine, key, true)) break;
        // "NameServer" lists the client's own servers (lines a client that died may have left):
        // never the user's, so never what is put back. The adapter's own servers are.
        if (!readString(key, kNameServer)) break;
        auto dhcp = readString(key, kDhcpNameServer);
        if (!dhcp) break;
        recordLocalServers(*dhcp, LocalServersSource::Adapter);
        break;
    }
    return true;
}

bool DnsManager::resolverAsksOverEachLink() const {
    const platform::ResolverBackend* resolver = tables_.resolver();
    return resolver && resolver->asksServersOverTheirInterface();
}

bool DnsManager::recordOthersServers(const QStringList& servers) {
    bool recorded = true;
    for (const QString& adapter : {localAdapter_, vpnAdapter_}) {
        if (adapter.isEmpty() || !journal_.recordedNameServer(adapter)) continue;
        // Replaced, not added beside: an older entry undone after this one would add the
        // servers the other program had replaced to its file.
        if (!journal_.replaceDns(adapter, QString(), servers.join(QLatin1Char(','))))
            recorded = false;
    }
    if (!recorded) {
        // The other program's file stays: nothing of the client's is left to undo in it.
        unrecordedChange_ = true;
        return false;
    }
    ++rewrittenByOthers_;
    return true;
}

bool DnsManager::writeAdapterDns(const QString& adapter, const QString& servers) {
    QString key = adapterKey(adapter);
    QString value = valueOf(servers);
    platform::ResolverBackend* resolver = tables_.resolver();
    if (resolver && !value.isEmpty() && !resolver->serversPerInterface()) {
        // A weak hold: the backend may outlive this manager, and then leaves the file alone.
        resolver->setRewriteHandler(
            [held = std::weak_ptr<DnsManager*>(self_)](const QStringList& theirs) {
                const auto manager = held.lock();
                return manager && (*manager)->recordOthersServers(theirs);
            });
    }
    bool recordedNow = false;
    if (!journal_.recordedNameServer(adapter)) {
        // What the adapter had is its own servers; servers the client set before (its own lines
        // left over) are never recorded as the original.
        auto ns = readString(key, kNameServer);
        auto dhcp = readString(key, kDhcpNameServer);
        if (ns && dhcp && (!ns->isEmpty() || !value.isEmpty())) {
            // Without its record the write could not be undone after a crash: leave it out.
            if (!journal_.recordDns(adapter, QString(), *dhcp)) {
                unrecordedChange_ = true;
                return false;
            }
            recordedNow = true;
        }
    }
    if (!writeRegistryString(registry_, key, kNameServer, value)) {
        if (recordedNow) journal_.forgetDns(adapter);
        return false;
    }
    // Writing back what the adapter had before is the undo itself.
    if (auto before = journal_.recordedNameServer(adapter); before && *before == value)
        journal_.forgetDns(adapter);
    return true;
}

bool DnsManager::takeUnrecordedChange() {
    return std::exchange(unrecordedChange_, false);
}

bool DnsManager::setLocalDns(const QString& servers) {
    if (servers.isEmpty()) return true;
    QStringList parsed;
    if (servers != kNoList && !platform::parseServerList(servers, &parsed)) return false;
    bool leaveLocalAdapter = false;
    if (resolverAsksOverEachLink()) {
        // Servers on the local adapter while the tunnel is there would be asked in the clear
        // on the local network: the tunnel's adapter takes every query instead. Taking back
        // what the client never set would undo what the adapter's own manager gave it.
        leaveLocalAdapter = servers == kNoList ? !journal_.recordedNameServer(localAdapter_)
                                               : !tunnelAdapter().isEmpty();
    }
    if (!localAdapter_.isEmpty() && !leaveLocalAdapter && !writeAdapterDns(localAdapter_, servers))
        return false;
    state_ = DnsServersState::ClientSet;
    return true;
}

QString DnsManager::tunnelAdapter() const {
    const QString address = tunnelAddress_ ? tunnelAddress_() : QString();
    if (address.isEmpty()) return {};
    QStringList adapters;
    tables_.adapterLines(&adapters);
    for (qsizetype i = 0; i < adapters.size(); ++i) {
        if (!deleteSpaces(splitFive(adapters[i], kSep)[0]).contains(address, Qt::CaseInsensitive))
            continue;
        if (i < 2) break;
        return splitFive(adapters[i - 2], kSep)[0];
    }
    return {};
}

bool DnsManager::setVpnDns(const QString& servers) {
    if (servers.isEmpty()) return true;
    if (const QString adapter = tunnelAdapter(); !adapter.isEmpty()) {
        if (!writeAdapterDns(adapter, servers)) return false;
        vpnAdapter_ = adapter;
    }
    state_ = DnsServersState::ClientSet;
    return true;
}

bool DnsManager::restoreLocalDns() {
    const bool local = localSource_ == LocalServersSource::Kept ? setLocalDns(localServers_)
                                                                : setLocalDns(kNoList);
    if (vpnAdapter_.isEmpty()) return local;
    if (!journal_.putBackDns(vpnAdapter_)) return false;
    vpnAdapter_.clear();
    return local;
}

}  // namespace vemo
