// The catalogue: tree fills, the restore of the last area and line, the search, the batch-test
// refusal and the edge cases of broken line lists.
#include <QCoreApplication>
#include <QKeyEvent>

#include "core/comm.h"
#include "platform/chinese/chinese.h"
#include "support/catalogue_fixture.h"

namespace vemo::test {
namespace {

using CatalogueFill = CatalogueTest;

struct FillCase {
    const char* what;
    const char* document;
    QStringList tree;
    // Expected entries of the line combo. The single entry "before" means the fill left the combo
    // untouched.
    QStringList combo;
    // Number of prompts the fill raises.
    int messages;
};

class FillCases : public CatalogueTest, public ::testing::WithParamInterface<FillCase> {};

// The placeholder entry tells an untouched combo from an emptied one. The test calls areaChanged
// itself because setting a combo's index from code does not emit activated, the signal of a user's
// pick.
TEST_P(FillCases, AreaChangeFillsTreeAndLineCombo) {
    loadLineStore(lines, QString::fromUtf8(GetParam().document));
    catalogue->loadAreas();
    lineCombo->clear();
    lineCombo->addItem(QStringLiteral("before"));
    areaCombo->setCurrentIndex(0);
    catalogue->areaChanged();
    EXPECT_EQ(treeNames(), GetParam().tree) << GetParam().what;
    EXPECT_EQ(items(lineCombo), GetParam().combo) << GetParam().what;
    EXPECT_EQ(prompts.shown().size(), GetParam().messages) << GetParam().what;
}

// Values are looked up by key, so the second "x" gets a node from the first value although its own
// is empty. In the broken list, a is added, "x" in b's third field is no number, and the fill
// stops before c: one node, one prompt, combo unchanged. "e,1" fails the same way because it has
// no third field.
INSTANTIATE_TEST_SUITE_P(
    Documents, FillCases,
    ::testing::Values(
        FillCase{"an empty value is listed but gets no node",
                 "[A]\nx=e1,50%,1,1\ny=",
                 {"x"},
                 {"x", "y"},
                 0},
        FillCase{
            "an area without entries empties the line combo", "[A]\n[B]\nx=e,1,1,1", {}, {}, 0},
        FillCase{"a repeated key reads its first value twice",
                 "[A]\nx=e,1,1,1\nx=",
                 {"x", "x"},
                 {"x", "x"},
                 0},
        FillCase{"a broken L2TP field stops the fill and keeps the line combo",
                 "[A]\na=e,1,1,1\nb=e,1,x,1\nc=e,1,1,1",
                 {"a"},
                 {"before"},
                 1},
        FillCase{"too few fields leave no L2TP number", "[A]\na=e,1", {}, {"before"}, 1},
        FillCase{"markup in names stays text",
                 "[<i>A</i>]\n<b>x</b>=e,1,1,1",
                 {"<b>x</b>"},
                 {"<b>x</b>"},
                 0}));

// Empty fields are skipped before the positions are counted. "e1,,1,1" is read as e1, 1, 1: the
// rate becomes "1", the L2TP field 1, and nothing is left for markNum. In y the fields after the
// fourth are ignored.
TEST_F(CatalogueFill, EmptyFieldMovesTheLaterFieldsForward) {
    loadLineStore(lines, QStringLiteral("[A]\nx=e1,,1,1\ny=e2,80%,0,3,extra,more"));
    catalogue->fillLineTree(QStringLiteral("A"), QString());
    ASSERT_EQ(tree->model()->size(), 2);
    const LineRecord& x = *tree->model()->record(0);
    // The record holds the decoded address, so the expected value goes through the same decoder
    // with the same service.
    EXPECT_EQ(x.ip, decodeAddress(QStringLiteral("e1"), context.env.service));
    EXPECT_EQ(x.onlineRate, "1");
    EXPECT_EQ(x.l2tpStatus, QStringLiteral("支持"));
    EXPECT_EQ(x.markNum, "");
    // A new node starts with "NA" as its delay and with the other measurements empty.
    EXPECT_EQ(x.delay, "NA");
    EXPECT_EQ(x.lostPacket, "");
    EXPECT_EQ(x.sendTimes, "");
    EXPECT_EQ(x.latency, LineLatency{});
    const LineRecord& y = *tree->model()->record(1);
    EXPECT_EQ(y.ip, decodeAddress(QStringLiteral("e2"), context.env.service));
    EXPECT_EQ(y.onlineRate, "80%");
    EXPECT_EQ(y.l2tpStatus, QStringLiteral("不支持"));
    EXPECT_EQ(y.markNum, "3");
}

struct L2tpCase {
    const char* field;
    // Cast to Language. Id 2 expects the English texts and id 3 the traditional Chinese ones.
    int languageId;
    const char* shown;
};

class L2tpText : public CatalogueTest, public ::testing::WithParamInterface<L2tpCase> {};

TEST_P(L2tpText, FollowsTheFieldAndTheLanguage) {
    context.ui.language = static_cast<Language>(GetParam().languageId);
    loadLineStore(lines,
                  QStringLiteral("[A]\nx=e,1,%1,1").arg(QString::fromUtf8(GetParam().field)));
    catalogue->fillLineTree(QStringLiteral("A"), QString());
    ASSERT_EQ(tree->model()->size(), 1);
    // The table holds simplified text for id 3 as well, and it is converted here before the
    // comparison.
    const QString expected = GetParam().languageId == 3
                                 ? platform::simpToTrad(QString::fromUtf8(GetParam().shown))
                                 : QString::fromUtf8(GetParam().shown);
    EXPECT_EQ(tree->model()->record(0)->l2tpStatus, expected);
}

// The field is compared as a number: "+1" equals 1 and counts as supported, while 0, 2 and -1 all
// give the unsupported text.
INSTANTIATE_TEST_SUITE_P(Fields, L2tpText,
                         ::testing::Values(L2tpCase{"1", 0, "支持"}, L2tpCase{"1", 1, "支持"},
                                           L2tpCase{"1", 2, "yes"}, L2tpCase{"1", 3, "支持"},
                                           L2tpCase{"0", 1, "不支持"}, L2tpCase{"0", 2, "-"},
                                           L2tpCase{"2", 2, "-"}, L2tpCase{"-1", 3, "不支持"},
                                           L2tpCase{"+1", 2, "yes"}));

// An area is found by its name and not by its position. Index 2 is the second "A", but the lookup
// returns the first section, so a1 is shown and z cannot be reached through the combo.
TEST_F(CatalogueFill, SectionsOfOneNameAllShowTheFirst) {
    loadLineStore(lines, QStringLiteral("[A]\na1=e,1,1,1\n[B]\nb1=e,1,1,1\n[A]\nz=e,1,1,1"));
    catalogue->loadAreas();
    EXPECT_EQ(items(areaCombo), (QStringList{"A", "B", "A"}));
    areaCombo->setCurrentIndex(2);
    catalogue->areaChanged();
    EXPECT_EQ(treeNames(), (QStringList{"a1"}));
    EXPECT_EQ(items(lineCombo), (QStringList{"a1"}));
}

TEST_F(CatalogueFill, TheCurrentLineOutlivesARefillOfTheTree) {
    loadLineStore(lines, QStringLiteral("[A]\na1=e,1,1,1\n[B]\nb1=e,1,1,1"));
    catalogue->loadAreas();
    catalogue->areaChanged();
    // Shared ownership keeps the record valid after the refill drops it from the model. A holder
    // that kept only a raw pointer could not rely on that.
    const std::shared_ptr<LineRecord> started = tree->model()->record(0);  // a connect's line
    areaCombo->setCurrentIndex(1);
    catalogue->areaChanged();
    ASSERT_EQ(treeNames(), (QStringList{"b1"}));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->name, "a1");
    // A record that has left the tree has no row, so code holding an older line must expect -1
    // here.
    EXPECT_EQ(tree->model()->rowOf(started.get()), -1);
}

TEST_F(CatalogueFill, AreaChangeClearsTheSearchBoxAndSelectsTheFirstLine) {
    loadLineStore(lines, QStringLiteral("[A]\na1=e,1,1,1\n[B]\nb1=e,1,1,1\nb2=e,1,1,1"));
    catalogue->loadAreas();
    lineNameEdit->setText(QStringLiteral("b"));
    areaCombo->setCurrentIndex(1);
    // Setting the index does not emit this signal, so the test emits it to run what is connected
    // to a user's choice, including the clearing of the search box.
    emit areaCombo->activated(1);  // the user's pick
    EXPECT_EQ(treeNames(), (QStringList{"b1", "b2"}));
    EXPECT_EQ(lineCombo->currentText(), "b1");
    EXPECT_EQ(lineNameEdit->text(), "");
}

// A batch test works on the nodes in the tree, so an area change, the area bar and the search must
// all leave them alone. Each of the three calls is refused with its own prompt, which gives the
// count of 3.
TEST_F(CatalogueFill, BatchTestRefusesEveryFill) {
    loadLineStore(lines, QStringLiteral("[A]\na1=e,1,1,1\n[B]\nb1=e,1,1,1"));
    catalogue->loadAreas();
    areaCombo->setCurrentIndex(0);
    catalogue->areaChanged();
    // Taken before the flag is set, while fills are still allowed. The area combo then moves to B,
    // but the tree must keep these nodes of A.
    const auto shown = tree->model()->records();
    lines.batchTesting = true;
    areaCombo->setCurrentIndex(1);
    catalogue->areaChanged();
    catalogue->openAreaBarItem(QStringLiteral("B"));
    lineNameEdit->setText(QStringLiteral("b"));
    catalogue->searchLineName();
    EXPECT_EQ(tree->model()->records(), shown) << "the running test keeps its nodes";
    ASSERT_EQ(prompts.shown().size(), 3);
    for (const ShownPrompt& p : prompts.shown()) {
        EXPECT_EQ(p.text, QStringLiteral("请先关闭测速"));
        EXPECT_EQ(p.icon, platform::PromptIcon::Information);
    }
    // The prompt's language is chosen at the time of the call, so the switch takes effect on the
    // next refusal.
    context.ui.language = Language::English;
    catalogue->areaChanged();
    EXPECT_EQ(prompts.shown().last().text, "please close bat speed");
}

struct SearchCase {
    const char* text;
    QStringList tree;
    // Text of the line combo's current entry after the search.
    const char* selected;
};

class Search : public CatalogueTest, public ::testing::WithParamInterface<SearchCase> {};

// The search filters only the tree. The line combo keeps all lines of the area and moves its
// selection to the first match. Area X is there to show that the search stays within the current
// area: with an empty text, x1 would otherwise appear as well.
TEST_P(Search, ShowsTheMatchingLinesAndSelectsTheFirst) {
    loadLineStore(
        lines, QStringLiteral(
                   "[X]\nx1=e,1,1,1\n[Asia]\nHK1=e,1,1,1\nhk2=e,1,1,1\nJP=e,1,1,1\nxHK=e,1,1,1"));
    catalogue->loadAreas();
    areaCombo->setCurrentIndex(1);
    catalogue->areaChanged();
    lineNameEdit->setText(QString::fromUtf8(GetParam().text));
    catalogue->searchLineName();
    EXPECT_EQ(treeNames(), GetParam().tree);
    EXPECT_EQ(lineCombo->currentText(), QString::fromUtf8(GetParam().selected));
    EXPECT_EQ(items(lineCombo), (QStringList{"HK1", "hk2", "JP", "xHK"}));
    EXPECT_EQ(areaCombo->currentIndex(), 1);
    EXPECT_EQ(catalogue->searchAreaIndex(), 1);
    EXPECT_EQ(lineNameEdit->text(), QString::fromUtf8(GetParam().text)) << "the search box stays";
}

// Matching is case-sensitive and finds the text anywhere in a name: "HK" gives HK1 and xHK but not
// hk2. An empty text matches every line. Without a match the tree is emptied, while the combo
// stays on HK1.
INSTANTIATE_TEST_SUITE_P(Texts, Search,
                         ::testing::Values(SearchCase{"HK", {"HK1", "xHK"}, "HK1"},
                                           SearchCase{"hk", {"hk2"}, "hk2"},
                                           SearchCase{"", {"HK1", "hk2", "JP", "xHK"}, "HK1"},
                                           SearchCase{"none", {}, "HK1"}));

// No areaChanged call comes first, so the search has to work from the current area alone.
TEST_F(CatalogueFill, EnterInTheSearchBoxSearches) {
    loadLineStore(lines, QStringLiteral("[A]\nHK1=e,1,1,1\nJP=e,1,1,1"));
    catalogue->loadAreas();
    lineNameEdit->setText(QStringLiteral("JP"));
    // The key is sent to the box itself, so this covers the path from Return to the search and not
    // just the search method.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(lineNameEdit, &enter);
    EXPECT_EQ(treeNames(), (QStringList{"JP"}));
    EXPECT_EQ(lineCombo->currentText(), "JP");
}

// With an empty store the area combo has no current entry. The search must then return without a
// fill and without a prompt.
TEST_F(CatalogueFill, SearchWithoutAreasDoesNothing) {
    catalogue->openCatalogue();
    lineNameEdit->setText(QStringLiteral("x"));
    catalogue->searchLineName();
    EXPECT_EQ(tree->model()->size(), 0);
    EXPECT_TRUE(prompts.shown().isEmpty());
}

}  // namespace
}  // namespace vemo::test
