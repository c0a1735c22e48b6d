#include "platform/helperbus/helper_client.h"

#include <QDBusConnectionInterface>
#include <QStringList>

#include "helper_methods.h"
#include "platform/helperbus/helper_names.h"

namespace vemo::platform {

namespace {

// A dial's start and a hang-up can take pppd's own exit work; polkit may ask for a password.
constexpr int kCallTimeoutMs = 120000;

QDBusConnection connectTo(const QString& address, const QString& name) {
    if (address == QLatin1String("system")) return QDBusConnection::systemBus();
    if (address == QLatin1String("session")) return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(address, name);
}

// The bus's own errors for a call that reached no helper: no owner of the name and none it can
// start, a start that failed, no reply before the helper went away or the wait ended, no bus.
bool isUnreachableError(const QString& name) {
    static const QStringList names = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.NoNetwork"),
    };
    return names.contains(name) ||
           name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

}  // namespace

HelperClient::Failure HelperClient::failureOf(const QDBusMessage& reply) {
    switch (reply.type()) {
        case QDBusMessage::ReplyMessage:
            return Failure::None;
        case QDBusMessage::ErrorMessage:
            break;
        default:
            // Not even an error came back: the call never reached a bus.
            return Failure::Unreachable;
    }
    const QString name = reply.errorName();
    // The helper's own refusal after polkit's answer, or the bus's policy refusing the call
    // before it reaches the helper.
    if (name == kHelperErrorNotAuthorized ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return Failure::NotAuthorized;
    return isUnreachableError(name) ? Failure::Unreachable : Failure::Other;
}

HelperClient::HelperClient(const QString& address)
    : connectionName_(QStringLiteral("vemoipclient-helper-client-%1").arg(quintptr(this))),
      bus_(connectTo(address, connectionName_)),
      proxy_(std::make_unique<HelperProxy>(kHelperService, kHelperPath, bus_)) {
    proxy_->setTimeout(kCallTimeoutMs);
}

HelperClient::~HelperClient() {
    proxy_.reset();
    bus_ = QDBusConnection(QStringLiteral("closed"));
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool HelperClient::reachable() const {
    if (!bus_.isConnected()) return false;
    QDBusConnectionInterface* bus = bus_.interface();
    if (!bus) return false;
    if (bus->isServiceRegistered(kHelperService).value()) return true;
    return bus->activatableServiceNames().value().contains(kHelperService);
}

// The generated proxy cannot mark a call as allowing interactive authorisation, so the claim is
// the one message built here, named from the same contract.
HelperProxy& HelperClient::owned() {
    if (!claimed_) claim(kCallTimeoutMs);
    return *proxy_;
}

QDBusMessage HelperClient::claim(int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kHelperService, kHelperPath, kHelperInterface, QLatin1String(helpermethod::kClaim));
    call.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs);
    note(reply);
    claimed_ = reply.type() == QDBusMessage::ReplyMessage;
    return reply;
}

// A refusal or a busy helper means this client does not (or no longer) own it: a helper that
// was restarted meanwhile, say. The next call claims it again.
void HelperClient::note(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) {
        lastError_.clear();
        return;
    }
    lastError_ = reply.errorMessage();
    if (failureOf(reply) != Failure::None) claimed_ = false;
}

}  // namespace vemo::platform
