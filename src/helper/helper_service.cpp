#include "helper/helper_service.h"

#include "platform/helperbus/helper_names.h"

namespace vemo::helper {

namespace {

// The hang-up of a client that left waits as long as the window's own disconnect.
constexpr int kHangUpWaitMs = 3000;

std::unique_ptr<platform::Dialer> makeOwnDialer(platform::DialerSettings settings,
                                                HostJournal& journal) {
    settings.journal = &journal;
    return platform::makeDialer(settings);
}

}  // namespace

HelperService::HelperService(const Layers& layers, QObject* parent)
    : QObject(parent),
      tables_(layers.tables, layers.resolver, layers.firewall),
      journal_(layers.registry, tables_),
      dialer_(makeOwnDialer(layers.dialer, journal_)),
      dns_(tables_, journal_, layers.registry, [this] { return tunnelAddress(); }),
      routes_(tables_, dns_, journal_) {
    RouteManager::Inputs inputs;
    inputs.modeIndex = [this] { return choice_.modeIndex; };
    inputs.relayAddress = [this] { return choice_.relayAddress; };
    inputs.cutOffLocalNetwork = [this] { return choice_.cutOffLocalNetwork; };
    inputs.tunnelAddress = [this] { return tunnelAddress(); };
    inputs.reportUnrecordedChange = [this] { notices_ |= platform::kRouteNoticeUnrecordedChange; };
    inputs.reportIpv6Unprotected = [this] { notices_ |= platform::kRouteNoticeIpv6Unprotected; };
    routes_.setInputs(std::move(inputs));
    connect(dialer_.get(), &platform::Dialer::statusChanged, this, &HelperService::statusChanged);
}

// Leaving (stopped, or the bus gone) ends what the service changed, as a client's exit would.
HelperService::~HelperService() {
    restoreAll();
}

bool HelperService::claim(const QString& client) {
    if (client.isEmpty()) return false;
    if (owner_.isEmpty()) owner_ = client;
    return owner_ == client;
}

void HelperService::release(const QString& client) {
    if (!ownedBy(client)) return;
    restoreAll();
    owner_.clear();
}

QString HelperService::tunnelAddress() {
    return handle_ ? dialer_->clientAddress(handle_) : QString();
}

quint32 HelperService::writeEntry(const QString& entryName,
                                  const platform::EntryProperties& entry) {
    return dialer_->writeEntry(entryName, entry);
}

quint32 HelperService::writeDialCredentials(const QString& entryName,
                                            const platform::DialCredentials& credentials) {
    return dialer_->writeDialCredentials(entryName, credentials);
}

quint32 HelperService::checkDialCredentials(const QString& entryName) {
    return dialer_->checkDialCredentials(entryName);
}

quint32 HelperService::validateEntryName(const QString& entryName) {
    return dialer_->validateEntryName(entryName);
}

quint32 HelperService::dial(const QString& entryName, quint32* handle) {
    const quint32 result = dialer_->dial(entryName, handle);
    if (result == platform::RasCode::kSuccess) handle_ = *handle;
    return result;
}

quint32 HelperService::hangUp(quint32 handle, int waitMs) {
    const quint32 result = dialer_->hangUp(handle, waitMs);
    if (handle == handle_) handle_ = 0;
    return result;
}

quint32 HelperService::deleteEntry(const QString& entryName) {
    return dialer_->deleteEntry(entryName);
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
    if (!dns_.getLocalDns()) return false;
    dns_.setState(DnsServersState::Local);
    return true;
}

void HelperService::chooseDnsServers(const QString& servers) {
    dns_.setChosenServers(servers);
}

quint32 HelperService::prepareRoutes(const RouteChoice& choice) {
    choice_ = choice;
    notices_ = 0;
    routes_.prepareRoutes(choice.serverAddress);
    return notices_;
}

quint32 HelperService::connectedRoutes() {
    notices_ = 0;
    routes_.connectedRoutes();
    return notices_;
}

quint32 HelperService::releaseRoutes() {
    notices_ = 0;
    routes_.releaseRoutes();
    return notices_;
}

quint32 HelperService::exitRoutes() {
    notices_ = 0;
    routes_.exitRoutes();
    return notices_;
}

void HelperService::restoreAll() {
    while (const std::optional<platform::ActiveConnection> active =
               dialer_->firstActiveConnection())
        if (dialer_->hangUp(active->handle, kHangUpWaitMs) != platform::RasCode::kSuccess) break;
    handle_ = 0;
    routes_.exitRoutes();
    choice_ = {};
}

}  // namespace vemo::helper
