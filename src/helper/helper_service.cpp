/*
 * Carries out one client's dials and route steps on the host and undoes them when that client is
 * released or the service is destroyed. Entry names are checked against the set the owner wrote,
 * then passed to the dialer; the handle of the last successful dial decides which status changes
 * count for the tunnel. Route steps run in the client's own network state, which reads the stored
 * choice and the tunnel address back through callbacks, and each step returns the notice bits
 * gathered while it ran. The service must be claimed before release() has any effect.
 */
#include "helper/helper_service.h"

#include <QDateTime>

#include "platform/helperbus/helper_names.h"

namespace vemo::helper {

namespace {

// The hang-up of a client that left waits as long as the window's own disconnect.
constexpr int kHangUpWaitMs = 3000;

std::unique_ptr<platform::Dialer> makeOwnDialer(platform::DialerSettings settings,
                                                HostJournal& journal) {
    // Settings is a copy, so the caller's own value keeps its journal pointer.
    settings.journal = &journal;
    return platform::makeDialer(settings);
}

}  // namespace

// The member dns is declared before routes, so it is already built when routes takes it. The
// callbacks capture the service itself and read its fields when called, so a later choice or
// handle is seen without setting the inputs again.
HelperService::ClientNetwork::ClientNetwork(HelperService& service, platform::Registry* registry)
    : dns(service.tables_, service.journal_, registry,
          [&service] { return service.tunnelAddress(); }),
      routes(service.tables_, dns, service.journal_) {
    RouteManager::Inputs inputs;
    inputs.modeIndex = [&service] { return service.choice_.modeIndex; };
    inputs.relayAddress = [&service] { return service.choice_.relayAddress; };
    inputs.cutOffLocalNetwork = [&service] { return service.choice_.cutOffLocalNetwork; };
    inputs.tunnelAddress = [&service] { return service.tunnelAddress(); };
    inputs.reportUnrecordedChange = [&service] {
        service.notices_ |= platform::kRouteNoticeUnrecordedChange;
    };
    inputs.reportIpv6Unprotected = [&service] {
        service.notices_ |= platform::kRouteNoticeIpv6Unprotected;
    };
    inputs.makeNetWatch = [] { return std::make_unique<platform::NetWatch>(); };
    // The table is watched between the steps too: a loss then is told at once.
    inputs.reportFirewallRemade = [&service] {
        emit service.routeNotice(platform::kRouteNoticeFirewallRemade);
    };
    routes.setInputs(std::move(inputs));
}

// Members are built in the order the class declares them: the journal needs the tables, the dialer
// needs the journal's address, and the network state takes both tables and journal from this
// object. Moving a declaration in the header can break that chain.
HelperService::HelperService(const Layers& layers, QObject* parent)
    : QObject(parent),
      tables_(layers.tables, layers.resolver, layers.firewall),
      journal_(layers.registry, tables_),
      dialer_(makeOwnDialer(layers.dialer, journal_)),
      registry_(layers.registry),
      network_(std::make_unique<ClientNetwork>(*this, registry_)) {
    connect(dialer_.get(), &platform::Dialer::statusChanged, this, &HelperService::noteStatus);
}

// Leaving (stopped, or the bus gone) ends what the service changed, as a client's exit would.
HelperService::~HelperService() {
    // The body runs before any member is destroyed, so the dialer, the routes and the journal are
    // still there for the undo.
    restoreAll();
    deleteOwnEntries();
}

void HelperService::noteStatus(const platform::ConnectionStatus& status) {
    // Zero means no dial, so a status carrying handle 0 must not match an idle service.
    if (status.handle == handle_ && handle_ != 0) {
        if (status.state == platform::RasCode::kConnected && upSince_ == 0)
            upSince_ = QDateTime::currentSecsSinceEpoch();
        else if (status.state != platform::RasCode::kConnected)
            upSince_ = 0;
    }
    // Passed on for every handle, and only after upSince_ is settled, so a listener that asks for
    // tunnelState() gets the new time.
    emit statusChanged(status);
}

HelperService::TunnelState HelperService::tunnelState() {
    if (handle_ == 0) return {};
    // The dialer is asked afresh: upSince_ alone does not prove that the link is still up.
    const platform::ConnectionStatus status = dialer_->currentStatus(handle_);
    if (status.state != platform::RasCode::kConnected) return {};
    // A link seen up before its signal arrived is up from now.
    if (upSince_ == 0) upSince_ = QDateTime::currentSecsSinceEpoch();
    return {true, choice_.serverAddress, status.interfaceName, upSince_};
}

bool HelperService::claim(const QString& client) {
    if (client.isEmpty()) return false;
    if (owner_.isEmpty()) owner_ = client;
    return owner_ == client;
}

void HelperService::release(const QString& client) {
    if (!ownedBy(client)) return;
    // The order matters: restoreAll() needs the old network state to put routes back, so that
    // state is replaced only afterwards. The owner is cleared last, so no other client can claim
    // the service while the undo is under way.
    restoreAll();
    deleteOwnEntries();
    network_ = std::make_unique<ClientNetwork>(*this, registry_);
    owner_.clear();
}

void HelperService::deleteOwnEntries() {
    for (const QString& entryName : std::as_const(entries_)) dialer_->deleteEntry(entryName);
    entries_.clear();
}

QString HelperService::tunnelAddress() {
    return handle_ ? dialer_->clientAddress(handle_) : QString();
}

quint32 HelperService::writeEntry(const QString& entryName,
                                  const platform::EntryProperties& entry) {
    // Writing an entry the owner already holds takes no new place: with eight held, one of them
    // can be rewritten but a ninth name is refused.
    if (!ownsEntry(entryName) && entries_.size() >= kMaxEntriesPerClient)
        return platform::RasCode::kCannotWritePhonebook;
    const quint32 result = dialer_->writeEntry(entryName, entry);
    if (result == platform::RasCode::kSuccess) entries_.insert(entryName);
    return result;
}

quint32 HelperService::writeDialCredentials(const QString& entryName,
                                            const platform::DialCredentials& credentials) {
    if (!ownsEntry(entryName)) return platform::RasCode::kCannotFindEntry;
    return dialer_->writeDialCredentials(entryName, credentials);
}

quint32 HelperService::checkDialCredentials(const QString& entryName) {
    if (!ownsEntry(entryName)) return platform::RasCode::kCannotFindEntry;
    return dialer_->checkDialCredentials(entryName);
}

quint32 HelperService::validateEntryName(const QString& entryName) {
    // No ownership check here, since a name still to be written belongs to nobody yet.
    return dialer_->validateEntryName(entryName);
}

quint32 HelperService::dial(const QString& entryName, quint32* handle) {
    if (!ownsEntry(entryName)) return platform::RasCode::kCannotFindEntry;
    const quint32 result = dialer_->dial(entryName, handle);
    if (result == platform::RasCode::kSuccess) {
        // Recorded only on success, so a failed dial leaves the earlier handle in place. A
        // connected status that came before this point was not timed by noteStatus();
        // tunnelState() then fills in the time.
        handle_ = *handle;
        upSince_ = 0;
    }
    return result;
}

quint32 HelperService::hangUp(quint32 handle, int waitMs) {
    const quint32 result = dialer_->hangUp(handle, waitMs);
    // Hanging up some other handle leaves the state of the owner's last dial alone.
    if (handle == handle_) {
        handle_ = 0;
        upSince_ = 0;
    }
    return result;
}

quint32 HelperService::deleteEntry(const QString& entryName) {
    if (!ownsEntry(entryName)) return platform::RasCode::kCannotFindEntry;
    const quint32 result = dialer_->deleteEntry(entryName);
    // An entry that could not be deleted stays in the set: it still counts towards the limit, and
    // deleteOwnEntries() tries it again.
    if (result == platform::RasCode::kSuccess) entries_.remove(entryName);
    return result;
}

platform::ConnectionStatus HelperService::status(quint32 handle) {
    return dialer_->currentStatus(handle);
}

platform::ByteCounts HelperService::byteCounts(quint32 handle) {
    return dialer_->byteCounts(handle);
}

void HelperService::resetByteCounts() {
    dialer_->resetByteCounts();
}

std::optional<platform::ActiveConnection> HelperService::firstActiveConnection() {
    return dialer_->firstActiveConnection();
}

QString HelperService::clientAddress(quint32 handle) {
    return dialer_->clientAddress(handle);
}

bool HelperService::readLocalDns() {
    return network_->dns.readLocalDns();
}

void HelperService::chooseDnsServers(const QString& servers) {
    network_->dns.setChosenServers(servers);
}

quint32 HelperService::prepareRoutes(const RouteChoice& choice) {
    // Stored before the step runs, because the route manager's callbacks read the mode, the relay
    // address and the local network setting from choice_. It stays for the later steps until the
    // next prepareRoutes() or restoreAll().
    choice_ = choice;
    // Cleared at the start of each route step, so the returned bits belong to that step alone.
    notices_ = 0;
    network_->routes.prepareRoutes(choice.serverAddress);
    return notices_;
}

quint32 HelperService::connectedRoutes() {
    notices_ = 0;
    network_->routes.connectedRoutes();
    return notices_;
}

quint32 HelperService::releaseRoutes() {
    notices_ = 0;
    network_->routes.releaseRoutes();
    return notices_;
}

quint32 HelperService::exitRoutes() {
    notices_ = 0;
    network_->routes.exitRoutes();
    return notices_;
}

void HelperService::restoreAll() {
    // The first active connection is asked for again after each hang-up until none is left. A
    // failed hang-up ends the loop, as the same connection could otherwise come back for ever.
    while (const std::optional<platform::ActiveConnection> active =
               dialer_->firstActiveConnection())
        if (dialer_->hangUp(active->handle, kHangUpWaitMs) != platform::RasCode::kSuccess) break;
    handle_ = 0;
    upSince_ = 0;
    // With handle_ already 0, tunnelAddress() answers "" during this step. The choice is cleared
    // only afterwards, since the callbacks may still read it.
    network_->routes.exitRoutes();
    choice_ = {};
}

}  // namespace vemo::helper
