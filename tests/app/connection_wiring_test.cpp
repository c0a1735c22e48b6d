// The connection engine as the demo run builds it: the simulated dialer with routes and
// resolver in memory, wired into the real main window, against the demo service. The user's
// whole round (connect, connected, traffic, balloon, disconnect, a line that fails) leaves the
// host's own routes and resolver exactly as they were, the local cut-off included.
#include "app/connection_wiring.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "support/demo_dial_fixture.h"
#include "support/netns_fixture.h"

namespace vemo::test {
namespace {

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString hostRoutes() {
    return runProgram(QStringLiteral("ip"), {"-4", "route", "show", "table", "all"});
}

TEST_F(DemoDial, TheUsersRoundIsShownAndTheHostIsLeftAlone) {
    const QString routesBefore = hostRoutes();
    const QByteArray resolverBefore = fileText(QStringLiteral("/etc/resolv.conf"));
    signIn();
    built.preferences->cutOffLocalNetwork = true;  // the cut-off of the local network
    built.hostNetwork->dns.setChosenServers(QStringLiteral("10.66.0.53"));
    chooseLine(QStringLiteral("上海电信1"));
    frm->connectButton->click();
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("正在建立连接（模拟拨号）"));
    screenshot("1-dialing");
    // The link comes up after a second; the status poll sees it at its next tick.
    clock.advance(2000);
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("连接成功（模拟拨号）"));
    EXPECT_TRUE(connection.connected);
    EXPECT_EQ(hostRoutes(), routesBefore) << "the cut-off and the tunnel live in memory";
    EXPECT_EQ(fileText(QStringLiteral("/etc/resolv.conf")), resolverBefore);
    clock.advance(4000);
    EXPECT_TRUE(frm->trafficLabel->text().startsWith(QStringLiteral("已加速:")));
    EXPECT_TRUE(frm->trafficLabel->text().endsWith(QStringLiteral("在线时间:00:00:06")));
    ASSERT_FALSE(prompts.shown().isEmpty());
    EXPECT_EQ(prompts.shown().first().kind, ShownPrompt::Kind::Balloon);
    EXPECT_EQ(prompts.shown().first().text,
              QStringLiteral("用户名:demo\n包月用户 到期日期2031-01-01"));
    screenshot("2-connected");

    frm->disconnectButton->click();
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("连接已经断开"));
    screenshot("3-disconnected");

    chooseLine(QStringLiteral("故障演示线路"));
    frm->connectButton->click();
    clock.advance(2000);
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("错误：691 用户名和密码无法验证"));
    EXPECT_TRUE(frm->connectButton->isEnabled());
    screenshot("4-failed");

    frm->hooks.exitRoutes();
    EXPECT_EQ(hostRoutes(), routesBefore);
    EXPECT_EQ(fileText(QStringLiteral("/etc/resolv.conf")), resolverBefore);
}

}  // namespace
}  // namespace vemo::test
