#include "lines/line_tree_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeView>

#include "core/localization.h"
#include "lines/line_record.h"
#include "lines/line_tree_delegate.h"
#include "lines/line_tree_model.h"

namespace vemo {

namespace {

void run(const std::function<void()>& command) {
    if (command) command();
}

Qt::SortOrder opposite(Qt::SortOrder order) {
    return order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

}  // namespace

LineTreeView::LineTreeView(const InterfaceLanguage& ui, const Controls& controls,
                           LineTreeModel* model)
    : QObject(controls.lineTree), ui_(ui), c_(controls), model_(model) {
    model_->setParent(c_.lineTree);
    setUpView();
    connectSignals();
}

void LineTreeView::setUpView() {
    QTreeView* lineTree = c_.lineTree;
    lineTree->setModel(model_);
    lineTree->setItemDelegate(new LineTreeDelegate(lineTree));
    lineTree->setRootIsDecorated(false);
    lineTree->setItemsExpandable(false);
    lineTree->setUniformRowHeights(true);
    lineTree->setAllColumnsShowFocus(true);
    lineTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    lineTree->setSelectionMode(QAbstractItemView::SingleSelection);
    lineTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lineTree->setSortingEnabled(false);  // the header click sorts, with its own direction rule
    QHeaderView* header = lineTree->header();
    header->setFixedHeight(22);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(model_->sortColumn(), model_->sortOrder());
    header->resizeSection(LineTreeModel::NameColumn, 155);
    header->resizeSection(LineTreeModel::DelayColumn, 75);
    header->resizeSection(LineTreeModel::OnlineRateColumn, 70);
    // After the designed widths: a caption wider than its column widens it.
    applyColumnCaptions(lineTree);
    lineTree->installEventFilter(this);
    lineTree->viewport()->installEventFilter(this);
    viewport_ = lineTree->viewport();
    // Line names come from the server: never interpreted as markup.
    if (c_.lineLabel) c_.lineLabel->setTextFormat(Qt::PlainText);
}

void LineTreeView::connectSignals() {
    QTreeView* lineTree = c_.lineTree;
    connect(lineTree->header(), &QHeaderView::sectionClicked, this,
            &LineTreeView::lineTreeHeaderClicked);
    connect(model_, &LineTreeModel::sortChanged, lineTree->header(),
            [lineTree](int column, Qt::SortOrder order) {
                lineTree->header()->setSortIndicator(column, order);
            });
    connect(lineTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const auto record = model_->record(current.row());
                model_->setFocusedRecord(record.get());
            });
    connect(lineTree, &QAbstractItemView::clicked, this, &LineTreeView::lineTreeClicked);
    connect(lineTree, &QAbstractItemView::doubleClicked, this,
            &LineTreeView::lineTreeDoubleClicked);
    if (c_.lineSpeedTestAction)
        connect(c_.lineSpeedTestAction, &QAction::triggered, this, &LineTreeView::speedTestLine);
    if (c_.lineConnectAction)
        connect(c_.lineConnectAction, &QAction::triggered, this,
                &LineTreeView::connectFromLineMenu);
    if (c_.copyLineNameAction)
        connect(c_.copyLineNameAction, &QAction::triggered, this, &LineTreeView::copyLineName);
}

void LineTreeView::lineTreeHeaderClicked(int column) {
    // Every click turns the direction round, whichever column was sorted before.
    model_->sort(column, opposite(model_->sortOrder()));
    run(commands.showPoolStatus);
}

void LineTreeView::lineTreeClicked() {
    const auto record = model_->record(c_.lineTree->currentIndex().row());
    if (!record) {
        c_.lineCombo->setCurrentIndex(0);
        return;
    }
    if (record->name.isEmpty()) return;
    c_.lineCombo->setCurrentIndex(c_.lineCombo->findText(record->name));
    showLineLabel();
}

void LineTreeView::lineTreeKeyPressed(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) run(commands.connect);
}

void LineTreeView::speedTestLine() {
    run(commands.singleTest);
}

void LineTreeView::connectFromLineMenu() {
    run(commands.connect);
}

void LineTreeView::copyLineName() {
    QApplication::clipboard()->setText(c_.lineCombo->currentText());
}

void LineTreeView::showLineLabel() {
    if (!c_.lineLabel) return;
    // Only the fixed words follow the language; the line name is shown as the server sent it.
    c_.lineLabel->setText(ui_.text(QStringLiteral("Line:"), QStringLiteral("当前节点：")) +
                          c_.lineCombo->currentText());
}

void LineTreeView::focusFirstNode() {
    if (model_->size() == 0) return;
    c_.lineTree->selectionModel()->setCurrentIndex(
        model_->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool LineTreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.lineTree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            lineTreeKeyPressed(key);
            return true;  // connect once, not again through the window's own Enter
        }
    }
    if (watched == viewport_ &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The line menu acts on the line combo's line; a right click leaves the focus alone.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vemo
