#include "vpn/vpn_engine.h"

#include "platform/clock/clock.h"

namespace vemo {

VpnEngine::VpnEngine(ConnectionContext context, platform::GlobalHotkey* hotkey, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      disconnect_(context_),
      connect_(context_, disconnect_),
      lineChange_(context_, connect_, disconnect_),
      monitor_(context_, disconnect_, [this] { lineChange_.autoChangeLine(); }),
      dropDetection_(context_, connect_, disconnect_),
      hotkey_(hotkey, [this] { lineChange_.oneChangeLine(); }) {}

VpnEngine::~VpnEngine() = default;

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
    hotkey_.registerFromPreferences(context_.preferencesOrDefaults());
}

void VpnEngine::stop() {
    for (const QMetaObject::Connection& handler : timerHandlers_) QObject::disconnect(handler);
    timerHandlers_.clear();
    hotkey_.release();
}

}  // namespace vemo
