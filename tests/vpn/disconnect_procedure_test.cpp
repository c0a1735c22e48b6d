// The disconnect and the hang-up with the stand-in pppd: during a dial, after a link was up,
// and at exit while connected.
#include "vpn/disconnect_procedure.h"

#include <QFile>
#include <QPushButton>

#include "app/main_window_connection_view.h"
#include "platform/tray/tray.h"
#include "support/engine_fixture.h"
#include "vpn/connection_looks.h"

namespace vemo::test {
namespace {

using platform::RasCode;

class DisconnectProcedureTest : public EngineTest {
  protected:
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
    frm->connectButton->click();
    ASSERT_EQ(waitForDial(isDialing), RasCode::kConnectDevice);
    const QString entry = entryPath();
    frm->disconnectButton->click();
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("连接已经断开"));
    EXPECT_EQ(frm->hiddenStatusPanels[0]->text(), QStringLiteral("连接已断开"));
    EXPECT_TRUE(engine->timers().dialStatus->enabled());
    EXPECT_TRUE(engine->timers().connectedNotice->enabled());
    EXPECT_FALSE(engine->timers().dialDeadline->enabled());
    EXPECT_TRUE(frm->connectButton->isEnabled());
    clock.advance(20000);
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("连接已经断开")) << "no failure is made up";
}

TEST_F(DisconnectProcedureTest, TheTrafficTextStaysInTheNormalColourAfterADisconnect) {
    useScenario({"outcome=up", "interface=tund0"});
    signIn();
    connectUp(QStringLiteral("上海电信1"));
    clock.advance(4000);
    const QString traffic = frm->trafficLabel->text();
    ASSERT_FALSE(traffic.isEmpty());
    frm->disconnectButton->click();
    EXPECT_FALSE(linkExists("tund0"));
    EXPECT_EQ(frm->trafficLabel->text(), traffic);
    EXPECT_FALSE(isRed(frm->trafficLabel));
    EXPECT_FALSE(engine->timers().traffic->enabled());
    EXPECT_FALSE(engine->timers().dropCheck->enabled());
    EXPECT_FALSE(connection.connected);
}

TEST_F(DisconnectProcedureTest, TheTrayShowsTheLinkOnlyWhileItIsUp) {
    useScenario({"outcome=up", "interface=tund0"});
    signIn();
    EXPECT_FALSE(frm->trayIcon->showsConnected());
    connectUp(QStringLiteral("上海电信1"));
    EXPECT_TRUE(frm->trayIcon->showsConnected());
    frm->disconnectButton->click();
    EXPECT_FALSE(frm->trayIcon->showsConnected());
    connectUp(QStringLiteral("上海电信1"));
    ASSERT_TRUE(frm->trayIcon->showsConnected());
    // A new dial over a live link (a line change) hangs the old one up first.
    engine->disconnecter().disconnectForLineChange();
    EXPECT_FALSE(frm->trayIcon->showsConnected());
}

TEST_F(DisconnectProcedureTest, OnlyTheUsersDisconnectStopsTheLineChange) {
    signIn();
    engine->timers().lineChange->setEnabled(true);
    engine->disconnecter().disconnectForLineChange();
    EXPECT_TRUE(engine->timers().lineChange->enabled());
    frm->hooks.disconnectLine();
    EXPECT_FALSE(engine->timers().lineChange->enabled());
}

TEST_F(DisconnectProcedureTest, HangingUpBeforeTheFirstConnectDoesNothing) {
    signIn();
    engine->disconnecter().hangUpVpn();
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_TRUE(connection.entryName.isEmpty());
}

TEST_F(DisconnectProcedureTest, ExitWhileConnectedRestoresRoutesAndDnsAndHangsUp) {
    useScenario({"outcome=up", "interface=tunx0"});
    const QStringList routesBefore = net->routes();
    const QByteArray resolverBefore = resolvConf();
    signIn(linesAt({"192.0.2.20"}));
    built.preferences->cutOffLocalNetwork = true;
    built.hostNetwork->dns.setChosenServers(QStringLiteral("10.64.0.53"));
    connectUp(QStringLiteral("192.0.2.20"));
    ASSERT_NE(net->routes(), routesBefore);
    prompts.answer(platform::PromptButton::Yes);
    frm->requestClose();
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(linkExists("tunx0"));
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
    EXPECT_EQ(net->routes(), routesBefore);
    EXPECT_EQ(resolvConf(), resolverBefore);
}

}  // namespace
}  // namespace vemo::test
