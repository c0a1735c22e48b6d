#include "platform/control/session_bus.h"

#include <QDBusError>

namespace vemo::platform {

namespace {

QString busAddress(const QString& address) {
    return address.isEmpty() ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : address;
}

// Without an address there is nothing to connect to: QDBusConnection would fall back to
// autolaunching a bus of its own, which no other client would share.
QDBusConnection connectTo(const QString& address, const QString& name) {
    if (address.isEmpty()) return QDBusConnection(name);
    return QDBusConnection::connectToBus(address, name);
}

}  // namespace

SessionBus::SessionBus(const QString& address)
    : name_(QStringLiteral("vemoipclient-session-bus-%1").arg(quintptr(this))),
      bus_(connectTo(busAddress(address), name_)),
      addressKnown_(!busAddress(address).isEmpty()) {}

SessionBus::~SessionBus() {
    bus_ = QDBusConnection(QStringLiteral("closed"));
    QDBusConnection::disconnectFromBus(name_);
}

QString SessionBus::error() const {
    if (bus_.isConnected()) return {};
    if (!addressKnown_)
        return QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
    return QStringLiteral("no session bus: %1").arg(bus_.lastError().message());
}

}  // namespace vemo::platform
