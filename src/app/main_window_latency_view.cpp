/*
 * Passes the latency tests' reads and writes on to the main window's widgets, its line store and
 * its line tree model. Nothing is cached here, so a test gets the combo text, rows and values as
 * they stand at the moment of the call. Whatever touches the tree goes through model() and quietly
 * does nothing, or returns an empty list, when that gives null.
 */
#include "app/main_window_latency_view.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include "app/client_session.h"
#include "app/main_window.h"
#include "core/client_context.h"
#include "lines/line_store.h"
#include "lines/line_tree_model.h"
#include "platform/clock/clock.h"

namespace vemo {

// Null when the tree has no model or one of another class, so each caller tests the result before
// using it.
LineTreeModel* MainWindowLatencyView::model() const {
    return qobject_cast<LineTreeModel*>(frm_.lineTree->model());
}

QString MainWindowLatencyView::lineText() const {
    return frm_.lineCombo->currentText();
}

void MainWindowLatencyView::focusLineCombo() {
    frm_.lineCombo->setFocus();
}

void MainWindowLatencyView::setSpeedCaption(const QString& caption) {
    frm_.batchTestButton->setText(caption);
}

void MainWindowLatencyView::setPoolStatus(const QString& text) {
    frm_.poolStatusLabel->setText(text);
}

void MainWindowLatencyView::setSortTimerEnabled(bool on) {
    if (frm_.resortTimer) frm_.resortTimer->setEnabled(on);
}

void MainWindowLatencyView::sortByLatency() {
    if (LineTreeModel* tree = model()) tree->sort(LineTreeModel::DelayColumn, Qt::AscendingOrder);
}

// Unlike sortByLatency(), which forces the delay column ascending, this names no column or
// direction and leaves both to the model.
void MainWindowLatencyView::sortTree() {
    if (LineTreeModel* tree = model()) tree->resort();
}

std::vector<std::shared_ptr<LineRecord>> MainWindowLatencyView::lines() const {
    const LineTreeModel* tree = model();
    return tree ? tree->records() : std::vector<std::shared_ptr<LineRecord>>{};
}

void MainWindowLatencyView::writeLatency(const std::shared_ptr<LineRecord>& record,
                                         const LineLatency& latency, const QString& text) {
    if (LineTreeModel* tree = model()) tree->updateLatency(record, latency, text);
}

// The lookup uses the area selected right now, so the same line name can give another value after
// the area changes. The local shared_ptr holds the store for the length of the lookup; without a
// store the result is a null string.
QString MainWindowLatencyView::lineValue(const QString& line) const {
    const std::shared_ptr<LineStore> store = frm_.session().lines.store;
    return store ? store->value(frm_.areaCombo->currentText(), line) : QString();
}

void MainWindowLatencyView::setCesuEnabled(bool on) {
    frm_.singleTestButton->setEnabled(on);
}

QWidget* MainWindowLatencyView::mainWindow() const {
    return &frm_;
}

}  // namespace vemo
