#include "lines/line_tree_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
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

constexpr int kNameWidth = 155;
constexpr int kDelayWidth = 75;
constexpr int kOnlineRateWidth = 70;
constexpr int kHeaderHeight = 22;
// Room the header keeps above and below its captions' line.
constexpr int kHeaderTextMargin = 3;

}  // namespace

int fitLineColumns(QTreeView* tree, bool fontFinal) {
    QHeaderView* header = tree->header();
    if (!tree->model() || header->count() <= LineTreeModel::L2tpColumn) return 0;
    const auto caption = [header, fontFinal](int column) {
        return fontFinal ? header->sectionSizeHint(column) : 0;
    };
    const auto needed = [&caption](int column, int designed) {
        return std::max(designed, caption(column));
    };
    const int delay = needed(LineTreeModel::DelayColumn, kDelayWidth);
    const int onlineRate = needed(LineTreeModel::OnlineRateColumn, kOnlineRateWidth);
    const int l2tpCaption = caption(LineTreeModel::L2tpColumn);
    const int nameCaption = caption(LineTreeModel::NameColumn);
    // Room is left for the vertical scroll bar a full list shows: the columns then fit whether
    // or not it shows, before the view is first laid out as well.
    const int room = tree->contentsRect().width() -
                     tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    // The name column gives up its designed room before any column cuts its caption.
    const int name = std::max(nameCaption, std::min(needed(LineTreeModel::NameColumn, kNameWidth),
                                                    room - delay - onlineRate - l2tpCaption));
    const int l2tp = std::max(l2tpCaption, room - name - delay - onlineRate);
    header->resizeSection(LineTreeModel::NameColumn, name);
    header->resizeSection(LineTreeModel::DelayColumn, delay);
    header->resizeSection(LineTreeModel::OnlineRateColumn, onlineRate);
    header->resizeSection(LineTreeModel::L2tpColumn, l2tp);
    if (fontFinal)
        header->setFixedHeight(
            std::max(kHeaderHeight, QFontMetrics(header->font()).height() + 2 * kHeaderTextMargin));
    return std::max(0, name + delay + onlineRate + l2tp - room);
}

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
    header->setFixedHeight(kHeaderHeight);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(model_->sortColumn(), model_->sortOrder());
    applyColumnCaptions(lineTree);
    // Before the view is polished its font is not final: the designed widths hold until its
    // window fits it to the font.
    fitLineColumns(lineTree, lineTree->testAttribute(Qt::WA_WState_Polished));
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
