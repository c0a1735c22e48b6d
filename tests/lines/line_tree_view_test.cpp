// Working the line tree: header clicks, clicks, Enter, the line menu and the line label.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/chinese/chinese.h"
#include "support/catalogue_fixture.h"

namespace vemo::test {
namespace {

// Three lines in document order with latencies 120, 12 and none, so that sorting by name, sorting
// by latency and the order of the document all give different rows.
class LineTree : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The store is loaded before the catalogue opens, because the latencies below are put on
        // rows that must already exist.
        loadLineStore(lines, QStringLiteral("[A]\n广州1=e,1,1,1\nJP=e,1,1,1\nUS=e,1,1,1"));
        catalogue->openCatalogue();
        window->show();
        tree->model()->updateLatency(tree->model()->record(0), "120", 0);
        tree->model()->updateLatency(tree->model()->record(1), "12", 0);
    }

    // Sends one mouse event to the middle of the row's first cell. It goes to the viewport, since
    // an item view takes its mouse input there and visualRect() answers in viewport coordinates.
    void mouse(QEvent::Type type, int row, Qt::MouseButton button) {
        const QPoint at = lineTree->visualRect(tree->model()->index(row, 0)).center();
        QMouseEvent event(type, at, lineTree->viewport()->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(lineTree->viewport(), &event);
    }

    // Press and release are both needed: an item view reports a click at the release, and only
    // when the press hit the same item.
    void click(int row, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, row, button);
        mouse(QEvent::MouseButtonRelease, row, button);
    }

    // Finds the row by name, as sorting moves the records; -1 when no record has it.
    int rowOf(const char* name) const {
        for (int row = 0; row < tree->model()->size(); ++row)
            if (tree->model()->record(row)->name == QString::fromUtf8(name)) return row;
        return -1;
    }

    // Keys go to the tree itself, not its viewport. A key press the tree does not accept travels
    // on to its parents, as one from the keyboard would.
    void press(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(lineTree, &event);
    }
};

TEST_F(LineTree, HeaderClicksToggleTheDirectionEveryTime) {
    QHeaderView* header = lineTree->header();
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(treeNames(), (QStringList{"广州1", "JP", "US"})) << "a fill is not sorted";
    struct Step {
        int column;
        Qt::SortOrder order;
        QStringList names;
    };
    // Each click turns round the direction that stands, even on a column not sorted before: column
    // 1 starts ascending, so its first click gives descending, and the first click on column 0
    // does the same after the ascending step. US has no latency and sorts as the slowest, ahead of
    // 120 and 12 when descending and last when ascending.
    const Step steps[] = {{1, Qt::DescendingOrder, {"US", "广州1", "JP"}},
                          {1, Qt::AscendingOrder, {"JP", "广州1", "US"}},
                          {0, Qt::DescendingOrder, {"广州1", "US", "JP"}},
                          {0, Qt::AscendingOrder, {"JP", "US", "广州1"}}};
    int statusUpdates = 0;
    tree->commands.showPoolStatus = [&] { ++statusUpdates; };
    for (const Step& step : steps) {
        // Emitting the signal skips the header's own mouse handling, so the indicator checked
        // below was moved by what is connected to the signal.
        emit header->sectionClicked(step.column);
        EXPECT_EQ(treeNames(), step.names);
        EXPECT_EQ(header->sortIndicatorSection(), step.column);
        EXPECT_EQ(header->sortIndicatorOrder(), step.order);
    }
    EXPECT_EQ(statusUpdates, 4);
}

struct LabelCase {
    int languageId;
    const char* prefix;
};

// LineTree already derives from the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class LineLabel : public LineTree, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LineLabel, ClickSelectsTheLineAndLabelsIt) {
    // Set after the window is up, so the label has to take its language at the click.
    context.ui.language = static_cast<Language>(GetParam().languageId);
    click(rowOf("US"));
    EXPECT_EQ(lineCombo->currentText(), "US");
    click(rowOf("广州1"));
    EXPECT_EQ(lineCombo->currentText(), QStringLiteral("广州1"));
    // Language 3 expects the prefix converted to traditional characters. The line name is left out
    // of the conversion.
    const QString prefix = GetParam().languageId == 3
                               ? platform::simpToTrad(QString::fromUtf8(GetParam().prefix))
                               : QString::fromUtf8(GetParam().prefix);
    EXPECT_EQ(lineLabel->text(), prefix + QStringLiteral("广州1"))
        << "the prefix follows the language, the line name stays as sent";
    EXPECT_EQ(tree->model()->focusedRecord(), tree->model()->record(rowOf("广州1")).get());
}

INSTANTIATE_TEST_SUITE_P(Languages, LineLabel,
                         ::testing::Values(LabelCase{0, "当前节点："}, LabelCase{2, "Line:"},
                                           LabelCase{3, "当前节点："}));

TEST_F(LineTree, LabelShowsMarkupAsText) {
    EXPECT_EQ(lineLabel->textFormat(), Qt::PlainText);
}

TEST_F(LineTree, ClickOnALineMissingFromTheComboClearsTheSelection) {
    // The tree still lists JP, so the click finds a record that the combo cannot select.
    lineCombo->removeItem(lineCombo->findText("JP"));
    click(rowOf("JP"));
    EXPECT_EQ(lineCombo->currentIndex(), -1);
}

TEST_F(LineTree, ClickWithoutAFocusedNodeSelectsTheFirstLine) {
    // The handler is called directly further down because a real click would make its row current
    // first. The combo starts at 2 so that ending at 0 shows a change.
    lineTree->selectionModel()->clearCurrentIndex();
    lineCombo->setCurrentIndex(2);
    tree->lineTreeClicked();
    EXPECT_EQ(lineCombo->currentIndex(), 0);
}

TEST_F(LineTree, RightClickLeavesTheFocusAlone) {
    click(rowOf("JP"));
    click(rowOf("US"), Qt::RightButton);
    // The current row and the combo are both checked, since a right click could move one without
    // the other.
    EXPECT_EQ(tree->model()->record(lineTree->currentIndex().row())->name, "JP");
    EXPECT_EQ(lineCombo->currentText(), "JP");
}

TEST_F(LineTree, EnterConnectsOnceOtherKeysDoNot) {
    int windowEnters = 0;
    // Counts the Enter presses that reach the window. It returns false, so it watches without
    // holding any event back.
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(e)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) ++*count;
            }
            return false;
        }
    } counter(&windowEnters);
    window->installEventFilter(&counter);
    // Return is the main key and Enter the one on the keypad; each has to connect once, and Space
    // not at all.
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    press(Qt::Key_Space);
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(windowEnters, 0) << "Enter is not passed on to the window's own Enter handler";
}

TEST_F(LineTree, LineMenuTestsConnectsAndCopies) {
    // The tree is never clicked here: the line comes from the combo, where index 1 is JP.
    lineCombo->setCurrentIndex(1);
    lineSpeedTestAction->trigger();
    lineConnectAction->trigger();
    copyLineNameAction->trigger();
    EXPECT_EQ(singleTests, 1);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(QApplication::clipboard()->text(), "JP");
    // With no line left, copying puts empty text on the clipboard and does not leave the earlier
    // "JP" there.
    lineCombo->clear();
    copyLineNameAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

TEST_F(LineTree, ColumnsAndHeaderTexts) {
    EXPECT_EQ(lineTree->header()->sectionSize(0), 155);
    EXPECT_EQ(lineTree->header()->sectionSize(1), 75);
    EXPECT_EQ(lineTree->header()->sectionSize(2), 70);
    const QStringList designed{"线路名称", "延时(ms)", "在线率", "L2TP"};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(tree->model()->headerData(column, Qt::Horizontal).toString(), designed[column]);
    // Replaces the text of one column, as a change of language needs; the model has to keep it
    // over its built-in heading.
    tree->model()->setHeaderData(0, Qt::Horizontal, QStringLiteral("Line name"));
    EXPECT_EQ(tree->model()->headerData(0, Qt::Horizontal).toString(), "Line name");
}

}  // namespace
}  // namespace vemo::test
