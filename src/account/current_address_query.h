#pragma once
// The current-address query after a connection comes up: a while after the link is up (9 s
// for issued credentials, 1 s for the account's own) the address service tells the public
// address the user now has, and the window's local address label shows it.
//
// The exchange runs on a worker thread, one query at a time; the label is changed on the UI
// thread, and only while the connection the query began on is still up. A start during a query
// is run once that one has ended.

#include <QObject>
#include <QString>

class QLabel;
class QThread;

namespace vemo {

namespace platform {
class Timer;
}

struct AccountSession;
struct ClientContext;
struct ConnectionState;
struct IpshowResult;

class CurrentAddressQuery : public QObject {
    Q_OBJECT
  public:
    // Asks session's address service about session's user while connection is up.
    CurrentAddressQuery(const ClientContext& context, const AccountSession& session,
                        const ConnectionState& connection, QLabel* localAddressLabel,
                        QObject* parent = nullptr);
    // Waits for a query in flight (its exchange ends within its read timeout).
    ~CurrentAddressQuery() override;

    void start();

    // The address of the last answer, "" when unknown.
    QString currentAddress() const { return currentAddress_; }
    // The secstr the last query sent.
    QString lastSecstr() const { return secstr_; }
    bool running() const;

  private:
    struct Mark {
        quint64 handle = 0;
        QString connectionId;
    };
    // Starts the delay for the connection of mark.
    void begin(const Mark& mark);
    void query();
    void show(const IpshowResult& result, const Mark& mark);

    const ClientContext& context_;
    const AccountSession& session_;
    const ConnectionState& connection_;
    QLabel* label_;
    platform::Timer* delay_;
    QThread* worker_ = nullptr;
    bool startAgain_ = false;
    // The connection the delayed query is about, and the one of a start made during a query:
    // taken when the start is made, so an answer is never shown for a later tunnel.
    Mark mark_;
    Mark pendingMark_;
    QString currentAddress_;
    QString secstr_;
};

}  // namespace vemo
