/*
 * Maps the engine's steps to looks of the view and keeps the link's timers in line with them. The
 * idle and failed looks first stop traffic, statusCheck and dateCheck, then change the view; the
 * dialing look leaves the timers alone. Nothing is stored here: the view and timers come from the
 * context passed in.
 */
#include "vpn/connection_looks.h"

#include "platform/clock/clock.h"
#include "vpn/connection_context.h"
#include "vpn/connection_view.h"

namespace vemo {

namespace {

// Whatever ended the link, its traffic and the account server's checks stop with it.
void stopLinkTimers(const ConnectionContext& context) {
    const ConnectionTimers& t = context.timers;
    setTimers({t.traffic, t.statusCheck, t.dateCheck}, false);
}

}  // namespace

void showDialingLook(const ConnectionContext& context) {
    context.view->showLook(ConnectionLook::Dialing);
}

void showIdleLook(const ConnectionContext& context) {
    stopLinkTimers(context);
    context.view->showLook(ConnectionLook::Idle);
}

void resetAfterFailure(const ConnectionContext& context, bool encryptionBox) {
    stopLinkTimers(context);
    context.view->showLook(encryptionBox ? ConnectionLook::FailedWithEncryption
                                         : ConnectionLook::Failed);
}

void showRedStatus(const ConnectionContext& context, const QString& text) {
    context.view->setHighlighted(ConnectionField::Status, true);
    context.view->showText(ConnectionField::Status, text);
}

// Null entries are skipped, so a context whose timers were not made can still be switched.
void setTimers(std::initializer_list<platform::Timer*> timers, bool enabled) {
    for (platform::Timer* timer : timers)
        if (timer) timer->setEnabled(enabled);
}

}  // namespace vemo
