// The next-line choice, the automatic and the one-key line change with its throttle, on the
// window's line tree and the stand-in pppd.
#include "vpn/line_change.h"

#include <QPushButton>
#include <QTreeView>

#include "lines/line_record.h"
#include "lines/line_tree_model.h"
#include "lines/line_tree_view.h"
#include "support/engine_fixture.h"

namespace vemo::test {
namespace {

class LineChangeTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useScenario({"outcome=wait"});
    }
    LineTreeModel& model() { return *built.lineTree->model(); }
    void focusLine(int row) {
        frm->lineTree->setCurrentIndex(model().index(row, 0));
        model().setFocusedRecord(model().record(row).get());
    }
};

TEST_F(LineChangeTest, TheLastLineIsFollowedByTheFirst) {
    signIn(linesAt({"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
    ASSERT_EQ(model().size(), 3);
    const int last = model().size() - 1;
    chooseLine(model().record(last)->name);
    focusLine(last);
    frm->connectButton->click();
    ASSERT_EQ(connection.line, model().record(last)->name);
    engine->lineChange().chooseNextLine();
    EXPECT_EQ(connection.line, model().record(0)->name);
    EXPECT_EQ(model().focusedRecord(), model().record(0).get());
    EXPECT_EQ(frm->lineCombo->currentText(), model().record(0)->name);
    EXPECT_EQ(connection.server, model().record(0)->ip) << "the first line was dialed";
    EXPECT_NE(connection.handle, 0u);
}

TEST_F(LineChangeTest, AListOfOneLineRedialsThatLineAfterTwoSeconds) {
    signIn(linesAt({"192.0.2.7"}));
    chooseLine(QStringLiteral("192.0.2.7"));
    focusLine(0);
    const qint64 before = clock.elapsedMs();
    engine->lineChange().chooseNextLine();
    EXPECT_EQ(clock.elapsedMs() - before, 2000);
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.7"));
    EXPECT_NE(connection.handle, 0u);
}

TEST_F(LineChangeTest, TheAutomaticChangeDialsTheNextLineAndKeepsItsTimer) {
    signIn(linesAt({"192.0.2.1", "192.0.2.2"}));
    built.preferences->lineChangeOn = true;
    built.preferences->lineChangeInterval = std::chrono::seconds(30);
    chooseLine(QStringLiteral("192.0.2.1"));
    focusLine(0);
    frm->connectButton->click();
    ASSERT_TRUE(engine->timers().lineChange->enabled());
    clock.advance(40000);
    EXPECT_EQ(frm->lineCombo->currentText(), QStringLiteral("192.0.2.2"));
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.2"));
    EXPECT_TRUE(engine->timers().lineChange->enabled());
}

TEST_F(LineChangeTest, ASecondOneKeyChangeWithinTheThrottleOnlyWarns) {
    signIn(linesAt({"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
    built.preferences->hotkeyOn = true;
    chooseLine(QStringLiteral("192.0.2.1"));
    focusLine(0);
    frm->oneKeyChangeAction->trigger();
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.2"));
    EXPECT_TRUE(engine->timers().lineChangeThrottle->enabled());
    frm->oneKeyChangeAction->trigger();
    EXPECT_EQ(prompts.texts().value(0),
              QStringLiteral("你更换IP太频繁了，别累坏了，请稍等一下即可"));
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.2")) << "nothing changed";
    clock.advance(15000 - 1);
    EXPECT_TRUE(engine->timers().lineChangeThrottle->enabled());
    const qint64 before = clock.elapsedMs();
    clock.advance(1);
    EXPECT_FALSE(engine->timers().lineChangeThrottle->enabled());
    EXPECT_EQ(clock.elapsedMs() - before, 1 + 12000) << "the throttle ends after its own wait";
    prompts.clear();
    focusLine(2);
    frm->oneKeyChangeAction->trigger();
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.1")) << "from the line the user selected";
}

}  // namespace
}  // namespace vemo::test
