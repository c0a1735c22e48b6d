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
    // Connected to a line whose link drops soon after (the scenario for the redial, if any, in
    // force by then); the dialer's report of the drop is acted on at once, the test clock
    // standing still.
    void connectAndDrop(const QStringList& redialScenario = {"outcome=wait"}) {
        useScenario({"outcome=up", "interface=tunr0", "drop_after_ms=300"});
        signIn();
        connectUp(QStringLiteral("上海电信1"));
        const quint32 first = handle();
        useScenario(redialScenario);
        ASSERT_TRUE(serveUntil([this] { return dropBalloonShown(); }));
        EXPECT_NE(handle(), first) << "the dropped link is hung up";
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

TEST_F(DropDetectionTest, WithoutRedialADropIsReportedAtOnceAndTheWindowIsIdle) {
    const QDateTime start = clock.now();
    connectAndDrop();
    EXPECT_EQ(clock.now(), start) << "no drop check tick was needed";
    EXPECT_FALSE(connection.connected);
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("已断开连接"));
    EXPECT_TRUE(frm->connectButton->isEnabled());
    EXPECT_FALSE(frm->trafficTimer->enabled());
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_TRUE(frm->dropCheckTimer->enabled()) << "the report repeats until a link is up";
    EXPECT_EQ(connection.redials, 0);
}

TEST_F(DropDetectionTest, WithRedialTheSameLineIsDialedAgainAndThePeriodChanges) {
    built.preferences->redialOn = true;
    built.preferences->redialInterval = std::chrono::seconds(5);
    connectAndDrop({"outcome=up", "interface=tunr1"});
    EXPECT_EQ(connection.redials, 1);
    EXPECT_EQ(frm->dropCheckTimer->interval(), 5000);
    EXPECT_EQ(frm->lineCombo->currentText(), QStringLiteral("上海电信1"));
    EXPECT_TRUE(serveUntil([this] { return connection.connected; }))
        << "the redial's link up is acted on at once too";
}

TEST_F(DropDetectionTest, AtTheRedialLimitADropGetsOneLastRedialAndDetectionStops) {
    built.preferences->redialOn = true;
    connection.redials = kRedialLimit - 1;
    connectAndDrop();
    EXPECT_EQ(connection.redials, kRedialLimit);
    EXPECT_NE(connection.handle, 0u) << "the last redial was made";
    EXPECT_FALSE(frm->dropCheckTimer->enabled());
}

// Without the dialer's report (a dialer that says nothing), the drop check's tick still finds
// the drop.
TEST_F(DropDetectionTest, TheDropCheckTickStillFindsADropTheDialerDidNotReport) {
    useScenario({"outcome=up", "interface=tunr2"});
    signIn();
    connectUp(QStringLiteral("上海电信1"));
    dialer->blockSignals(true);
    ASSERT_EQ(dialer->hangUp(handle(), 3000), RasCode::kSuccess);
    dialer->blockSignals(false);
    EXPECT_TRUE(connection.connected) << "nobody has looked yet";
    clock.advance(20000);
    EXPECT_TRUE(dropBalloonShown());
    EXPECT_FALSE(connection.connected);
}

}  // namespace
}  // namespace vemo::test
