#include "platform/helperbus/helper_client.h"

#include <QDBusConnectionInterface>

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

}  // namespace

HelperClient::HelperClient(const QString& address)
    : connectionName_(QStringLiteral("vemoipclient-helper-client-%1").arg(quintptr(this))),
      bus_(connectTo(address, connectionName_)) {}

HelperClient::~HelperClient() {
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

QDBusMessage HelperClient::call(const QString& method, const QVariantList& arguments) const {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kHelperService, kHelperPath, kHelperInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, kCallTimeoutMs);
    lastError_ = reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
    return reply;
}

}  // namespace vemo::platform
