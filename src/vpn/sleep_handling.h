#pragma once
// Suspend and resume for the connection engine. While a dial or a link exists the engine holds
// logind's delay lock, so a sleep waits for it. When the machine is about to sleep, the line is
// hung up as by the user's disconnect (routes and DNS put back, the cut-off left in place) and
// the lock let go; once the machine is back, with redial on, the line that was up is dialed
// again.

#include <QPointer>

namespace vemo {

namespace platform {
class SleepWatch;
}  // namespace platform

struct ConnectionContext;
class ConnectProcedure;
class DisconnectProcedure;

class SleepHandling {
  public:
    SleepHandling(ConnectionContext& context, ConnectProcedure& connect,
                  DisconnectProcedure& disconnect);

    // The watch whose lock is taken and let go (nullptr: none). The engine routes the watch's
    // signals to sleepComing() and resumed().
    void useWatch(platform::SleepWatch* watch);

    // Holds the lock while the engine has a dial or a link, lets it go otherwise. The engine
    // runs it after each dial started and each hang-up.
    void followDial();

    // PrepareForSleep(true): hang-up of a line that is dialing or up, then the lock goes.
    void sleepComing();
    // PrepareForSleep(false): the redial of the line that was up, when redial is on, is due;
    // it is tried at once through redialAfterSleep().
    void resumed();

    // A redial after sleep is due and not yet tried.
    bool redialPending() const { return redialPending_; }
    // Dials the line that was up before sleep again, once; nothing when none is due or the user
    // has dialed meanwhile. The place a "default gateway is back" event belongs.
    void redialAfterSleep();

  private:
    bool lineActive() const;

    ConnectionContext& context_;
    ConnectProcedure& connect_;
    DisconnectProcedure& disconnect_;
    QPointer<platform::SleepWatch> watch_;
    bool handingOver_ = false;  // inside sleepComing(): the lock goes only at its end
    bool lineUpBeforeSleep_ = false;
    bool redialPending_ = false;
};

}  // namespace vemo
