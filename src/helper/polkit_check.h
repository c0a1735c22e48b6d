#pragma once
// Asks the polkit authority whether a caller on the bus may use the helper: CheckAuthorization
// of org.freedesktop.PolicyKit1.Authority for the caller's bus name and one action. The question
// is asked without waiting: the answer comes back through a callback on the helper's thread, so
// a silent authority or an authentication agent that never answers holds up only the caller
// that is being asked about.

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QDBusPendingCallWatcher;

namespace vemo::helper {

// The one action every call of the helper is checked against.
inline const QString kConnectAction = QStringLiteral("org.vemoipclient.connect");

class PolkitCheck : public QObject {
    Q_OBJECT
  public:
    explicit PolkitCheck(QDBusConnection bus, QObject* parent = nullptr);
    ~PolkitCheck() override;

    enum class Answer {
        Refused,  // also: no answer in time, an error, a password prompt dismissed
        Authorized,
        // Asked without the user: busName would be authorised once authenticated.
        NeedsAuthentication,
    };
    using Done = std::function<void(Answer)>;

    // An authority that has not answered by then has refused: it is stopped or its agent is
    // silent, and the caller must not wait for it any longer than a person typing a password.
    static constexpr int kAnswerLimitMs = 25000;

    // Asks about busName and action; done runs once, later, with the answer (never from inside
    // this call). With mayAskUser the authority may ask the user through an authentication
    // agent. Answers the check's id, for cancel().
    quint64 check(const QString& busName, const QString& action, bool mayAskUser, Done done);
    // The check is no longer wanted (its caller left): the authority is told to drop it, and its
    // done never runs.
    void cancel(quint64 id);

  private:
    void answered(quint64 id, QDBusPendingCallWatcher* watcher);
    void tellCancelled(quint64 id);

    QDBusConnection bus_;
    quint64 lastId_ = 0;
    QHash<quint64, Done> pending_;
};

}  // namespace vemo::helper
