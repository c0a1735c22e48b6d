#pragma once
// Asks the polkit authority whether a caller on the bus may use the helper: CheckAuthorization
// of org.freedesktop.PolicyKit1.Authority for the caller's bus name and one action.

#include <QDBusConnection>
#include <QString>

namespace vemo::helper {

// The one action every call of the helper is checked against.
inline const QString kConnectAction = QStringLiteral("org.vemoipclient.connect");

class PolkitCheck {
  public:
    explicit PolkitCheck(QDBusConnection bus) : bus_(std::move(bus)) {}
    virtual ~PolkitCheck() = default;

    // True only when the authority answers that busName is authorised for action; no answer,
    // an error or a challenge left unanswered is a refusal. The user may be asked (for an
    // administrator's password outside the active session); the call waits for that answer.
    virtual bool authorized(const QString& busName, const QString& action);

  private:
    QDBusConnection bus_;
};

}  // namespace vemo::helper
