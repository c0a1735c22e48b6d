#pragma once
// Suspend as logind announces it: PrepareForSleep(true) before the machine sleeps and
// PrepareForSleep(false) once it is back. A "delay" inhibitor lock makes logind wait (at most
// its InhibitDelayMaxSec) until the lock is let go, so a link can be hung up cleanly first.
// logind grants delay locks to every user, so this works for the window run by a user as well
// as by root. Without logind on the bus the watch does nothing and says so once in the log.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace vemo::platform {

inline constexpr char kLogindService[] = "org.freedesktop.login1";
inline constexpr char kLogindPath[] = "/org/freedesktop/login1";
inline constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";

class SleepWatch : public QObject {
    Q_OBJECT
  public:
    // busAddress: the bus logind is on; empty for the system bus.
    explicit SleepWatch(const QString& busAddress = QString(), QObject* parent = nullptr);
    ~SleepWatch() override;
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

    // logind was found and its sleep signal is followed.
    bool watching() const { return watching_; }
    // Why the watch does nothing (empty while watching).
    QString problem() const { return problem_; }

    // Takes logind's delay lock unless one is held; false (with lastError) when there is no
    // logind or it refuses. Cheap to call again while held.
    bool holdSleep();
    // Lets logind go on with a sleep it waits for; nothing when no lock is held.
    void releaseSleep();
    bool holdingSleep() const { return lockFd_ >= 0; }
    QString lastError() const { return lastError_; }

  signals:
    // The machine is about to sleep. The lock, when held, is let go after every handler has
    // returned (a handler may let it go sooner).
    void sleepComing();
    // The machine is back from sleep.
    void resumed();

  private slots:
    void prepareForSleep(bool start);

  private:
    QString connectionName_;
    QDBusConnection bus_;
    bool watching_ = false;
    QString problem_;
    QString lastError_;
    int lockFd_ = -1;
};

}  // namespace vemo::platform
