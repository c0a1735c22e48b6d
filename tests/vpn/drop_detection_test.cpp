// Drop detection with real links that drop (the stand-in pppd ends them): the report, the
// redial with its interval, and the redial limit.
#include "vpn/drop_detection.h"

#include <QPushButton>

#include "support/engine_fixture.h"

namespace vemo::test {
namespace {

using platform::RasCode;

class DropDetectionTest : public EngineTest {
  protected:
    // Connected to a line whose link drops soon after; waits until it has dropped.
    void connectAndDrop() {
        useScenario({"outcome=up", "interface=tunr0", "drop_after_ms=200"});
        signIn();
        connectUp(QStringLiteral("上海电信1"));
        ASSERT_EQ(waitForDial([](quint32 s) { return s != RasCode::kConnected; }),
                  RasCode::kRemoteDisconnected);
        prompts.clear();
    }
    bool dropBalloonShown() const {
        for (const ShownPrompt& shown : prompts.shown())
            if (shown.kind == ShownPrompt::Kind::Balloon &&
                shown.caption == QStringLiteral("断开提示") &&
                shown.text == QStringLiteral("已经断开连接"))
                return true;
        return false;
    }
};

TEST_F(DropDetectionTest, WithoutRedialADropIsReportedAndTheWindowIsIdle) {
    connectAndDrop();
    clock.advance(20000);
    EXPECT_TRUE(dropBalloonShown());
    EXPECT_FALSE(connection.connected);
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("已断开连接"));
    EXPECT_TRUE(frm->connectButton->isEnabled());
    EXPECT_FALSE(frm->trafficTimer->enabled());
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_TRUE(frm->dropCheckTimer->enabled()) << "the report repeats until a link is up";
    EXPECT_EQ(connection.redials, 0);
}

TEST_F(DropDetectionTest, WithRedialTheSameLineIsDialedAgainAndThePeriodChanges) {
    connectAndDrop();
    built.preferences->redialOn = true;
    built.preferences->redialInterval = std::chrono::seconds(5);
    useScenario({"outcome=up", "interface=tunr1"});
    clock.advance(20000);
    EXPECT_TRUE(dropBalloonShown());
    EXPECT_EQ(connection.redials, 1);
    EXPECT_EQ(frm->dropCheckTimer->interval(), 5000);
    ASSERT_NE(connection.handle, 0u);
    EXPECT_EQ(frm->lineCombo->currentText(), QStringLiteral("上海电信1"));
    ASSERT_EQ(waitForDial(isSettled), RasCode::kConnected);
    clock.advance(1000);
    EXPECT_TRUE(connection.connected);
}

TEST_F(DropDetectionTest, AtTheRedialLimitADropGetsOneLastRedialAndDetectionStops) {
    connectAndDrop();
    built.preferences->redialOn = true;
    connection.redials = kRedialLimit - 1;
    useScenario({"outcome=wait"});
    clock.advance(20000);
    EXPECT_EQ(connection.redials, kRedialLimit);
    EXPECT_NE(connection.handle, 0u) << "the last redial was made";
    EXPECT_FALSE(frm->dropCheckTimer->enabled());
}

}  // namespace
}  // namespace vemo::test
