#include "vpn/connection_monitor.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <exception>

#include "account/account_session.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "net/route_steps.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dialer.h"
#include "platform/prompts/prompts.h"
#include "platform/tray/tray.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/connection_texts.h"
#include "vpn/disconnect_procedure.h"
#include "vpn/line_change.h"

namespace vemo {

namespace {

const QString kConnectedText = QStringLiteral("Connected/Online");
constexpr int kBalloonMs = 10000;

bool isFailureCode(quint32 state) {
    using platform::RasCode;
    return (state >= RasCode::kFirstError && state <= RasCode::kLastError) ||
           (state >= RasCode::kFirstLinuxError && state <= RasCode::kLastLinuxError);
}

platform::ConnectionStatus currentStatus(const ConnectionContext& context) {
    return context.dialer->currentStatus(static_cast<quint32>(context.connection->handle));
}

void showConnectedTexts(const ConnectionContext& context) {
    const ConnectionControls& c = context.controls;
    if (c.statusLabel)
        c.statusLabel->setText(
            context.ui().text(QStringLiteral("Connected"), QStringLiteral("连接成功")) +
            simulatedDialNote(context.language(), context.dialer->simulated()));
    setStatusPanel(
        c, 0, context.ui().text(QStringLiteral("Connected"), QStringLiteral("服务器连接成功")));
}

}  // namespace

ConnectionMonitor::ConnectionMonitor(ConnectionContext& context, DisconnectProcedure& disconnect,
                                     std::function<void()> autoChangeLine)
    : context_(context), disconnect_(disconnect), autochangeline_(std::move(autoChangeLine)) {}

bool ConnectionMonitor::linkUp() const {
    const platform::ConnectionStatus status = currentStatus(context_);
    return status.stateText == kConnectedText || status.state == platform::RasCode::kConnected;
}

void ConnectionMonitor::pollDialStatus() {
    if (linkUp()) {
        connectedStep(true);
        return;
    }
    setRed(context_.controls.statusLabel, true);
    const quint32 state = currentStatus(context_).state;
    if (!isFailureCode(state)) return;
    failureStep(state);
    restartLineChange();
}

void ConnectionMonitor::failureStep(quint32 code) {
    const ConnectionControls& c = context_.controls;
    if (c.statusLabel) c.statusLabel->setText(dialFailureText(context_.language(), code));
    context_.connection->connected = false;
    resetAfterFailure(c, true);
    context_.dialer->resetByteCounts();
    disconnect_.hangUpVpn();
    setTimers({c.trafficTimer, c.statusCheckTimer, c.dateCheckTimer, c.dialDeadlineTimer,
               c.dialStatusTimer},
              false);
    context_.account->expiryReminders = 0;
    context_.routes->releaseRoutes();
    if (c.localAddressLabel) c.localAddressLabel->clear();
}

void ConnectionMonitor::connectedStep(bool fromStatusPoll) {
    const ConnectionControls& c = context_.controls;
    context_.connection->connected = true;
    if (c.tray) c.tray->setConnected(true);
    if (c.gameCombo) c.gameCombo->setEnabled(false);
    setRed(c.statusLabel, true);
    showConnectedTexts(context_);
    context_.routes->connectedRoutes();
    if (c.batchTestButton) c.batchTestButton->setEnabled(false);
    if (c.lineTree) c.lineTree->setEnabled(false);
    setTimers({c.trafficTimer}, true);
    if (c.disconnectButton) c.disconnectButton->setEnabled(true);
    if (context_.connection->ownCredentials) {
        setTimers({c.statusCheckTimer}, false);
    } else {
        setTimers({c.statusCheckTimer, c.dateCheckTimer}, true);
    }
    if (fromStatusPoll) context_.dialer->deleteEntry(context_.connection->entryName);
    setTimers({c.dropCheckTimer}, true);
    if (fromStatusPoll) setTimers({c.dialDeadlineTimer, c.dialStatusTimer}, false);
    startIpShow();
    if (fromStatusPoll) context_.account->expiryReminders = 0;
}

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
    const ConnectionControls& c = context_.controls;
    if (currentStatus(context_).state == platform::RasCode::kConnected) {
        connectedStep(false);
    } else {
        showRedStatus(c, deadlineFailureText(context_.language()));
        context_.connection->connected = false;
        resetAfterFailure(c, false);
        disconnect_.hangUpVpn();
        setTimers({c.trafficTimer, c.statusCheckTimer, c.dateCheckTimer}, false);
        context_.routes->releaseRoutes();
        if (c.localAddressLabel) c.localAddressLabel->clear();
    }
    context_.dialer->deleteEntry(context_.connection->entryName);
    restartLineChange();
    setTimers({c.dialDeadlineTimer}, false);
    context_.account->expiryReminders = 0;
}

void ConnectionMonitor::restartLineChange() {
    platform::Timer* timer = context_.controls.lineChangeTimer;
    const std::optional<int> period = lineChangePeriodMs(context_.preferencesOrDefaults());
    if (!period || !timer || !timer->enabled()) return;
    timer->setEnabled(false);
    context_.env().clock->wait(1000);
    timer->setInterval(*period);
    if (autochangeline_) autochangeline_();
    timer->setEnabled(true);
}

void ConnectionMonitor::showTraffic() {
    const ConnectionControls& c = context_.controls;
    const quint32 handle = static_cast<quint32>(context_.connection->handle);
    if (context_.dialer->currentStatus(handle).state != platform::RasCode::kConnected) return;
    const platform::ByteCounts counts = context_.dialer->byteCounts(handle);
    const QString text =
        trafficText(context_.language(), counts.sent, counts.received,
                    context_.connection->since.msecsTo(context_.env().clock->now()));
    setStatusPanel(c, 1, text);
    if (c.trafficLabel) c.trafficLabel->setText(text);
    for (QLabel* label : {c.trafficLabel, c.statusLabel, c.lineLabel}) setRed(label, true);
}

void ConnectionMonitor::showConnectedNotice() {
    const ConnectionControls& c = context_.controls;
    if (currentStatus(context_).stateText != kConnectedText) return;
    const QString notice = connectedNotice(context_.language(), context_.account->userName,
                                           context_.account->accountInfo);
    showConnectedTexts(context_);
    if (context_.preferencesOrDefaults().minimizeToTray && context_.commands.minimizeToTray)
        context_.commands.minimizeToTray();
    const QString caption = c.window ? c.window->windowTitle() : context_.ui().title;
    if (c.tray) c.tray->setHint(caption);
    if (context_.env().prompts)
        context_.env().prompts->balloon(caption, notice, platform::PromptIcon::Information,
                                        kBalloonMs);
    setTimers({c.connectedNoticeTimer}, false);
    if (context_.commands.stopBatchTest) context_.commands.stopBatchTest();
}

}  // namespace vemo
