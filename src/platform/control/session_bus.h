#pragma once
// A connection of one's own to a session bus: the one DBUS_SESSION_BUS_ADDRESS names (never an
// autolaunched one: a client without a session bus of its environment has no peer on any), or
// the one at an address given. Closed when it goes.

#include <QDBusConnection>
#include <QString>

namespace vemo::platform {

class SessionBus {
  public:
    // address: a D-Bus address; "" for the session bus of the environment.
    explicit SessionBus(const QString& address);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool connected() const { return bus_.isConnected(); }
    QDBusConnection& bus() { return bus_; }
    // Why there is no connection ("" when there is one).
    QString error() const;

  private:
    QString name_;
    QDBusConnection bus_;
    bool addressKnown_ = false;
};

}  // namespace vemo::platform
