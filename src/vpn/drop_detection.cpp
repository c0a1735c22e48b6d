/*
 * Each timer tick asks the dialer for the state of the current handle; a link that is not
 * connected is reported, torn down and, if the preferences allow it, dialed again, in that order.
 * The steps share the context's connection, whose redial count decides when the ticking ends.
 */
#include "vpn/drop_detection.h"

#include <exception>

#include "account/account_session.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "net/route_steps.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dialer.h"
#include "platform/prompts/prompts.h"
#include "vpn/connect_procedure.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/disconnect_procedure.h"
#include "vpn/timer_interval.h"

namespace vemo {

namespace {

constexpr int kBalloonMs = 10000;

}  // namespace

DropDetection::DropDetection(ConnectionContext& context, ConnectProcedure& connect,
                             DisconnectProcedure& disconnect)
    : context_(context), connect_(connect), disconnect_(disconnect) {}

void DropDetection::autoDialStatus() {
    try {
        const quint32 handle = static_cast<quint32>(context_.connection->handle);
        if (context_.dialer->currentStatus(handle).state == platform::RasCode::kConnected) return;
        reportDrop();
        if (context_.preferencesOrDefaults().redialOn) redial();
        // Tested after the redial, so the drop that reaches the limit is still dialed: a count of
        // 199 becomes 200 and the timer stops.
        if (context_.connection->redials >= kRedialLimit)
            setTimers({context_.timers.dropCheck}, false);
    } catch (const std::exception&) {
        // The detection tries again at its next tick.
    }
}

void DropDetection::reportDrop() {
    const ConnectionTimers& t = context_.timers;
    context_.connection->connected = false;
    showRedStatus(context_,
                  context_.ui().text(QStringLiteral("Disconnected"), QStringLiteral("已断开连接")));
    if (context_.env().prompts)
        context_.env().prompts->balloon(
            context_.ui().text(QStringLiteral("Status Info"), QStringLiteral("断开提示")),
            context_.ui().text(QStringLiteral("vpn is disconnected"),
                               QStringLiteral("已经断开连接")),
            platform::PromptIcon::Information, kBalloonMs);
    resetAfterFailure(context_, true);
    // Not disconnect(), which would also stop the line-change timer.
    disconnect_.hangUpVpn();
    // The drop check is not in this list, so it goes on ticking and can watch the redialed link.
    setTimers({t.traffic, t.statusCheck, t.dateCheck, t.dialDeadline}, false);
    context_.account->expiryReminders = 0;
    context_.routes->releaseRoutes();
}

void DropDetection::redial() {
    try {
        connect_.redial();
        // Reached only when the connect returns; one that throws does not use up the limit.
        ++context_.connection->redials;
    } catch (const std::exception&) {
    }
    // Also runs after a redial that threw. Without a stored interval the timer keeps the one it
    // has.
    const auto interval = context_.preferencesOrDefaults().redialInterval;
    if (interval && context_.timers.dropCheck)
        context_.timers.dropCheck->setInterval(timerIntervalMs(interval->count()));
}

}  // namespace vemo
