#pragma once
// The account checks the main window's timers run: the status report of a connection with issued
// credentials (the service's limit on computers online), the account's validity check with its
// expiry reminders, and the reminders of a newer client version after a login.
//
// The report and the validity check block the UI thread for their exchange the way every account
// exchange does (the window keeps painting and serving timers meanwhile). A reply that arrives
// after the connection it was about has ended, or after another one began, changes nothing.

#include <QObject>
#include <functional>

class QLabel;
class QWidget;

namespace vemo {

namespace platform {
class Dialer;
class Timer;
}  // namespace platform

struct AccountCheckControls {
    QWidget* window = nullptr;  // parent of the message boxes
    QLabel* statusLabel = nullptr;
    platform::Timer* versionCheckTimer = nullptr;
};

struct AccountSession;
struct ClientContext;
struct ConnectionState;

class AccountChecks : public QObject {
    Q_OBJECT
  public:
    // disconnect: the user's disconnect operation, run when the service ends the connection.
    // connection: the engine's connection, which the checks report on and end.
    AccountChecks(const ClientContext& context, AccountSession& session,
                  const ConnectionState& connection, platform::Dialer& dialer,
                  std::function<void()> disconnect, AccountCheckControls controls,
                  QObject* parent = nullptr);

    // The status report (every 218 s while enabled).
    void reportStatus();
    // The validity check (every 15 min while enabled).
    void checkValidity();
    // The update reminder (every 15 s after a login that found a newer version).
    void remindUpdate();

  private:
    // Identifies the connection a check began on; a reply is acted on only while it is current.
    struct ConnectionMark {
        quint64 handle = 0;
        QString connectionId;
        bool operator==(const ConnectionMark&) const = default;
    };
    ConnectionMark currentConnection() const;
    bool stillCurrent(const ConnectionMark& mark) const;

    void endConnection(const QString& message);
    void remindExpiry(const QString& reply);
    void balloon(const QString& title, const QString& text);

    const ClientContext& context_;
    AccountSession& session_;
    const ConnectionState& connection_;
    platform::Dialer& dialer_;
    std::function<void()> disconnect_;
    AccountCheckControls controls_;
    bool reporting_ = false;
    bool checking_ = false;
};

}  // namespace vemo
