#pragma once
// Suspend and resume for the connection engine. While a dial or a link exists the engine holds
// logind's delay lock, so a sleep waits for it. When the machine is about to sleep, the line is
// hung up as by the user's disconnect (routes and DNS put back, the cut-off left in place) and
// the lock let go; once the machine is back, with redial on, the line that was up is dialed
// again as soon as the network has a default gateway again. A laptop's Wi-Fi comes back seconds
// after the resume: the redial waits for the network watch's word that the gateway is back, and
// one that fails is tried again at its next word, for a while after the resume; the user's own
// dial or disconnect meanwhile ends that.

#include <QPointer>

namespace vemo {

namespace platform {
class SleepWatch;
class Timer;
}  // namespace platform

struct ConnectionContext;
class ConnectProcedure;
class DisconnectProcedure;
class GatewayWatch;

// How long after a resume the redial waits for the network, and tries again.
inline constexpr int kResumeRedialWindowMs = 120000;

class SleepHandling {
  public:
    SleepHandling(ConnectionContext& context, ConnectProcedure& connect,
                  DisconnectProcedure& disconnect);

    // The watch whose lock is taken and let go (nullptr: none). The engine routes the watch's
    // signals to sleepComing() and resumed().
    void useWatch(platform::SleepWatch* watch);
    // The network a redial after resume waits for (nullptr: none, the redial is tried at once
    // and only once), and the timer whose timeout ends the wait (interval set here; the engine
    // routes it to giveUp()). The engine routes the gateway's mayBeBack() to redialAfterSleep().
    void waitForGateway(GatewayWatch* gateway, platform::Timer* window);

    // Holds the lock while the engine has a dial or a link, lets it go otherwise. The engine
    // runs it after each dial started and each hang-up; a dial that is not the redial's own
    // ends a redial that is due.
    void followDial();
    // The dialer reported on the dial: a link up ends a redial that is due.
    void followLink();

    // PrepareForSleep(true): hang-up of a line that is dialing or up, then the lock goes.
    void sleepComing();
    // PrepareForSleep(false): the redial of the line that was up, when redial is on, is due;
    // it is tried at once through redialAfterSleep().
    void resumed();

    // A redial after sleep is due and not yet connected.
    bool redialPending() const { return redialPending_; }
    // Dials the line that was up before sleep again when a redial is due, no dial is under way
    // and the network has its gateway back; nothing otherwise. A redial that fails leaves the
    // redial due until the wait is over; when the network changed while it was under way, it
    // is tried again at once (the change was its chance).
    void redialAfterSleep();
    // The user dialed or hung up: no redial is due any more.
    void cancelRedial();
    // The wait after the resume is over: no redial is due any more.
    void giveUp();

  private:
    bool lineActive() const;
    bool gatewayBack() const;
    // Ends a redial that is due once a link is up, or another dial than its own was started.
    void endRedialWhenOvertaken();

    ConnectionContext& context_;
    ConnectProcedure& connect_;
    DisconnectProcedure& disconnect_;
    QPointer<platform::SleepWatch> watch_;
    GatewayWatch* gateway_ = nullptr;
    platform::Timer* window_ = nullptr;
    bool handingOver_ = false;  // inside sleepComing(): the lock goes only at its end
    bool lineUpBeforeSleep_ = false;
    bool redialPending_ = false;
    bool redialing_ = false;            // inside the redial's own connect
    quint64 redialHandle_ = 0;          // the redial's dial, 0 before one started
    bool changedWhileDialing_ = false;  // the network changed while the redial was under way
};

}  // namespace vemo
