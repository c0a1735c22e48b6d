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

    enum class Answer {
        Refused,  // also: no answer, an error, a password prompt dismissed
        Authorized,
        // Asked without the user: busName would be authorised once authenticated.
        NeedsAuthentication,
    };

    // What the authority answers for busName and action. With mayAskUser the user may be asked
    // (for an administrator's password outside the active session) and the call waits for that
    // answer; without it the authority answers at once.
    virtual Answer check(const QString& busName, const QString& action, bool mayAskUser);

  private:
    QDBusConnection bus_;
};

}  // namespace vemo::helper
