#include "vpn/line_change.h"

#include <QComboBox>
#include <QTreeView>
#include <exception>

#include "core/client_context.h"
#include "core/comm.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "lines/line_record.h"
#include "lines/line_tree_model.h"
#include "platform/clock/clock.h"
#include "platform/prompts/prompts.h"
#include "vpn/connect_procedure.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/connection_texts.h"
#include "vpn/disconnect_procedure.h"
#include "vpn/timer_interval.h"

namespace vemo {

namespace {

constexpr quint32 kBeforeDialMs = 2000;
constexpr quint32 kShowTextMs = 1000;
constexpr quint32 kThrottleTailMs = 12000;
constexpr int kLineChangeMinimumSeconds = 30;
constexpr int kLineChangeExtraSeconds = 10;

// Makes the row the current line and the tree's focused node.
void focusRow(const ConnectionControls& c, ConnectionState& connection, int row) {
    const std::shared_ptr<LineRecord> record = c.lineModel->record(row);
    connection.line = record;
    c.lineModel->setFocusedRecord(record.get());
    if (c.lineTree) c.lineTree->setCurrentIndex(c.lineModel->index(row, 0));
}

// The current line's row. After a refill the tree holds fresh records, so the held line is found
// again by its name.
int currentRow(const LineTreeModel& model, const ConnectionState& connection) {
    const LineRecord* line = connection.line.get();
    if (!line) return -1;
    if (const int row = model.rowOf(line); row >= 0) return row;
    for (int row = 0; row < model.size(); ++row)
        if (model.record(row)->name == line->name) return row;
    return -1;
}

}  // namespace

std::optional<int> lineChangePeriodMs(const Preferences& preferences) {
    const auto interval = preferences.lineChangeInterval;
    if (!preferences.lineChangeOn || !interval || interval->count() < kLineChangeMinimumSeconds)
        return std::nullopt;
    return timerIntervalMs(qint64(interval->count()) + kLineChangeExtraSeconds);
}

LineChange::LineChange(ConnectionContext& context, ConnectProcedure& connect,
                       DisconnectProcedure& disconnect)
    : context_(context), connect_(connect), disconnect_(disconnect) {}

void LineChange::chooseNextLine() {
    const ConnectionControls& c = context_.controls;
    if (!c.lineModel || c.lineModel->size() == 0) return;
    if (c.lineModel->size() > 1) {
        const int current = currentRow(*c.lineModel, *context_.connection);
        const int next = current + 1 < c.lineModel->size() ? current + 1 : 0;
        focusRow(c, *context_.connection, next);
        int choice = c.lineCombo->findText(c.lineModel->record(next)->name);
        if (choice < 0) {
            focusRow(c, *context_.connection, 0);
            choice = c.lineCombo->findText(c.lineModel->record(0)->name);
        }
        c.lineCombo->setCurrentIndex(choice);
    }
    context_.env().clock->wait(kBeforeDialMs);
    connect_.connectForLineChange();
}

bool LineChange::clearBrowserData() {
    showRedStatus(context_.controls, cleaningText(context_.language()));
    context_.env().clock->wait(kShowTextMs);
    try {
        clearCookies(context_.env().webDataDir);
        clearUrlCache(context_.env().webDataDir);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void LineChange::autoChangeLine() {
    const Preferences& preferences = context_.preferencesOrDefaults();
    if (!preferences.lineChangeOn) return;
    showRedStatus(context_.controls, nextLineText(context_.language()));
    context_.env().clock->wait(kShowTextMs);
    disconnect_.disconnectForLineChange();
    if (preferences.lineChangeClearsBrowserData && !clearBrowserData()) return;
    chooseNextLine();
}

void LineChange::oneChangeLine() {
    const ConnectionControls& c = context_.controls;
    if (c.lineChangeThrottleTimer && c.lineChangeThrottleTimer->enabled()) {
        if (context_.env().prompts)
            context_.env().prompts->message(c.window, platform::PromptIcon::Warning,
                                            context_.ui().title,
                                            tooFrequentChangeMessage(context_.language()));
        return;
    }
    const Preferences& preferences = context_.preferencesOrDefaults();
    if (preferences.hotkeyOn) {
        showRedStatus(c, nextLineText(context_.language()));
        context_.env().clock->wait(kBeforeDialMs);
        if (preferences.hotkeyClearsBrowserData && !clearBrowserData()) return;
        if (c.lineTree) c.lineTree->setFocus();
        // The line the user selected, which may differ from the one dialed last.
        if (c.lineModel) {
            const int row = c.lineModel->rowOf(c.lineModel->focusedRecord());
            context_.connection->line = row >= 0 ? c.lineModel->record(row) : nullptr;
        }
        disconnect_.disconnectForLineChange();
        chooseNextLine();
    }
    setTimers({c.lineChangeThrottleTimer}, true);
}

void LineChange::throttleElapsed() {
    context_.env().clock->wait(kThrottleTailMs);
    setTimers({context_.controls.lineChangeThrottleTimer}, false);
}

}  // namespace vemo
