#pragma once
// The window's side of the privileged helper: one connection to the bus the helper is on, and
// the calls to it. A call the helper does not answer (not installed, not running, refused)
// comes back as an error message, and failureOf() says which of those it was; reachable() says
// whether the helper can be asked at all.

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

    // What kept a call from its answer.
    enum class Failure {
        None,           // the helper answered
        NotAuthorized,  // the system's policy refused the caller (polkit, or the bus's own)
        Unreachable,    // nothing answers as the helper: not installed, not running, no bus
        Other,          // another error of the helper's (busy, an argument refused)
    };
    static Failure failureOf(const QDBusMessage& reply);

  private:
    QString connectionName_;
    QDBusConnection bus_;
    mutable QString lastError_;
};

}  // namespace vemo::platform
