#include "app/fastest_line.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <optional>
#include <utility>

#include "app/main_window_connection_view.h"
#include "lines/batch_latency_test.h"
#include "vpn/connection_looks.h"
#include "vpn/vpn_engine.h"

namespace vemo {

QString noFastestLineText(Language language) {
    return localized(language, QStringLiteral("No line answered the speed test without loss"),
                     QStringLiteral("测速没有找到无丢包的线路"));
}

FastestLine::FastestLine(BatchLatencyTest& batch, QAbstractButton& batchButton,
                         MainWindowConnectionView& view, VpnEngine& engine,
                         QList<QAction*> commands, QObject* parent)
    : QObject(parent),
      batch_(batch),
      batchButton_(batchButton),
      view_(view),
      engine_(engine),
      commands_(std::move(commands)) {
    for (QAction* command : commands_)
        connect(command, &QAction::triggered, this, &FastestLine::connectFastest);
    connect(&batch_, &BatchLatencyTest::passComplete, this, &FastestLine::takePass);
    // A click on the batch test's button while a pass is pending either stops that pass (it
    // never completes) or starts a test after the pass was stopped some other way: either way
    // the user took the test over and no connect may follow it.
    connect(&batchButton_, &QAbstractButton::clicked, this, &FastestLine::cancel);
    batchButton_.installEventFilter(this);
    followBatchButton();
}

void FastestLine::connectFastest() {
    if (!usable()) return;
    if (pending_ && batch_.running()) return;
    pending_ = false;
    // A test the user runs already measures the tree: its next whole pass serves.
    if (!batch_.running()) batch_.toggleBatchTest();
    // Without a chosen line the test does not start (it asks for one).
    if (!batch_.running()) return;
    pending_ = true;
    area_ = view_.chosenLine().area;
}

bool FastestLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &batchButton_ && event->type() == QEvent::EnabledChange) followBatchButton();
    return QObject::eventFilter(watched, event);
}

bool FastestLine::usable() const {
    return batchButton_.isEnabled();
}

void FastestLine::followBatchButton() {
    // A dial of the user's own (or a refused one) locked the controls: whatever it came to,
    // the pass no longer answers what was asked.
    if (!usable()) pending_ = false;
    for (QAction* command : commands_) command->setEnabled(usable());
}

void FastestLine::takePass(const LatencyPass& pass) {
    if (!std::exchange(pending_, false)) return;
    const std::optional<MeasuredLine> fastest = fastestLine(pass);
    endOwnBatchTest();
    // A dial started meanwhile, or the user moved to another area's lines: the pass no longer
    // answers what was asked.
    if (!usable() || view_.chosenLine().area != area_) return;
    if (!fastest) {
        showRedStatus(engine_.context(), noFastestLineText(engine_.context().language()));
        return;
    }
    connectTo(fastest->name);
}

// One pass was asked for; the stop also sorts the tree by the delays just measured.
void FastestLine::endOwnBatchTest() {
    if (batch_.running()) batch_.toggleBatchTest();
}

// The connect button's own path, with the line chosen as if the user had picked it.
void FastestLine::connectTo(const QString& line) {
    LineChoice choice = view_.chosenLine();
    choice.line = line;
    view_.showChosenLine(choice);
    engine_.connectLine(choice);
}

}  // namespace vemo
