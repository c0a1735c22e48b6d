#pragma once
// Notices when the client's firewall table vanishes: another program flushed the ruleset
// (`nft flush ruleset`, a firewall service reloading its rules) or deleted the table. It listens
// to nftables' change notifications in the network namespace of the thread that starts it, and
// after each burst of them (all that is queued by the time the event loop comes back) asks the
// firewall once whether the table is still there. Nothing is polled.

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace vemo::platform {

class Firewall;

class FirewallWatch : public QObject {
    Q_OBJECT
  public:
    // The firewall is not owned and must outlive the watch (or its stop()).
    explicit FirewallWatch(Firewall& firewall, QObject* parent = nullptr);
    ~FirewallWatch() override;

    // Subscribes to the notifications and expects the table to be in place (as expectTable()):
    // call it once the policy is applied. False (error() says why) when the subscription could
    // not be made, e.g. without CAP_NET_ADMIN. Starting a watch that runs starts it anew.
    bool start();
    // The table has been put in place (again): a loss is told from now on. After tableGone()
    // the watch says nothing more until this is called, so a table that is lost again before
    // any check saw it back is still told. It checks once on the next event-loop turn, so a
    // loss since the table was applied is told too.
    void expectTable();
    // Unsubscribes; no signal comes after it. Call it before removing the table on purpose.
    void stop();
    bool running() const { return fd_ >= 0; }
    QString error() const { return error_; }

  signals:
    // The table was expected and is not there: once, until expectTable().
    void tableGone();

  private:
    void readPending();
    void queueCheck();
    void check();

    Firewall& firewall_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool expected_ = false;
    bool checkQueued_ = false;
    QString error_;
};

}  // namespace vemo::platform
