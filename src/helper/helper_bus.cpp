#include "helper/helper_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>

#include "helper/helper_requests.h"
#include "helper/helper_service.h"
#include "helper/polkit_check.h"
#include "platform/dialer/outside_input.h"
#include "platform/helperbus/entry_options.h"

namespace vemo::helper {

namespace {

// A hang-up never waits longer than pppd's own exit work needs.
constexpr int kLongestHangUpWaitMs = 15000;

}  // namespace

HelperBus::HelperBus(HelperService& service, PolkitCheck& polkit, QDBusConnection bus,
                     QObject* parent)
    : QObject(parent),
      service_(service),
      polkit_(polkit),
      bus_(std::move(bus)),
      watcher_(new QDBusServiceWatcher(this)) {
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &HelperBus::clientLeft);
    connect(&service_, &HelperService::statusChanged, this, &HelperBus::forwardStatus);
}

HelperBus::~HelperBus() = default;

bool HelperBus::publish(QString* error) {
    if (!bus_.registerObject(platform::kHelperPath, this,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        *error = QStringLiteral("cannot register %1: %2")
                     .arg(platform::kHelperPath, bus_.lastError().message());
        return false;
    }
    if (!bus_.registerService(platform::kHelperService)) {
        *error = QStringLiteral("cannot own %1: %2")
                     .arg(platform::kHelperService, bus_.lastError().message());
        return false;
    }
    return true;
}

// A caller that cannot be served while another client owns the helper is refused before polkit
// is asked, so it never gets a password prompt for nothing. The user is asked at most once per
// client connection, on its first call: the owner's later calls (status polls among them) are
// checked without asking, so none waits on a person, and "would be authorised once
// authenticated" stands for the authentication this connection already gave.
bool HelperBus::admit() {
    const QString sender = message().service();
    const QString owner = service_.owner();
    if (!owner.isEmpty() && owner != sender) {
        sendErrorReply(platform::kHelperErrorBusy,
                       QStringLiteral("another client is using the helper"));
        return false;
    }
    const bool owns = owner == sender;
    const PolkitCheck::Answer answer = polkit_.check(sender, kConnectAction, !owns);
    const bool authorized = answer == PolkitCheck::Answer::Authorized ||
                            (owns && answer == PolkitCheck::Answer::NeedsAuthentication);
    if (!authorized) {
        sendErrorReply(platform::kHelperErrorNotAuthorized,
                       QStringLiteral("%1 is not authorised for %2").arg(sender, kConnectAction));
        return false;
    }
    if (!owns && !claimFor(sender)) {
        sendErrorReply(
            platform::kHelperErrorBusy,
            QStringLiteral("%1 has left the bus or another client took the helper").arg(sender));
        return false;
    }
    return true;
}

// The bus tells a client's leaving only to a watch that exists by then: a client that left
// while polkit was asked about it would never be seen to go and would hold the helper for good.
// So its name is watched before it is recorded as the owner, and the bus is asked whether the
// name still has an owner once the watch is in place (unique names are never given again).
bool HelperBus::claimFor(const QString& sender) {
    watcher_->addWatchedService(sender);
    if (!service_.claim(sender)) {
        watcher_->removeWatchedService(sender);
        return false;
    }
    const QDBusConnectionInterface* daemon = bus_.interface();
    const QDBusReply<bool> present =
        daemon ? daemon->isServiceRegistered(sender) : QDBusReply<bool>();
    // No answer is taken as gone: an owner that cannot be seen to leave must not be kept.
    if (present.isValid() && present.value()) return true;
    clientLeft(sender);
    return false;
}

bool HelperBus::refuse(const QString& what) {
    sendErrorReply(platform::kHelperErrorInvalidArgument, what);
    return false;
}

void HelperBus::clientLeft(const QString& busName) {
    service_.release(busName);
    if (service_.owner().isEmpty()) watcher_->setWatchedServices({});
}

// A dial's status (its entry, interface and pppd's exit status) is the owner's business alone:
// it is sent to the owner's bus name, never broadcast to every client on the bus.
void HelperBus::forwardStatus(const platform::ConnectionStatus& status) {
    const QString owner = service_.owner();
    if (owner.isEmpty()) return;
    QDBusMessage changed = QDBusMessage::createTargetedSignal(
        owner, platform::kHelperPath, platform::kHelperInterface, QStringLiteral("StatusChanged"));
    changed << status.handle << status.entryName << status.state << status.interfaceName
            << status.pppdExitStatus;
    bus_.send(changed);
}

uint HelperBus::WriteEntry(const QString& entryName, const QVariantMap& options) {
    if (!admit()) return 0;
    if (!platform::isEntryName(entryName)) return refuse(QStringLiteral("entry name refused"));
    QString refusal;
    const std::optional<platform::EntryProperties> entry =
        platform::entryFromOptions(options, &refusal);
    if (!entry) return refuse(refusal);
    return service_.writeEntry(entryName, *entry);
}

uint HelperBus::WriteDialCredentials(const QString& entryName, const QString& userName,
                                     const QString& password) {
    if (!admit()) return 0;
    if (!platform::isEntryName(entryName)) return refuse(QStringLiteral("entry name refused"));
    if (!isCredential(userName) || !isCredential(password))
        return refuse(QStringLiteral("credentials refused"));
    return service_.writeDialCredentials(entryName, {userName, password});
}

uint HelperBus::CheckDialCredentials(const QString& entryName) {
    if (!admit()) return 0;
    if (!platform::isEntryName(entryName)) return refuse(QStringLiteral("entry name refused"));
    return service_.checkDialCredentials(entryName);
}

uint HelperBus::ValidateEntryName(const QString& entryName) {
    if (!admit()) return 0;
    // An unusable name is the answer here, not a refusal: the dialer says 123 for it.
    return service_.validateEntryName(entryName);
}

uint HelperBus::Dial(const QString& entryName, uint& handle) {
    handle = 0;
    if (!admit()) return 0;
    if (!platform::isEntryName(entryName)) return refuse(QStringLiteral("entry name refused"));
    quint32 dialed = 0;
    const quint32 result = service_.dial(entryName, &dialed);
    handle = dialed;
    return result;
}

uint HelperBus::HangUp(uint handle, int waitMs) {
    if (!admit()) return 0;
    if (waitMs < 0 || waitMs > kLongestHangUpWaitMs) return refuse(QStringLiteral("wait refused"));
    return service_.hangUp(handle, waitMs);
}

uint HelperBus::DeleteEntry(const QString& entryName) {
    if (!admit()) return 0;
    if (!platform::isEntryName(entryName)) return refuse(QStringLiteral("entry name refused"));
    return service_.deleteEntry(entryName);
}

uint HelperBus::Status(uint handle, QString& interfaceName, int& pppdExitStatus) {
    pppdExitStatus = -1;
    if (!admit()) return platform::RasCode::kDisconnected;
    const platform::ConnectionStatus status = service_.status(handle);
    interfaceName = status.interfaceName;
    pppdExitStatus = status.pppdExitStatus;
    return status.state;
}

qulonglong HelperBus::ByteCounts(uint handle, qulonglong& received) {
    received = 0;
    if (!admit()) return 0;
    const platform::ByteCounts counts = service_.byteCounts(handle);
    received = counts.received;
    return counts.sent;
}

void HelperBus::ResetByteCounts() {
    if (admit()) service_.resetByteCounts();
}

uint HelperBus::FirstActiveConnection(QString& entryName) {
    if (!admit()) return 0;
    const std::optional<platform::ActiveConnection> active = service_.firstActiveConnection();
    if (!active) return 0;
    entryName = active->entryName;
    return active->handle;
}

QString HelperBus::ClientAddress(uint handle) {
    if (!admit()) return {};
    return service_.clientAddress(handle);
}

bool HelperBus::ReadLocalDns() {
    if (!admit()) return false;
    return service_.readLocalDns();
}

void HelperBus::ChooseDnsServers(const QString& servers) {
    if (!admit()) return;
    if (!isDnsServerList(servers)) {
        refuse(QStringLiteral("DNS servers refused"));
        return;
    }
    service_.chooseDnsServers(servers);
}

uint HelperBus::PrepareRoutes(const QString& serverAddress, const QString& relayAddress,
                              int modeIndex, bool cutOffLocalNetwork) {
    if (!admit()) return 0;
    if (!isServerAddress(serverAddress)) return refuse(QStringLiteral("server address refused"));
    if (!relayAddress.isEmpty() && !isServerAddress(relayAddress))
        return refuse(QStringLiteral("relay address refused"));
    if (modeIndex < 0) return refuse(QStringLiteral("route mode refused"));
    return service_.prepareRoutes({serverAddress, relayAddress, modeIndex, cutOffLocalNetwork});
}

uint HelperBus::ConnectedRoutes() {
    return admit() ? service_.connectedRoutes() : 0;
}

uint HelperBus::ReleaseRoutes() {
    return admit() ? service_.releaseRoutes() : 0;
}

uint HelperBus::ExitRoutes() {
    return admit() ? service_.exitRoutes() : 0;
}

void HelperBus::Release() {
    if (!admit()) return;
    clientLeft(message().service());
}

}  // namespace vemo::helper
