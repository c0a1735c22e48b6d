// The first show's restore of the last area and line, and the refresh of the line list.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include "support/catalogue_fixture.h"
#include "support/demo_service.h"

namespace vemo::test {
namespace {

// Area A has two lines and area B three, so the names in the tree tell which area was filled, and
// line index 2 exists only in B.
const char* const kTwoAreas =
    "[A]\na1=e,1,1,1\na2=e,1,1,1\n[B]\nb1=e,1,1,1\nb2=e,1,1,1\nb3=e,1,1,1";

struct RestoreCase {
    const char* what;
    const char* savedArea;  // nullptr: value missing
    const char* savedLine;
    // Expected combo indexes, counted from 0. A line of -1 means the area was opened but no line
    // is selected.
    int area;
    int line;
    QStringList tree;
};

class Restore : public CatalogueTest, public ::testing::WithParamInterface<RestoreCase> {};

// The line store and the saved choice must both be in place before openCatalogue, which reads them
// once to fill the combos, the tree and the label.
TEST_P(Restore, OpensTheSavedAreaAndLineOrFallsBackToTheFirst) {
    loadLineStore(lines, QString::fromUtf8(kTwoAreas));
    saveChoice(GetParam().savedArea, GetParam().savedLine);
    catalogue->openCatalogue();
    EXPECT_EQ(items(areaCombo), (QStringList{"A", "B"}));
    EXPECT_EQ(areaCombo->currentIndex(), GetParam().area) << GetParam().what;
    EXPECT_EQ(lineCombo->currentIndex(), GetParam().line) << GetParam().what;
    EXPECT_EQ(treeNames(), GetParam().tree) << GetParam().what;
    // This is an assertion and not an expectation because record(0) is dereferenced next.
    ASSERT_GT(tree->model()->size(), 0);
    EXPECT_EQ(tree->model()->focusedRecord(), tree->model()->record(0).get())
        << "the tree moves to its first node";
    // The expected label is built from the combo's own text, so the check also holds in the case
    // that ends with no line selected.
    EXPECT_EQ(lineLabel->text(), QStringLiteral("当前节点：") + lineCombo->currentText());
    EXPECT_TRUE(prompts.shown().isEmpty());
}

// These names must stay in step with the sections of kTwoAreas.
const QStringList kA{"a1", "a2"};
const QStringList kB{"b1", "b2", "b3"};

// The choice is saved as text holding zero-based indexes: "1" and "2" open B at b3. A bad area
// falls back to the first area and its first line. A bad line depends on its kind: "7" is a number
// beyond B's three lines, so B stays open with index -1, while "x" is no number and discards the
// saved area as well.
INSTANTIATE_TEST_SUITE_P(Saved, Restore,
                         ::testing::Values(RestoreCase{"nothing saved", nullptr, nullptr, 0, 0, kA},
                                           RestoreCase{"saved area and line", "1", "2", 1, 2, kB},
                                           RestoreCase{"no selection saved", "-1", "-1", 0, 0, kA},
                                           RestoreCase{"area not a number", "abc", "1", 0, 0, kA},
                                           RestoreCase{"area empty text", "", "", 0, 0, kA},
                                           RestoreCase{"area beyond the areas", "5", "0", 0, 0, kA},
                                           RestoreCase{"negative area", "-3", "0", 0, 0, kA},
                                           RestoreCase{"line beyond the lines", "1", "7", 1, -1,
                                                       kB},
                                           RestoreCase{"line not a number", "1", "x", 0, 0, kA}));

// With no areas there is no first one to fall back to, so the saved indexes must be ignored and
// the label ends after its prefix.
TEST_F(CatalogueTest, EmptyStoreLeavesEverythingEmpty) {
    saveChoice("1", "1");
    catalogue->openCatalogue();
    EXPECT_EQ(areaCombo->count(), 0);
    EXPECT_EQ(lineCombo->count(), 0);
    EXPECT_EQ(tree->model()->size(), 0);
    EXPECT_EQ(lineLabel->text(), QStringLiteral("当前节点："));
    EXPECT_TRUE(prompts.shown().isEmpty());
}

// The "?" in the third field of a2 stops the tree fill after a1. The line combo still lists both
// names and no prompt appears, unlike a direct areaChanged on such a list, which prompts once and
// leaves the line combo alone.
TEST_F(CatalogueTest, BrokenLineOnFirstShowIsSilent) {
    loadLineStore(lines, QStringLiteral("[A]\na1=e,1,1,1\na2=e,1,?,1"));
    catalogue->openCatalogue();
    EXPECT_EQ(treeNames(), (QStringList{"a1"}));
    EXPECT_EQ(items(lineCombo), (QStringList{"a1", "a2"}));
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(CatalogueTest, RegistryValueOfTheWrongTypeFallsBack) {
    loadLineStore(lines, QString::fromUtf8(kTwoAreas));
    const QString key = QStringLiteral("SOFTWARE\\vemosoftclient");
    context.env.registry->openKey(platform::RegRoot::LocalMachine, key, true);
    // The number 1 would be a valid index for area B, so ending on the first area shows that the
    // value's type counts and not just its content.
    context.env.registry->writeValue(platform::RegRoot::LocalMachine, key, "AREACombobox2",
                                     platform::RegValue::number(1));
    // A false result means no saved choice was applied. The caller then has to select the first
    // area itself, which also fills the tree.
    EXPECT_FALSE(catalogue->loadAreas());
    catalogue->selectFirstArea();
    EXPECT_EQ(areaCombo->currentIndex(), 0);
    EXPECT_EQ(treeNames(), kA);
}

// Runs refreshLines against a demo service, so each test scripts the reply for a path first and
// then checks the lists, the store and the prompts.
class Refresh : public CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        QString error;
        // The test command builds the demo service: without it this fails, never skips.
        ASSERT_TRUE(demo.start({"--record-requests"}, &error)) << error.toStdString();
        // The host directs the refresh to the demo service. The view token and user name set below
        // return in the query string that the first test checks.
        account.hosts.main = demo.hostPort();
        account.userName = QStringLiteral("demo");
        account.tokens.view = QStringLiteral("1234abcd");
    }

    // An empty suffix gives the path ending in "vemoip81.php", and "_en" the one ending in
    // "vemoip81_en.php". A scripted reply is only served if this matches the path the catalogue
    // requests.
    QString path(const char* suffix = "") const {
        return QStringLiteral("/sysadmin/useradmin/flushvpnlistvemoip81%1.php")
            .arg(QString::fromLatin1(suffix));
    }

    DemoService demo;
};

TEST_F(Refresh, NewListReturnsToTheSavedAreaAndItsFirstLine) {
    loadLineStore(lines, QStringLiteral("[Old]\no1=e,1,1,1"));
    saveChoice("1", "2");
    catalogue->openCatalogue();
    ASSERT_TRUE(demo.fixed(path(), "[A]\na1=e,1,1,1\n[B]\nb1=e,1,1,1\nb2=e,1,1,1\n"));
    // Goes through the action, which also checks its connection to the refresh. The exchange is
    // finished when trigger returns, so the results can be read at once.
    refreshLinesAction->trigger();
    EXPECT_EQ(items(areaCombo), (QStringList{"A", "B"}));
    EXPECT_EQ(areaCombo->currentText(), "B");
    EXPECT_EQ(lineCombo->currentIndex(), 0);
    EXPECT_EQ(treeNames(), (QStringList{"b1", "b2"}));
    EXPECT_EQ(lines.store->value("A", "a1"), "e,1,1,1");
    const auto sent = demo.requestsTo(path());
    ASSERT_EQ(sent.size(), 1u);
    // The doubled ampersand is part of the compared text, so the request has to carry it exactly
    // like this.
    EXPECT_TRUE(sent[0].target.endsWith("?viewstr=1234abcd&&viewuser=demo"))
        << sent[0].target.toStdString();
    EXPECT_TRUE(prompts.shown().isEmpty());
}

// The catalogue was never opened here, so the refresh alone must fill the combos and the tree.
// Saved area 4 does not exist in a list of one.
TEST_F(Refresh, SavedChoiceBeyondTheNewListFallsBackToTheFirstArea) {
    saveChoice("4", "0");
    ASSERT_TRUE(demo.fixed(path(), "[A]\na1=e,1,1,1\n"));
    catalogue->refreshLines();
    EXPECT_EQ(areaCombo->currentText(), "A");
    EXPECT_EQ(treeNames(), (QStringList{"a1"}));
}

TEST_F(Refresh, LanguageChoosesTheScript) {
    context.ui.language = Language::English;
    // Only the "_en" path has a scripted reply, so the area can appear only if the language
    // changed the request.
    ASSERT_TRUE(demo.fixed(path("_en"), "[Area]\nl=e,1,1,1\n"));
    catalogue->refreshLines();
    EXPECT_EQ(items(areaCombo), (QStringList{"Area"}));
}

TEST_F(Refresh, NoAnswerKeepsTheStoreAndTheLists) {
    loadLineStore(lines, QString::fromUtf8(kTwoAreas));
    catalogue->openCatalogue();
    // The store is compared as a pointer afterwards, so replacing it with an equal copy would fail
    // the test too.
    const auto store = lines.store;
    const auto nodes = tree->model()->records();
    ASSERT_TRUE(demo.fail(path(), 500));
    catalogue->refreshLines();
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("无法更新服务器列表，请稍后再试"));
    EXPECT_EQ(lines.store, store);
    EXPECT_EQ(tree->model()->records(), nodes);
    EXPECT_EQ(items(areaCombo), (QStringList{"A", "B"}));
}

// What a captive portal or a broken server sends instead of a list is no list: the current one
// stays and the refresh says it failed.
TEST_F(Refresh, ReplyWithoutAnyAreaKeepsTheStoreAndTheLists) {
    loadLineStore(lines, QString::fromUtf8(kTwoAreas));
    catalogue->openCatalogue();
    const auto store = lines.store;
    const auto nodes = tree->model()->records();
    // The second reply has a well-formed line entry but no section header, so entries outside an
    // area do not make a list.
    for (const QByteArray& reply :
         {QByteArray("<html><head><title>Sign in</title></head><body>Wi-Fi</body></html>"),
          QByteArray("a1=e,1,1,1\n; no section\n")}) {
        // Cleared in each round, so the count of 1 below belongs to this reply alone.
        prompts.clear();
        ASSERT_TRUE(demo.fixed(path(), reply));
        catalogue->refreshLines();
        ASSERT_EQ(prompts.shown().size(), 1) << reply.toStdString();
        EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("无法更新服务器列表，请稍后再试"));
        EXPECT_EQ(lines.store, store) << reply.toStdString();
        EXPECT_EQ(tree->model()->records(), nodes);
        EXPECT_EQ(items(areaCombo), (QStringList{"A", "B"}));
    }
}

TEST_F(Refresh, ListTooLargeToShowIsRefusedWithAMessage) {
    loadLineStore(lines, QString::fromUtf8(kTwoAreas));
    catalogue->openCatalogue();
    const auto store = lines.store;
    QByteArray huge = "[A]\n";
    // The loop includes maxItems itself and so writes one key more than the limit. The key is the
    // same each time, which means repeated entries are counted one by one.
    for (int i = 0; i <= LineStore::maxItems; ++i) huge += "k=\n";
    ASSERT_TRUE(demo.fixed(path(), huge));
    catalogue->refreshLines();
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("服务器列表过大（超过100000个地区和线路），无法显示，保留当前列表"));
    EXPECT_EQ(lines.store, store);
    EXPECT_EQ(items(areaCombo), (QStringList{"A", "B"}));
}

TEST_F(Refresh, DuringABatchTestTheListsChangeButTheTreeStays) {
    loadLineStore(lines, QString::fromUtf8(kTwoAreas));
    catalogue->openCatalogue();
    const auto nodes = tree->model()->records();
    // Set after the opening, because a running test refuses tree fills. The refresh still replaces
    // the lists, so the combo shows N while the tree keeps the nodes of A, with one prompt.
    lines.batchTesting = true;
    ASSERT_TRUE(demo.fixed(path(), "[N]\nn1=e,1,1,1\n"));
    catalogue->refreshLines();
    EXPECT_EQ(items(areaCombo), (QStringList{"N"}));
    EXPECT_EQ(tree->model()->records(), nodes);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("请先关闭测速"));
}

TEST_F(Refresh, WindowServesTimersButDropsInputWhileWaiting) {
    // The delay of 1500 ms leaves room for many 50 ms ticks while refreshLines waits.
    ASSERT_TRUE(demo.stall(path(), 1500));
    ASSERT_TRUE(demo.fixed(path(), "[A]\na1=e,1,1,1\n"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Only the first tick types, and it falls inside the wait: refreshLines blocks this
        // function, and the ticker is stopped as soon as it returns.
        if (++ticks == 1) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(lineNameEdit, &key);
        }
    });
    ticker.start(50);
    catalogue->refreshLines();
    ticker.stop();
    EXPECT_GT(ticks, 0) << "the event loop kept running during the exchange";
    EXPECT_EQ(lineNameEdit->text(), "") << "typing during the exchange is dropped";
    EXPECT_EQ(treeNames(), (QStringList{"a1"}));
    // A second key after the exchange shows that the block on input was lifted. The result is "y"
    // and not "xy", so the earlier key was dropped and not queued.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QCoreApplication::sendEvent(lineNameEdit, &key);
    EXPECT_EQ(lineNameEdit->text(), "y") << "input is taken again afterwards";
}

}  // namespace
}  // namespace vemo::test
