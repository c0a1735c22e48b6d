/*
 * Switches the connection to the next listed line by hanging up, optionally clearing the browser
 * data, choosing a line and dialing it after a pause. The timer's and the one-key change both end
 * in chooseNextLine(), which starts from the line name kept in the connection. They differ in the
 * order of clearing and hanging up, and only the one-key change uses the throttle timer.
 */
#include "vpn/line_change.h"

#include <exception>

#include "core/client_context.h"
#include "core/comm.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "lines/line_catalogue.h"
#include "platform/clock/clock.h"
#include "platform/prompts/prompts.h"
#include "vpn/connect_procedure.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/connection_texts.h"
#include "vpn/connection_view.h"
#include "vpn/disconnect_procedure.h"
#include "vpn/timer_interval.h"

namespace vemo {

namespace {

constexpr quint32 kBeforeDialMs = 2000;
constexpr quint32 kShowTextMs = 1000;
constexpr quint32 kThrottleTailMs = 12000;
constexpr int kLineChangeMinimumSeconds = 30;
constexpr int kLineChangeExtraSeconds = 10;

// Whether the area's line list holds a line of that name (a line the connect can dial).
bool areaHolds(const LineCatalogue& lines, const QString& area, const QString& name) {
    return lines.store && lines.store->keys(area).contains(name);
}

}  // namespace

// An interval of 29 s gives nothing; 30 s gives the period for 40 s. The count is widened before
// the addition so that a very large interval cannot overflow there.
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
    const QStringList shown = context_.view->shownLines();
    if (shown.isEmpty()) return;
    // Supplies the area, protocol and encryption too; only the line name is replaced below.
    LineChoice choice = context_.view->chosenLine();
    if (shown.size() > 1) {
        // After a refill the list holds fresh rows: the current line is found by its name.
        const qsizetype current = shown.indexOf(context_.connection->line);
        // Of three lines, index 0 leads to 1, and index 2 wraps to 0. A name no longer listed has
        // index -1, which also leads to 0.
        QString next = shown[current + 1 < shown.size() ? current + 1 : 0];
        // A listed line the area does not hold (a search result) gives way to the first one.
        if (!areaHolds(*context_.lines, choice.area, next))
            next = areaHolds(*context_.lines, choice.area, shown[0]) ? shown[0] : QString();
        choice.line = next;
        // Stored before the dial, so the next change moves on from this line even if the dial
        // fails.
        context_.connection->line = next;
        context_.view->showChosenLine(choice);
    }
    context_.env().clock->wait(kBeforeDialMs);
    connect_.connectForLineChange(choice);
}

void LineChange::changeToNextLine() {
    showRedStatus(context_, nextLineText(context_.language()));
    context_.env().clock->wait(kShowTextMs);
    disconnect_.disconnectForLineChange();
    // The line is already hung up here, so a failed clearing ends the change without a connection.
    if (context_.preferencesOrDefaults().lineChangeClearsBrowserData && !clearBrowserData()) return;
    chooseNextLine();
}

bool LineChange::clearBrowserData() {
    showRedStatus(context_, cleaningText(context_.language()));
    context_.env().clock->wait(kShowTextMs);
    // The cookies go first; if that throws, the cache is not touched. The exception ends here and
    // becomes the false that callers act on.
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
    // Read again at each run, so turning the preference off takes effect even while the timer
    // still ticks.
    if (!preferences.lineChangeOn) return;
    changeToNextLine();
}

void LineChange::oneChangeLine() {
    platform::Timer* throttle = context_.timers.lineChangeThrottle;
    if (throttle && throttle->enabled()) {
        context_.view->tell(platform::PromptIcon::Warning,
                            tooFrequentChangeMessage(context_.language()));
        return;
    }
    const Preferences& preferences = context_.preferencesOrDefaults();
    if (preferences.hotkeyOn) {
        showRedStatus(context_, nextLineText(context_.language()));
        context_.env().clock->wait(kBeforeDialMs);
        // Unlike the automatic change, this clears before hanging up: a failure leaves the present
        // connection up and the throttle not started.
        if (preferences.hotkeyClearsBrowserData && !clearBrowserData()) return;
        context_.view->focusLineList();
        // The line the user selected, which may differ from the one dialed last.
        context_.connection->line = context_.view->selectedLine();
        // Comes after the selected line is stored, because chooseNextLine() advances from that
        // line and dials the one after it.
        disconnect_.disconnectForLineChange();
        chooseNextLine();
    }
    // Also started when the hotkey preference is off and nothing was changed.
    setTimers({throttle}, true);
}

void LineChange::throttleElapsed() {
    // The throttle stays enabled during this wait, which adds 12 s to the timer's own interval
    // before oneChangeLine() accepts another change.
    context_.env().clock->wait(kThrottleTailMs);
    setTimers({context_.timers.lineChangeThrottle}, false);
}

}  // namespace vemo
