#pragma once
// The window's side of the privileged helper: one connection to the bus the helper is on, and
// the calls to it. A call the helper does not answer (not installed, not running, refused)
// comes back as an error message; reachable() says whether the helper can be asked at all.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace vemo::platform {

class HelperClient {
  public:
    // address: "system" (the default), "session" or a D-Bus address.
    explicit HelperClient(const QString& address = QStringLiteral("system"));
    ~HelperClient();
    HelperClient(const HelperClient&) = delete;
    HelperClient& operator=(const HelperClient&) = delete;

    // The helper runs or can be started by the bus.
    bool reachable() const;
    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) const;
    QDBusConnection& bus() { return bus_; }
    // The text of the last failed call ("" when the last call was answered).
    QString lastError() const { return lastError_; }

  private:
    QString connectionName_;
    QDBusConnection bus_;
    mutable QString lastError_;
};

}  // namespace vemo::platform
