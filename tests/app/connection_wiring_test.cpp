// The connection engine as the demo run builds it: the simulated dialer with routes and
// resolver in memory, wired into the real main window, against the demo service. The user's
// whole round (connect, connected, traffic, balloon, disconnect, a line that fails) leaves the
// host's own routes and resolver exactly as they were, the local cut-off included.
#include "app/connection_wiring.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "account/tokens.h"
#include "app/host_network_layers.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "core/client_state.h"
#include "core/service_settings.h"
#include "platform/dialer/dialer.h"
#include "platform/registry/hive_registry.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/fake_clock.h"
#include "support/netns_fixture.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

namespace vemo::test {
namespace {

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString hostRoutes() {
    return runProgram(QStringLiteral("ip"), {"-4", "route", "show", "table", "all"});
}

class DemoDial : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = cs().env;
        resetClientState();
        ASSERT_TRUE(dir.isValid());
        QString error;
        auto loaded = loadServiceSettings(DemoService::serviceConfigPath(), &error);
        ASSERT_TRUE(loaded) << error.toStdString();
        service = *loaded;
        ASSERT_TRUE(demo.start({}, &error)) << error.toStdString();
        service.discovery = service.fallback = service.banner = demo.hostport();
        registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"),
                                                            dir.filePath("machine.reg"));
        Env& env = cs().env;
        env.registry = registry.get();
        env.clock = &clock;
        env.prompts = &prompts;
        env.desktop = &desktop;
        env.service = &service;
        env.programDir = dir.path();
        env.webDataDir = dir.filePath("webdata");
        ASSERT_TRUE(layers.installSimulated(env, QString(), &error)) << error.toStdString();
        platform::DialerSettings settings;
        settings.simulated = true;
        settings.simulatedTables = layers.simulatedTables();
        settings.simulatedFailures.insert(QStringLiteral("127.0.0.12"), 691);
        dialer = platform::makeDialer(settings, &clock);
        frm = std::make_unique<MainWindow>();
        wireSubsystems(*frm, {icmp, dialer.get(), nullptr});
        frm->hooks.createRasComponents();
        frm->pptpRadio->setChecked(true);
    }
    void TearDown() override {
        frm.reset();
        dialer.reset();
        resetClientState();
        cs().env = saved;
    }
    void signIn() {
        cs().loginok = true;
        cs().mainhost = demo.hostport();
        cs().username = QStringLiteral("demo");
        cs().userpass = QStringLiteral("demo123");
        cs().accountinfo = QStringLiteral("包月用户 到期日期2031-01-01");
        maketokens(cs().username, cs().userpass);
        makesessiontokens();
        frm->loadLineList(cs().username);
        frm->firstShowWork();
    }
    void chooseLine(const QString& name) {
        for (int area = 0; area < frm->areaCombo->count(); ++area) {
            frm->areaCombo->setCurrentIndex(area);
            emit frm->areaCombo->activated(area);
            const int line = frm->lineCombo->findText(name);
            if (line >= 0) return frm->lineCombo->setCurrentIndex(line);
        }
        ADD_FAILURE() << "no line " << name.toStdString();
    }
    // The window as the user sees it, for a look at the round (VEMO_SCREENSHOTS=folder).
    void screenshot(const char* name) {
        const QString folder = qEnvironmentVariable("VEMO_SCREENSHOTS");
        if (folder.isEmpty()) return;
        frm->resize(700, 520);
        frm->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + ".png");
    }

    Env saved;
    QTemporaryDir dir;
    ServiceSettings service;
    DemoService demo;
    std::unique_ptr<platform::HiveRegistry> registry;
    FakeClock clock;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    ScriptedIcmp icmp;
    HostNetworkLayers layers;
    std::unique_ptr<platform::Dialer> dialer;
    std::unique_ptr<MainWindow> frm;
};

TEST_F(DemoDial, TheUsersRoundIsShownAndTheHostIsLeftAlone) {
    const QString routesBefore = hostRoutes();
    const QByteArray resolverBefore = fileText(QStringLiteral("/etc/resolv.conf"));
    signIn();
    cs().stoplocalflag = QStringLiteral("2");  // the cut-off of the local network
    cs().seldnsvalue = QStringLiteral("10.66.0.53");
    chooseLine(QStringLiteral("上海电信1"));
    frm->connectButton->click();
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("正在建立连接（模拟拨号）"));
    screenshot("1-dialing");
    // The link comes up after a second; the status poll sees it at its next tick.
    clock.advance(2000);
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("连接成功（模拟拨号）"));
    EXPECT_TRUE(cs().isconnected);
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

    frm->hooks.exitroutes();
    EXPECT_EQ(hostRoutes(), routesBefore);
    EXPECT_EQ(fileText(QStringLiteral("/etc/resolv.conf")), resolverBefore);
}

}  // namespace
}  // namespace vemo::test
