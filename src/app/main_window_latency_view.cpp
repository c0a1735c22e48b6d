#include "app/main_window_latency_view.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include "core/client_state.h"
#include "app/main_window.h"
#include "lines/line_store.h"
#include "lines/line_tree_model.h"
#include "platform/clock/clock.h"

namespace vemo {

LineTreeModel* MainWindowLatencyView::model() const {
    return qobject_cast<LineTreeModel*>(frm_.vt1->model());
}

QString MainWindowLatencyView::lineText() const {
    return frm_.IPAddrTxt->currentText();
}

void MainWindowLatencyView::focusLineCombo() {
    frm_.IPAddrTxt->setFocus();
}

QString MainWindowLatencyView::speedCaption() const {
    return frm_.btn_speed->text();
}

void MainWindowLatencyView::setSpeedCaption(const QString& caption) {
    frm_.btn_speed->setText(caption);
}

void MainWindowLatencyView::setPoolStatus(const QString& text) {
    frm_.lbl_info->setText(text);
}

void MainWindowLatencyView::setSortTimerEnabled(bool on) {
    if (frm_.Timer1) frm_.Timer1->setEnabled(on);
}

void MainWindowLatencyView::sortByLatency() {
    if (LineTreeModel* tree = model()) tree->sort(LineTreeModel::DelayColumn, Qt::AscendingOrder);
}

void MainWindowLatencyView::sortTree() {
    if (LineTreeModel* tree = model()) tree->resort();
}

std::vector<std::shared_ptr<ps>> MainWindowLatencyView::lines() const {
    const LineTreeModel* tree = model();
    return tree ? tree->records() : std::vector<std::shared_ptr<ps>>{};
}

void MainWindowLatencyView::writeLatency(const std::shared_ptr<ps>& record, const QString& delay,
                                         int losttimes) {
    if (LineTreeModel* tree = model()) tree->updatelatency(record, delay, losttimes);
}

QString MainWindowLatencyView::lineValue(const QString& line) const {
    const std::shared_ptr<LineStore> store = cs().lineini;
    return store ? store->value(frm_.AreaTxt2->currentText(), line) : QString();
}

void MainWindowLatencyView::setCesuEnabled(bool on) {
    frm_.cesu->setEnabled(on);
}

QWidget* MainWindowLatencyView::mainWindow() const {
    return &frm_;
}

}  // namespace vemo
