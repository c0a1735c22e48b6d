#pragma once
// The connection engine as one piece: connect and disconnect with their twins, the monitor's
// timers, drop detection, the line changes and the hotkey, all on one context and shown in its
// view. start() puts the timers to work (once the view's connection components exist), stop()
// ends that.

#include <QObject>
#include <memory>

#include "vpn/connect_procedure.h"
#include "vpn/connection_context.h"
#include "vpn/connection_monitor.h"
#include "vpn/disconnect_procedure.h"
#include "vpn/drop_detection.h"
#include "vpn/gateway_watch.h"
#include "vpn/hotkey_registration.h"
#include "vpn/line_change.h"
#include "vpn/sleep_handling.h"

namespace vemo {

namespace platform {
class GlobalHotkey;
class NetWatch;
class SleepWatch;
class Timer;
struct ConnectionStatus;
}  // namespace platform

class VpnEngine : public QObject {
    Q_OBJECT
  public:
    // context.view is required; hotkey may be nullptr (no global keys). The engine makes the
    // context's timers.
    VpnEngine(ConnectionContext context, platform::GlobalHotkey* hotkey, QObject* parent = nullptr);
    ~VpnEngine() override;

    ConnectionContext& context() { return context_; }
    const ConnectionTimers& timers() const { return context_.timers; }
    DisconnectProcedure& disconnecter() { return disconnect_; }
    ConnectProcedure& connecter() { return connect_; }
    ConnectionMonitor& monitor() { return monitor_; }
    LineChange& lineChange() { return lineChange_; }
    DropDetection& dropDetection() { return dropDetection_; }
    HotkeyRegistration& hotkey() { return hotkey_; }
    SleepHandling& sleep() { return sleep_; }
    GatewayWatch& gateway() { return gateway_; }

    // Suspend and resume from watch (nullptr: none; the last one given is followed): a dial or
    // link holds its sleep lock, a sleep hangs up, a resume redials. The watch may go first.
    void watchSleep(platform::SleepWatch* watch);
    // The host's network from watch (nullptr: not followed): a redial after resume waits for
    // its default gateway. The watch is started here and kept.
    void watchNetwork(std::unique_ptr<platform::NetWatch> watch);

    // The user's own connect of choice and disconnect (the buttons, the tray, the line list,
    // the command line, the fastest line, an account check's disconnect): a redial after resume
    // that is still due is not made any more.
    void connectLine(const LineChoice& choice);
    // During a line change (its steps wait with the event loop running) the disconnect comes
    // once the change has dialed, so that the change cannot dial after it.
    void disconnectByUser();
    // The user's "next line" from outside the view (the command line, the session bus): the
    // automatic line change's steps, whatever the preferences say. One line change at a time:
    // a request during one is dropped, so a burst of them is one change.
    void nextLine();
    // The one-key change (the hotkey, the menu command), one line change at a time as well.
    void oneChangeLine();
    // A line change (timed, one-key or next) is running its steps.
    bool changingLine() const { return changingLine_; }

    // The timers run their handlers from now on; the stored hotkey is registered.
    void start();
    // The timers' handlers are detached and the hotkey released.
    void stop();

  private:
    void dialStatusChanged(const platform::ConnectionStatus& status);
    // Runs the line change unless one is running; a disconnect asked meanwhile follows it.
    void changeLine(const std::function<void()>& change);

    ConnectionContext context_;
    DisconnectProcedure disconnect_;
    ConnectProcedure connect_;
    LineChange lineChange_;
    ConnectionMonitor monitor_;
    DropDetection dropDetection_;
    HotkeyRegistration hotkey_;
    SleepHandling sleep_;
    GatewayWatch gateway_;
    platform::Timer* redialWindow_ = nullptr;  // the wait for the gateway after a resume
    bool changingLine_ = false;
    bool disconnectAfterChange_ = false;
    std::vector<QMetaObject::Connection> timerHandlers_;
    std::vector<QMetaObject::Connection> sleepHandlers_;
};

}  // namespace vemo
