#include "vpn/sleep_handling.h"

#include <exception>
#include <utility>

#include "core/connection_state.h"
#include "platform/clock/clock.h"
#include "platform/sleep/sleep_watch.h"
#include "vpn/connect_procedure.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/disconnect_procedure.h"
#include "vpn/gateway_watch.h"

namespace vemo {

SleepHandling::SleepHandling(ConnectionContext& context, ConnectProcedure& connect,
                             DisconnectProcedure& disconnect)
    : context_(context), connect_(connect), disconnect_(disconnect) {}

void SleepHandling::useWatch(platform::SleepWatch* watch) {
    if (watch_ && watch_ != watch) watch_->releaseSleep();
    watch_ = watch;
    followDial();
}

void SleepHandling::waitForGateway(GatewayWatch* gateway, platform::Timer* window) {
    gateway_ = gateway;
    if (window_ && window_ != window) window_->setEnabled(false);
    window_ = window;
    if (window_) window_->setInterval(kResumeRedialWindowMs);
}

bool SleepHandling::lineActive() const {
    return context_.connection &&
           (context_.connection->connected || context_.connection->handle != 0);
}

bool SleepHandling::gatewayBack() const {
    // The cut-off outlives the hang-up before the sleep: the default routes stay deleted.
    return !gateway_ || gateway_->gatewayBack(context_.preferencesOrDefaults().cutOffLocalNetwork);
}

void SleepHandling::endRedialWhenOvertaken() {
    const ConnectionState* connection = context_.connection;
    if (redialPending_ && !redialing_ && connection &&
        (connection->connected || (connection->handle != 0 && connection->handle != redialHandle_)))
        cancelRedial();
}

void SleepHandling::followLink() {
    endRedialWhenOvertaken();
}

void SleepHandling::followDial() {
    endRedialWhenOvertaken();
    // The redial ended without its link (hung up after a failure): the next try is at the
    // network's next change, or at once for one that came meanwhile. Not from here: the
    // failure's own steps are not done yet.
    if (redialPending_ && !redialing_ && redialHandle_ != 0 && context_.connection->handle == 0) {
        redialHandle_ = 0;
        if (std::exchange(changedWhileDialing_, false) && gateway_) gateway_->askAgain();
    }
    if (!watch_ || handingOver_) return;
    if (lineActive())
        // Without logind, or when it refuses, the link simply goes to sleep as before: the echo
        // and the drop check find it dead afterwards.
        watch_->holdSleep();
    else
        watch_->releaseSleep();
}

void SleepHandling::sleepComing() {
    cancelRedial();
    if (lineActive()) {
        lineUpBeforeSleep_ = true;
        handingOver_ = true;
        try {
            disconnect_.disconnect();
            // A dial in progress has no status poll left to decide on: it was hung up.
            const ConnectionTimers& t = context_.timers;
            setTimers({t.dialStatus, t.connectedNotice}, false);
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
    redialHandle_ = 0;
    // Without a network to wait for, the one try below is all there is.
    if (redialPending_ && gateway_ && window_) window_->setEnabled(true);
    redialAfterSleep();
    if (!gateway_ || !window_) redialPending_ = false;
}

void SleepHandling::redialAfterSleep() {
    if (!redialPending_) return;
    if (lineActive()) {
        changedWhileDialing_ = true;
        return;
    }
    if (!gatewayBack()) return;
    changedWhileDialing_ = false;
    redialing_ = true;
    try {
        connect_.redial();
    } catch (const std::exception&) {
        // As the drop detection's redial: a connect that throws leaves the window idle.
    }
    redialing_ = false;
    redialHandle_ = context_.connection->handle;
}

void SleepHandling::cancelRedial() {
    redialPending_ = false;
    redialHandle_ = 0;
    changedWhileDialing_ = false;
    if (window_) window_->setEnabled(false);
}

void SleepHandling::giveUp() {
    cancelRedial();
}

}  // namespace vemo
