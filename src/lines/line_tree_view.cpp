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
#include "lines/line_tree_delegate.h"
#include "lines/line_tree_model.h"
#include "lines/ps.h"

namespace vemo {

namespace {

void run(const std::function<void()>& command) {
    if (command) command();
}

Qt::SortOrder opposite(Qt::SortOrder order) {
    return order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

}  // namespace

LineTreeView::LineTreeView(const Controls& controls, LineTreeModel* model)
    : QObject(controls.vt1), c_(controls), model_(model) {
    model_->setParent(c_.vt1);
    setUpView();
    connectSignals();
}

void LineTreeView::setUpView() {
    QTreeView* vt1 = c_.vt1;
    vt1->setModel(model_);
    applyColumnCaptions(vt1);
    vt1->setItemDelegate(new LineTreeDelegate(vt1));
    vt1->setRootIsDecorated(false);
    vt1->setItemsExpandable(false);
    vt1->setUniformRowHeights(true);
    vt1->setAllColumnsShowFocus(true);
    vt1->setSelectionBehavior(QAbstractItemView::SelectRows);
    vt1->setSelectionMode(QAbstractItemView::SingleSelection);
    vt1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vt1->setSortingEnabled(false);  // the header click sorts, with its own direction rule
    QHeaderView* header = vt1->header();
    header->setFixedHeight(22);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(model_->sortcolumn(), model_->sortorder());
    header->resizeSection(LineTreeModel::NameColumn, 155);
    header->resizeSection(LineTreeModel::DelayColumn, 75);
    header->resizeSection(LineTreeModel::OnlineRateColumn, 70);
    vt1->installEventFilter(this);
    vt1->viewport()->installEventFilter(this);
    viewport_ = vt1->viewport();
    // Line names come from the server: never interpreted as markup.
    if (c_.linelabel) c_.linelabel->setTextFormat(Qt::PlainText);
}

void LineTreeView::connectSignals() {
    QTreeView* vt1 = c_.vt1;
    connect(vt1->header(), &QHeaderView::sectionClicked, this, &LineTreeView::vt1HeaderClick);
    connect(
        model_, &LineTreeModel::sortChanged, vt1->header(),
        [vt1](int column, Qt::SortOrder order) { vt1->header()->setSortIndicator(column, order); });
    connect(vt1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const auto record = model_->record(current.row());
                model_->setfocusedrecord(record.get());
            });
    connect(vt1, &QAbstractItemView::clicked, this, &LineTreeView::vt1Click);
    connect(vt1, &QAbstractItemView::doubleClicked, this, &LineTreeView::vt1DblClick);
    if (c_.N17) connect(c_.N17, &QAction::triggered, this, &LineTreeView::N17Click);
    if (c_.N18) connect(c_.N18, &QAction::triggered, this, &LineTreeView::N18Click);
    if (c_.N19) connect(c_.N19, &QAction::triggered, this, &LineTreeView::N19Click);
}

void LineTreeView::vt1HeaderClick(int column) {
    // Every click turns the direction round, whichever column was sorted before.
    model_->sort(column, opposite(model_->sortorder()));
    run(commands.showpoolstatus);
}

void LineTreeView::vt1Click() {
    const auto record = model_->record(c_.vt1->currentIndex().row());
    if (!record) {
        c_.IPAddrTxt->setCurrentIndex(0);
        return;
    }
    if (record->name.isEmpty()) return;
    c_.IPAddrTxt->setCurrentIndex(c_.IPAddrTxt->findText(record->name));
    showlinelabel();
}

void LineTreeView::vt1KeyPress(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) run(commands.connect);
}

void LineTreeView::N17Click() {
    run(commands.singletest);
}

void LineTreeView::N18Click() {
    run(commands.connect);
}

void LineTreeView::N19Click() {
    QApplication::clipboard()->setText(c_.IPAddrTxt->currentText());
}

void LineTreeView::showlinelabel() {
    if (!c_.linelabel) return;
    // Only the fixed words follow the language; the line name is shown as the server sent it.
    c_.linelabel->setText(loc(QStringLiteral("Line:"), QStringLiteral("当前节点：")) +
                          c_.IPAddrTxt->currentText());
}

void LineTreeView::focusfirstnode() {
    if (model_->size() == 0) return;
    c_.vt1->selectionModel()->setCurrentIndex(
        model_->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool LineTreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.vt1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            vt1KeyPress(key);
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
