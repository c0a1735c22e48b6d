// Drop detection with real links that drop (the stand-in pppd ends them): the report, the
// redial with its interval, the redial limit, and the drop that follows a change of the
// network under the link.
#include "vpn/drop_detection.h"

#include <QPushButton>
#include <functional>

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
    EXPECT_EQ(status(), QStringLiteral("已断开连接"));
    EXPECT_FALSE(view().connectLocked());
    EXPECT_FALSE(engine->timers().traffic->enabled());
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_TRUE(engine->timers().dropCheck->enabled()) << "the report repeats until a link is up";
    EXPECT_EQ(connection.redials, 0);
}

TEST_F(DropDetectionTest, WithRedialTheSameLineIsDialedAgainAndThePeriodChanges) {
    preferences.redialOn = true;
    preferences.redialInterval = std::chrono::seconds(5);
    connectAndDrop({"outcome=up", "interface=tunr1"});
    EXPECT_EQ(connection.redials, 1);
    EXPECT_EQ(engine->timers().dropCheck->interval(), 5000);
    EXPECT_EQ(view().chosenLine().line, QStringLiteral("上海电信1"));
    EXPECT_TRUE(serveUntil([this] { return connection.connected; }))
        << "the redial's link up is acted on at once too";
}

TEST_F(DropDetectionTest, AtTheRedialLimitADropGetsOneLastRedialAndDetectionStops) {
    preferences.redialOn = true;
    connection.redials = kRedialLimit - 1;
    connectAndDrop();
    EXPECT_EQ(connection.redials, kRedialLimit);
    EXPECT_NE(connection.handle, 0u) << "the last redial was made";
    EXPECT_FALSE(engine->timers().dropCheck->enabled());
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

// The network changes under a connected link and the tunnel goes with it (pppd ends the link
// whose packets no longer reach the server): the dialer's report runs the drop check at once,
// so the redial does not wait for the check's 20 s tick.
struct NetworkChange {
    const char* name;
    std::function<QList<QStringList>(const GatewayNet&)> steps;  // `ip` arguments, in order
};

class DropAfterANetworkChange : public DropDetectionTest,
                                public ::testing::WithParamInterface<NetworkChange> {};

TEST_P(DropAfterANetworkChange, TheRedialIsMadeAtOnce) {
    preferences.redialOn = true;
    preferences.cutOffLocalNetwork = true;
    const QDateTime start = clock.now();
    useScenario({"outcome=up", "interface=tunr3", "drop_after_ms=1500"});
    signIn();
    ASSERT_NO_FATAL_FAILURE(connectUp(QStringLiteral("上海电信1")));
    const quint32 first = handle();
    useScenario({"outcome=up", "interface=tunr4"});
    for (const QStringList& step : GetParam().steps(*net)) {
        bool ok = false;
        net->client.ip(step, &ok);
        ASSERT_TRUE(ok) << "ip " << step.join(' ').toStdString();
    }
    ASSERT_TRUE(connection.connected) << "the link dropped before the network changed";
    ASSERT_TRUE(serveUntil([this] { return dropBalloonShown(); })) << "the drop went unseen";
    EXPECT_FALSE(net->client.ip({"-o", "link", "show"}).contains(QStringLiteral("tunr3")))
        << "the tunnel is still there: no drop of the kind this is about";
    EXPECT_NE(handle(), first);
    EXPECT_NE(handle(), 0u) << "no redial at the drop";
    EXPECT_EQ(connection.redials, 1);
    ASSERT_TRUE(serveUntil([this] { return connection.connected; })) << status().toStdString();
    EXPECT_EQ(clock.now(), start) << "a drop check tick was needed";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DropAfterANetworkChange,
    ::testing::Values(NetworkChange{"AnotherDefaultGatewayOnTheLink",
                                    [](const GatewayNet& n) {
                                        const QString other =
                                            QStringLiteral("10.%1.0.254").arg(n.subnet);
                                        return QList<QStringList>{{"route", "replace", "default",
                                                                   "via", other, "dev", n.lan}};
                                    }},
                      NetworkChange{"TheLanLinkDownAndUp",
                                    [](const GatewayNet& n) {
                                        return QList<QStringList>{{"link", "set", n.lan, "down"},
                                                                  {"link", "set", n.lan, "up"},
                                                                  {"route", "add", "default", "via",
                                                                   n.gatewayAddress, "dev", n.lan}};
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemo::test
