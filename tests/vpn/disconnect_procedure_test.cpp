// The disconnect and the hang-up with the stand-in pppd: during a dial, after a link was up,
// and at exit while connected.
#include "vpn/disconnect_procedure.h"

#include <QFile>

#include "support/engine_fixture.h"

namespace vemo::test {
namespace {

using platform::RasCode;

class DisconnectProcedureTest : public EngineTest {
  protected:
    // Asks for the interface by name in the client's namespace and goes by whether the command
    // succeeded. The output is not looked at.
    bool linkExists(const QString& name) const {
        bool ok = false;
        net->client.ip({"link", "show", name}, &ok);
        return ok;
    }
};

TEST_F(DisconnectProcedureTest, DisconnectingDuringADialEndsPppdButLeavesThePollRunning) {
    useScenario({"outcome=wait"});
    signIn();
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    ASSERT_EQ(waitForDial(isDialing), RasCode::kConnectDevice);
    // Kept before the disconnect, so that the check afterwards looks for the very file this dial
    // used.
    const QString entry = entryPath();
    engine->disconnectByUser();
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(status(), QStringLiteral("连接已经断开"));
    EXPECT_EQ(view().text(ConnectionField::Panel0), QStringLiteral("连接已断开"));
    EXPECT_TRUE(engine->timers().dialStatus->enabled());
    EXPECT_TRUE(engine->timers().connectedNotice->enabled());
    EXPECT_FALSE(engine->timers().dialDeadline->enabled());
    EXPECT_FALSE(view().connectLocked());
    EXPECT_EQ(view().look(), ConnectionLook::Idle);
    // Covers twenty periods of the poll, which is still on, and goes past the 14 s deadline.
    // Neither may replace the text of the user's disconnect with a failure.
    clock.advance(20000);
    EXPECT_EQ(status(), QStringLiteral("连接已经断开")) << "no failure is made up";
}

TEST_F(DisconnectProcedureTest, TheTrafficTextStaysInTheNormalColourAfterADisconnect) {
    useScenario({"outcome=up", "interface=tund0"});
    signIn();
    connectUp(QStringLiteral("上海电信1"));
    // One period of the traffic timer, so that there is a traffic line to keep.
    clock.advance(4000);
    const QString traffic = view().text(ConnectionField::Traffic);
    // Comparing two empty texts after the disconnect would prove nothing.
    ASSERT_FALSE(traffic.isEmpty());
    engine->disconnectByUser();
    EXPECT_FALSE(linkExists("tund0"));
    EXPECT_EQ(view().text(ConnectionField::Traffic), traffic);
    EXPECT_FALSE(view().highlighted(ConnectionField::Traffic));
    EXPECT_FALSE(engine->timers().traffic->enabled());
    EXPECT_FALSE(engine->timers().dropCheck->enabled());
    EXPECT_FALSE(connection.connected);
}

// The tray follows the connected look (the window's view test shows it does).
TEST_F(DisconnectProcedureTest, TheTrayShowsTheLinkOnlyWhileItIsUp) {
    useScenario({"outcome=up", "interface=tund0"});
    signIn();
    EXPECT_FALSE(view().showsConnected());
    connectUp(QStringLiteral("上海电信1"));
    EXPECT_TRUE(view().showsConnected());
    engine->disconnectByUser();
    EXPECT_FALSE(view().showsConnected());
    // The second link is needed because the line change's disconnect must also be seen to end a
    // live one.
    connectUp(QStringLiteral("上海电信1"));
    ASSERT_TRUE(view().showsConnected());
    // A new dial over a live link (a line change) hangs the old one up first.
    engine->disconnecter().disconnectForLineChange();
    EXPECT_FALSE(view().showsConnected());
}

TEST_F(DisconnectProcedureTest, OnlyTheUsersDisconnectStopsTheLineChange) {
    signIn();
    // Switched on by hand: no dial is needed to see which disconnect touches this timer.
    engine->timers().lineChange->setEnabled(true);
    // This must come before the user's disconnect, which switches the timer off.
    engine->disconnecter().disconnectForLineChange();
    EXPECT_TRUE(engine->timers().lineChange->enabled());
    engine->disconnectByUser();
    EXPECT_FALSE(engine->timers().lineChange->enabled());
}

TEST_F(DisconnectProcedureTest, HangingUpBeforeTheFirstConnectDoesNothing) {
    signIn();
    engine->disconnecter().hangUpVpn();
    // Handle 0 and an empty entry name stand for no connection. The hang-up must cope with that
    // state and leave it as it is.
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_TRUE(connection.entryName.isEmpty());
}

TEST_F(DisconnectProcedureTest, ExitWhileConnectedRestoresRoutesAndDnsAndHangsUp) {
    useScenario({"outcome=up", "interface=tunx0"});
    // Routes and resolver file are recorded before sign-in and dial, as the state that the exit
    // has to bring back.
    const QStringList routesBefore = net->routes();
    const QByteArray resolverBefore = resolvConf();
    signIn(linesAt({"192.0.2.20"}));
    preferences.cutOffLocalNetwork = true;
    dns().setChosenServers(QStringLiteral("10.64.0.53"));
    connectUp(QStringLiteral("192.0.2.20"));
    // Proves that the link did change the routes. Otherwise the comparison at the end would hold
    // without anything being restored.
    ASSERT_NE(net->routes(), routesBefore);
    // No disconnect comes before it: the exit has to do the hang-up and the restoring by itself.
    composed->exit();
    EXPECT_FALSE(linkExists("tunx0"));
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
    // The whole list is compared, so a missing default route and a leftover host route would both
    // be noticed.
    EXPECT_EQ(net->routes(), routesBefore);
    EXPECT_EQ(resolvConf(), resolverBefore);
}

}  // namespace
}  // namespace vemo::test
