// The monitor's timers on the test clock, following real stand-in pppd dials in the test's
// namespace: the connected step with its routes, DNS, entry and timers; the failure texts; the
// 14 s deadline; the traffic display and the connected balloon.
#include "vpn/connection_monitor.h"

#include <QFile>

#include "support/engine_fixture.h"

namespace vemo::test {
namespace {

using platform::RasCode;

class ConnectionMonitorTest : public EngineTest {};

TEST_F(ConnectionMonitorTest, TheConnectedStepSteersRoutesAndDnsDeletesTheEntryAndSwapsTimers) {
    useScenario({"outcome=up", "interface=tunm0", "address=10.64.0.2", "peer=10.64.0.1"});
    // The line is named by its address, so the host route to the server can be looked up by that
    // same address further down.
    signIn(linesAt({"192.0.2.10"}));
    // This preference takes the local default route away once the link is up. The tunnel's own
    // packets then still need a way to the server, which is why the two route checks below belong
    // together.
    preferences.cutOffLocalNetwork = true;
    dns().setChosenServers(QStringLiteral("10.64.0.53"));
    chooseLine(QStringLiteral("192.0.2.10"));
    const QDateTime clicked = clock.now();
    connectChosen();
    // Without this check, finding no entry file after the link is up would prove nothing.
    EXPECT_TRUE(QFile::exists(entryPath()));
    // The test clock stands still: no status poll runs, the dialer's report decides at once.
    ASSERT_TRUE(serveUntil([this] { return connection.connected; }));
    EXPECT_EQ(clock.now(), clicked);
    EXPECT_EQ(status(), QStringLiteral("连接成功"));
    EXPECT_EQ(view().text(ConnectionField::Panel0), QStringLiteral("服务器连接成功"));
    EXPECT_TRUE(view().highlighted(ConnectionField::Status));
    EXPECT_FALSE(QFile::exists(entryPath())) << "the link runs on without its entry";
    EXPECT_EQ(state(), RasCode::kConnected);
    EXPECT_FALSE(engine->timers().dialStatus->enabled());
    EXPECT_FALSE(engine->timers().dialDeadline->enabled());
    EXPECT_TRUE(engine->timers().traffic->enabled());
    EXPECT_TRUE(engine->timers().dropCheck->enabled());
    EXPECT_FALSE(engine->timers().statusCheck->enabled()) << "own credentials: no status checks";
    EXPECT_EQ(view().look(), ConnectionLook::Connected) << "line list and games locked";

    const QStringList routes = net->routes();
    // The pattern names the local gateway, so a default route through the tunnel does not count
    // against the test.
    EXPECT_FALSE(routes.filter(QRegularExpression("^default via " + net->gatewayAddress)).size())
        << "stop-local removed the local default route: " << routes.join(" | ").toStdString();
    // Exactly one host route must lead to the server through the old gateway. None would cut the
    // tunnel off from its server, and two would leave one behind at the disconnect.
    EXPECT_EQ(
        routes.filter(QRegularExpression("^192\\.0\\.2\\.10 via " + net->gatewayAddress)).size(), 1)
        << routes.join(" | ").toStdString();
    EXPECT_TRUE(resolvConf().contains("10.64.0.53")) << resolvConf().toStdString();

    engine->disconnectByUser();
    EXPECT_FALSE(resolvConf().contains("10.64.0.53")) << "the local servers are back";
    EXPECT_TRUE(resolvConf().contains(net->gatewayAddress.toUtf8()));
    // The pattern stops after the address, so a leftover host route is found whatever gateway it
    // names.
    EXPECT_EQ(net->routes().filter(QRegularExpression("^192\\.0\\.2\\.10 ")).size(), 0);
}

TEST_F(ConnectionMonitorTest, TrafficAndTheBalloonFollowTheUpLink) {
    useScenario({"outcome=up", "interface=tunm1"});
    signIn();
    connectUp(QStringLiteral("上海电信1"));
    // The link came up at the click's instant (the test clock stood still); the connected step
    // enabled rast12 again, which starts its 4 s period anew.
    clock.advance(4000);
    // The byte counts depend on the real link, so just the start and the end of the line are
    // compared. Four seconds after the click the online time reads 00:00:04.
    EXPECT_TRUE(view().text(ConnectionField::Traffic).startsWith(QStringLiteral("已加速:")));
    EXPECT_TRUE(view().text(ConnectionField::Traffic).endsWith(QStringLiteral("在线时间:00:00:04")))
        << view().text(ConnectionField::Traffic).toStdString();
    EXPECT_EQ(view().text(ConnectionField::Panel1), view().text(ConnectionField::Traffic));
    EXPECT_TRUE(view().highlighted(ConnectionField::Traffic));
    // The notice's 1000 ms period lies within the 4000 ms advanced above. It has run and switched
    // itself off, so there is one balloon and not four.
    EXPECT_FALSE(engine->timers().connectedNotice->enabled());
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].kind, ShownPrompt::Kind::Balloon);
    EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("用户名:demo\n包月用户"));
    EXPECT_EQ(prompts.shown()[0].timeoutMs, 10000);
    EXPECT_EQ(prompts.shown()[0].caption, view().caption());
    EXPECT_EQ(view().trayHint(), view().caption());
    EXPECT_EQ(view().minimizeCalls(), 0) << "the preference keeps the view up";
}

TEST_F(ConnectionMonitorTest, TheConnectedNoticeHidesTheViewWhenThePreferencesAsk) {
    useScenario({"outcome=up", "interface=tunm2"});
    preferences.minimizeToTray = true;
    signIn();
    connectUp(QStringLiteral("上海电信1"));
    // The link is already up here, yet the view must stay until the notice's own tick 1000 ms
    // later.
    EXPECT_EQ(view().minimizeCalls(), 0) << "before the notice's tick";
    clock.advance(1000);
    EXPECT_EQ(view().minimizeCalls(), 1);
    EXPECT_EQ(view().trayHint(), view().caption());
    // Room for four more ticks of the 1000 ms notice timer: a count still at 1 shows that the
    // timer did not stay on.
    clock.advance(4000);
    EXPECT_EQ(view().minimizeCalls(), 1) << "the notice runs once a link";
}

struct FailureCase {
    int pppdStatus;
    const char* text;
};

class DialFailure : public ConnectionMonitorTest,
                    public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DialFailure, TheStatusPollShowsTheCodesTextAndLeavesTheWindowIdle) {
    useScenario({"outcome=exit", QString("exit_status=%1").arg(GetParam().pppdStatus)});
    signIn();
    context.ui.language = Language::English;
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    // A handle other than 0 shows that the dial did start. The failure comes later, through the
    // status poll, and not as a start error.
    ASSERT_NE(handle(), 0u);
    // Waits in real time until pppd's end is known. The test clock has not moved yet, so the
    // single poll period advanced next finds a settled dial.
    waitForDial(isSettled);
    clock.advance(1000);
    EXPECT_EQ(status(), QString::fromUtf8(GetParam().text));
    EXPECT_FALSE(connection.connected);
    EXPECT_EQ(connection.handle, 0u) << "hung up";
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(view().connectLocked());
    EXPECT_EQ(view().look(), ConnectionLook::FailedWithEncryption) << "disconnect not usable";
    EXPECT_FALSE(engine->timers().dialStatus->enabled());
    EXPECT_FALSE(engine->timers().dialDeadline->enabled());
    EXPECT_FALSE(engine->timers().traffic->enabled());
    // The notice timer was switched on for this dial and never got a link to announce, so it stays
    // on, unlike after a successful dial.
    EXPECT_TRUE(engine->timers().connectedNotice->enabled()) << "waits for a later dial";
}

// Statuses 19, 2 and 6 lead to the codes 691, 633 and 720. Status 4 leads to 20001, whose words
// come from the table of Linux failures.
INSTANTIATE_TEST_SUITE_P(
    StandIn, DialFailure,
    ::testing::Values(FailureCase{19, "Error:691 Username or password cannot be verified"},
                      FailureCase{2,
                                  "Error:633 System fault, please open the client or restart "
                                  "the computer"},
                      FailureCase{6, "Error:720 Unable to connect, please replace the line"},
                      FailureCase{4,
                                  "Error:20001 No PPP support in the system kernel (/dev/ppp is "
                                  "missing): load the PPP module or ask your administrator"}));

TEST_F(ConnectionMonitorTest, ADialNeitherUpNorFailedEndsAtTheFourteenSecondDeadline) {
    useScenario({"outcome=wait"});
    signIn();
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    // The deadline must meet a pppd that is really running. Otherwise the later check that no
    // connection is active would hold from the start.
    ASSERT_EQ(waitForDial(isDialing), RasCode::kConnectDevice);
    // The 1000 ms status poll has had 13 periods by now, and a dial that is still waiting must not
    // pass for a failed one. The next 1000 ms complete the 14000 ms of the deadline.
    clock.advance(13000);
    EXPECT_EQ(state(), RasCode::kConnectDevice) << "still dialing before the deadline";
    clock.advance(1000);
    EXPECT_EQ(status(), QStringLiteral("不能连接，请更换其它线路再试"));
    EXPECT_FALSE(dialer->firstActiveConnection().has_value()) << "pppd is gone";
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(engine->timers().dialDeadline->enabled());
    // Differs from a dial that fails by itself: there the poll finds the failure and stops, here
    // the deadline ends the dial and leaves the poll on.
    EXPECT_TRUE(engine->timers().dialStatus->enabled()) << "the poll keeps running";
    EXPECT_FALSE(view().connectLocked());
    EXPECT_TRUE(view().highlighted(ConnectionField::Status));
    EXPECT_EQ(view().look(), ConnectionLook::Failed);
}

}  // namespace
}  // namespace vemo::test
