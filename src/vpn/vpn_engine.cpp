#include "vpn/vpn_engine.h"

#include "core/connection_state.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dialer.h"
#include "platform/sleep/sleep_watch.h"

namespace vemo {

VpnEngine::VpnEngine(ConnectionContext context, platform::GlobalHotkey* hotkey, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      disconnect_(context_),
      connect_(context_, disconnect_),
      lineChange_(context_, connect_, disconnect_),
      monitor_(context_, disconnect_, [this] { lineChange_.autoChangeLine(); }),
      dropDetection_(context_, connect_, disconnect_),
      hotkey_(hotkey, [this] { lineChange_.oneChangeLine(); }),
      sleep_(context_, connect_, disconnect_) {
    context_.commands.dialChanged = [this] { sleep_.followDial(); };
}

VpnEngine::~VpnEngine() {
    watchSleep(nullptr);
}

void VpnEngine::watchSleep(platform::SleepWatch* watch) {
    for (const QMetaObject::Connection& handler : sleepHandlers_) QObject::disconnect(handler);
    sleepHandlers_.clear();
    sleep_.useWatch(watch);
    if (!watch) return;
    // Direct: the hang-up is done before the watch lets logind go on.
    sleepHandlers_.push_back(QObject::connect(
        watch, &platform::SleepWatch::sleepComing, this, [this] { sleep_.sleepComing(); },
        Qt::DirectConnection));
    sleepHandlers_.push_back(QObject::connect(watch, &platform::SleepWatch::resumed, this,
                                              [this] { sleep_.resumed(); }));
}

void VpnEngine::start() {
    if (!timerHandlers_.empty()) return;
    const ConnectionControls& c = context_.controls;
    const auto attach = [this](platform::Timer* timer, auto handler) {
        if (timer)
            timerHandlers_.push_back(
                QObject::connect(timer, &platform::Timer::timeout, this, handler));
    };
    attach(c.dialStatusTimer, [this] { monitor_.pollDialStatus(); });
    attach(c.dialDeadlineTimer, [this] { monitor_.checkDeadline(); });
    attach(c.connectedNoticeTimer, [this] { monitor_.showConnectedNotice(); });
    attach(c.trafficTimer, [this] { monitor_.showTraffic(); });
    attach(c.dropCheckTimer, [this] { dropDetection_.autoDialStatus(); });
    attach(c.lineChangeTimer, [this] { lineChange_.autoChangeLine(); });
    attach(c.lineChangeThrottleTimer, [this] { lineChange_.throttleElapsed(); });
    // Queued: the dialer reports from inside its own calls.
    if (context_.dialer)
        timerHandlers_.push_back(QObject::connect(
            context_.dialer, &platform::Dialer::statusChanged, this,
            [this](const platform::ConnectionStatus& status) { dialStatusChanged(status); },
            Qt::QueuedConnection));
    hotkey_.registerFromPreferences(context_.preferencesOrDefaults());
}

// The dialer's event decides at once what the status poll (while dialing) or the drop check
// (while connected) would decide at its next tick; both keep running as the fallback.
void VpnEngine::dialStatusChanged(const platform::ConnectionStatus& status) {
    const ConnectionControls& c = context_.controls;
    if (status.handle == 0 || status.handle != static_cast<quint32>(context_.connection->handle))
        return;
    if (c.dialStatusTimer && c.dialStatusTimer->enabled()) {
        monitor_.pollDialStatus();
        return;
    }
    if (c.dropCheckTimer && c.dropCheckTimer->enabled() && context_.connection->connected)
        dropDetection_.autoDialStatus();
}

void VpnEngine::stop() {
    for (const QMetaObject::Connection& handler : timerHandlers_) QObject::disconnect(handler);
    timerHandlers_.clear();
    hotkey_.release();
}

}  // namespace vemo
