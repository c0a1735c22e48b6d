/*
 * Follows a dial until its link is up or has failed, driven by timer ticks. The handlers ask the
 * dialer for the status of connection->handle and record the outcome in the shared context.
 * pollDialStatus ends in connectedStep or failureStep, while checkDeadline decides on whatever the
 * dialer reports when the time is over. Both failure paths hang up through DisconnectProcedure,
 * release the routes and may then start the automatic line change. showTraffic and
 * showConnectedNotice do nothing until the dialer reports the link as connected.
 */
#include "vpn/connection_monitor.h"

#include <exception>

#include "account/account_session.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "net/route_steps.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dialer.h"
#include "platform/prompts/prompts.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/connection_texts.h"
#include "vpn/connection_view.h"
#include "vpn/disconnect_procedure.h"
#include "vpn/line_change.h"

namespace vemo {

namespace {

// Compared for equality with the dialer's stateText and not shown to the user, so it must stay
// untranslated.
const QString kConnectedText = QStringLiteral("Connected/Online");
constexpr int kBalloonMs = 10000;

// Both ranges include their ends. A state outside them, such as a dial still in progress, is no
// failure and leaves the poll running.
bool isFailureCode(quint32 state) {
    using platform::RasCode;
    return (state >= RasCode::kFirstError && state <= RasCode::kLastError) ||
           (state >= RasCode::kFirstLinuxError && state <= RasCode::kLastLinuxError);
}

// Asked afresh at each call, so two calls within one handler can give different answers.
platform::ConnectionStatus currentStatus(const ConnectionContext& context) {
    return context.dialer->currentStatus(static_cast<quint32>(context.connection->handle));
}

// Shared by connectedStep and showConnectedNotice, so the later notice writes the same words
// again. The simulated-dial note goes to the status line only.
void showConnectedTexts(const ConnectionContext& context) {
    ConnectionView& view = *context.view;
    view.showText(ConnectionField::Status,
                  context.ui().text(QStringLiteral("Connected"), QStringLiteral("连接成功")) +
                      simulatedDialNote(context.language(), context.dialer->simulated()));
    view.showText(ConnectionField::Panel0,
                  context.ui().text(QStringLiteral("Connected"), QStringLiteral("服务器连接成功")));
}

}  // namespace

// The context and the disconnect procedure are kept as references and must outlive the monitor. An
// empty autoChangeLine is allowed; restartLineChange tests for it.
ConnectionMonitor::ConnectionMonitor(ConnectionContext& context, DisconnectProcedure& disconnect,
                                     std::function<void()> autoChangeLine)
    : context_(context), disconnect_(disconnect), autochangeline_(std::move(autoChangeLine)) {}

// Either sign is enough here, whereas checkDeadline and showTraffic look only at the state and
// showConnectedNotice only at the text.
bool ConnectionMonitor::linkUp() const {
    const platform::ConnectionStatus status = currentStatus(context_);
    return status.stateText == kConnectedText || status.state == platform::RasCode::kConnected;
}

void ConnectionMonitor::pollDialStatus() {
    if (linkUp()) {
        connectedStep(true);
        return;
    }
    context_.view->setHighlighted(ConnectionField::Status, true);
    // A second query after linkUp: if the link came up in between, the state is no failure code
    // and the next tick takes the connected path.
    const quint32 state = currentStatus(context_).state;
    if (!isFailureCode(state)) return;
    failureStep(state);
    restartLineChange();
}

// The connected flag is cleared and the view reset before the hang-up, and the routes are released
// only after it. The code serves just for the status text; the steps are the same for each
// failure.
void ConnectionMonitor::failureStep(quint32 code) {
    const ConnectionTimers& t = context_.timers;
    context_.view->showText(ConnectionField::Status, dialFailureText(context_.language(), code));
    context_.connection->connected = false;
    resetAfterFailure(context_, true);
    context_.dialer->resetByteCounts();
    disconnect_.hangUpVpn();
    // With dialStatus left on, the next tick could report the same failure again, and dialDeadline
    // could write its own text over this one.
    setTimers({t.traffic, t.statusCheck, t.dateCheck, t.dialDeadline, t.dialStatus}, false);
    context_.account->expiryReminders = 0;
    context_.routes->releaseRoutes();
    context_.view->showText(ConnectionField::LocalAddress, QString());
}

void ConnectionMonitor::connectedStep(bool fromStatusPoll) {
    const ConnectionTimers& t = context_.timers;
    // Taken only on the change from not connected, so a repeated call for the same link keeps the
    // first time.
    if (!context_.connection->connected) context_.connection->upSince = context_.env().clock->now();
    context_.connection->connected = true;
    context_.view->showLook(ConnectionLook::Connected);
    context_.view->setHighlighted(ConnectionField::Status, true);
    showConnectedTexts(context_);
    context_.routes->connectedRoutes();
    setTimers({t.traffic}, true);
    // A user's own credentials do not belong to the account session, so the status report is
    // switched off; dateCheck is left as it was.
    if (context_.connection->ownCredentials) {
        setTimers({t.statusCheck}, false);
    } else {
        setTimers({t.statusCheck, t.dateCheck}, true);
    }
    // checkDeadline deletes the entry, stops dialDeadline and clears the reminders itself once
    // this returns, so those steps are done here only for the poll.
    if (fromStatusPoll) context_.dialer->deleteEntry(context_.connection->entryName);
    setTimers({t.dropCheck}, true);
    if (fromStatusPoll) setTimers({t.dialDeadline, t.dialStatus}, false);
    startIpShow();
    if (fromStatusPoll) context_.account->expiryReminders = 0;
}

// Returns after the first start that does not throw. Three failures cost 0 + 5 + 10 = 15 seconds
// of waiting and then end silently, because the link works without the address query. Exceptions
// not derived from std::exception pass through.
void ConnectionMonitor::startIpShow() {
    if (!context_.commands.ipShowThread) return;
    // A start that fails is tried twice more, after waits that let the system settle.
    for (const quint32 waitMs : {0u, 5000u, 10000u}) {
        if (waitMs) context_.env().clock->wait(waitMs);
        try {
            context_.commands.ipShowThread();
            return;
        } catch (const std::exception&) {
        }
    }
}

void ConnectionMonitor::checkDeadline() {
    const ConnectionTimers& t = context_.timers;
    if (currentStatus(context_).state == platform::RasCode::kConnected) {
        connectedStep(false);
    } else {
        showRedStatus(context_, deadlineFailureText(context_.language()));
        context_.connection->connected = false;
        resetAfterFailure(context_, false);
        disconnect_.hangUpVpn();
        setTimers({t.traffic, t.statusCheck, t.dateCheck}, false);
        context_.routes->releaseRoutes();
        context_.view->showText(ConnectionField::LocalAddress, QString());
    }
    // Done for both outcomes: the phone-book entry is needed only for dialing.
    context_.dialer->deleteEntry(context_.connection->entryName);
    restartLineChange();
    setTimers({t.dialDeadline}, false);
    context_.account->expiryReminders = 0;
}

// Does nothing unless the preferences give a period and the timer exists and is already on, so a
// failed dial cannot start line changes the user has not switched on.
void ConnectionMonitor::restartLineChange() {
    platform::Timer* timer = context_.timers.lineChange;
    const std::optional<int> period = lineChangePeriodMs(context_.preferencesOrDefaults());
    if (!period || !timer || !timer->enabled()) return;
    // Off during the wait and the handler, so that the timer's own tick cannot start a second line
    // change meanwhile.
    timer->setEnabled(false);
    context_.env().clock->wait(1000);
    timer->setInterval(*period);
    if (autochangeline_) autochangeline_();
    timer->setEnabled(true);
}

// When the dialer no longer reports the link as connected, the last texts stay as they are. The
// time is counted from connection->since, a separate field from the upSince that connectedStep
// sets.
void ConnectionMonitor::showTraffic() {
    const quint32 handle = static_cast<quint32>(context_.connection->handle);
    if (context_.dialer->currentStatus(handle).state != platform::RasCode::kConnected) return;
    const platform::ByteCounts counts = context_.dialer->byteCounts(handle);
    const QString text =
        trafficText(context_.language(), counts.sent, counts.received,
                    context_.connection->since.msecsTo(context_.env().clock->now()));
    ConnectionView& view = *context_.view;
    view.showText(ConnectionField::Panel1, text);
    view.showText(ConnectionField::Traffic, text);
    for (const ConnectionField field :
         {ConnectionField::Traffic, ConnectionField::Status, ConnectionField::Line})
        view.setHighlighted(field, true);
}

void ConnectionMonitor::showConnectedNotice() {
    if (currentStatus(context_).stateText != kConnectedText) return;
    const QString notice = connectedNotice(context_.language(), context_.account->userName,
                                           context_.account->accountInfo);
    showConnectedTexts(context_);
    if (context_.preferencesOrDefaults().minimizeToTray) context_.view->minimizeToTray();
    const QString caption = context_.view->caption();
    context_.view->showTrayHint(caption);
    if (context_.env().prompts)
        context_.env().prompts->balloon(caption, notice, platform::PromptIcon::Information,
                                        kBalloonMs);
    // Switching off its own timer is what limits the notice to one; until the text matches, each
    // tick returns early and tries again.
    setTimers({context_.timers.connectedNotice}, false);
    if (context_.commands.stopBatchTest) context_.commands.stopBatchTest();
}

}  // namespace vemo
