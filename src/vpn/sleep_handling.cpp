#include "vpn/sleep_handling.h"

#include <exception>

#include "core/connection_state.h"
#include "platform/clock/clock.h"
#include "platform/sleep/sleep_watch.h"
#include "vpn/connect_procedure.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/disconnect_procedure.h"

namespace vemo {

SleepHandling::SleepHandling(ConnectionContext& context, ConnectProcedure& connect,
                             DisconnectProcedure& disconnect)
    : context_(context), connect_(connect), disconnect_(disconnect) {}

void SleepHandling::useWatch(platform::SleepWatch* watch) {
    if (watch_ && watch_ != watch) watch_->releaseSleep();
    watch_ = watch;
    followDial();
}

bool SleepHandling::lineActive() const {
    return context_.connection &&
           (context_.connection->connected || context_.connection->handle != 0);
}

void SleepHandling::followDial() {
    if (!watch_ || handingOver_) return;
    if (lineActive())
        // Without logind, or when it refuses, the link simply goes to sleep as before: the echo
        // and the drop check find it dead afterwards.
        watch_->holdSleep();
    else
        watch_->releaseSleep();
}

void SleepHandling::sleepComing() {
    redialPending_ = false;
    if (lineActive()) {
        lineUpBeforeSleep_ = true;
        handingOver_ = true;
        try {
            disconnect_.disconnect();
            // A dial in progress has no status poll left to decide on: it was hung up.
            const ConnectionControls& c = context_.controls;
            setTimers({c.dialStatusTimer, c.connectedNoticeTimer}, false);
        } catch (const std::exception&) {
            // Whatever is left, the machine sleeps: logind must not wait for us in vain.
        }
        handingOver_ = false;
    }
    if (watch_) watch_->releaseSleep();
}

void SleepHandling::resumed() {
    redialPending_ = lineUpBeforeSleep_ && context_.preferencesOrDefaults().redialOn;
    lineUpBeforeSleep_ = false;
    redialAfterSleep();
}

void SleepHandling::redialAfterSleep() {
    if (!redialPending_) return;
    redialPending_ = false;
    if (lineActive()) return;
    try {
        connect_.connect();
    } catch (const std::exception&) {
        // As the drop detection's redial: a connect that throws leaves the window idle.
    }
}

}  // namespace vemo
