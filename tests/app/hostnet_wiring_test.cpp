// The host network part attached to the main window, and the layers installed into Env.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTemporaryDir>

#include "app/client_session.h"
#include "app/hostnet_wiring.h"
#include "app/main_window.h"
#include "core/host_network_layers.h"
#include "core/service_settings.h"
#include "net/iphelper.h"
#include "platform/registry/hive_registry.h"
#include "support/fake_clock.h"
#include "support/fake_tables.h"
#include "support/qt_print.h"
#include "support/scripted_prompts.h"

namespace vemo {
namespace {

// The members are declared so that teardown works backwards: the session goes before the prompts,
// clock, settings and registry its Env points at, and the registry goes before the folder that
// holds its two files. The context reference must follow the session it binds to.
class HostNetWiring : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a folder there is nowhere to put the registry files; a fatal failure in SetUp
        // also keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"),
                                                            dir.filePath("machine.reg"));
        service.banner = QStringLiteral("127.0.0.1:9");
        context.env.registry = registry.get();
        context.env.clock = &clock;
        context.env.prompts = &prompts;
        context.env.service = &service;
        context.env.programDir = dir.path();
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::HiveRegistry> registry;
    ServiceSettings service;
    test::FakeClock clock;
    test::ScriptedPrompts prompts;
    ClientSession session;
    ClientContext& context = session.context;
};

TEST_F(HostNetWiring, HooksReachTheManagersAndTheModeSelectorLoadsModeRoutes) {
    test::FakeTables tables;
    // The tables are declared ahead of the window, so they outlive it and the pointer in Env stays
    // valid.
    context.env.netTables = &tables;
    platform::ForwardRow def;
    def.nextHop = ipv4FromText("10.1.2.1");
    def.interfaceIndex = 2;
    tables.routes = {def};

    MainWindow frm{session};
    HostNetHandlers* hn = wireHostNetwork(frm, nullptr);
    ASSERT_NE(hn, nullptr);
    // Fatal, because getLocalDns is called through its hook just below.
    ASSERT_TRUE(frm.hooks.getLocalDns && frm.hooks.exitRoutes && frm.hooks.loadIpHelper);

    EXPECT_EQ(hn->dns.state(), DnsServersState::NotRead);
    EXPECT_TRUE(frm.hooks.getLocalDns());
    EXPECT_EQ(hn->dns.localGateway(), "10.1.2.1");
    EXPECT_EQ(hn->dns.state(), DnsServersState::Local) << "read once at the first show";

    // A change left out for want of its record is told in a box.
    ASSERT_TRUE(hn->routes.inputs().reportUnrecordedChange);
    hn->routes.inputs().reportUnrecordedChange();
    // Fatal, so that the first box is indexed only when there is one.
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].text, unrecordedChangeMessage(context.ui.language));
    EXPECT_TRUE(unrecordedChangeMessage(context.ui.language)
                    .contains(QStringLiteral("无法在本机注册表中记录")));

    // Both sources are set before the combo changes, since the mode routes are built during that
    // change and checked straight after it.
    hn->setTunnelAddressSource([] { return QStringLiteral("10.8.0.5"); });
    hn->routes.modeRouteStore = [](const QString& section) -> std::optional<QStringList> {
        if (section != "game") return std::nullopt;
        // The middle entry is blank on purpose: slots keep their place, so slot 1 stays empty and
        // the third entry lands in slot 2. The part before the bar becomes the destination and the
        // part after it the mask, while the gateway comes from the tunnel address, 10.8.0.5.
        return QStringList{"1.2.3.0|255.255.255.0", "", "4.5.6.7|255.255.255.255"};
    };
    ASSERT_NE(frm.routeModeCombo, nullptr);
    frm.routeModeCombo->addItem("game");
    frm.routeModeCombo->setCurrentIndex(frm.routeModeCombo->count() - 1);
    const auto& list = hn->routes.modeRoutes;
    EXPECT_EQ(list[0].destination, "1.2.3.0");
    EXPECT_EQ(list[0].gateway, "10.8.0.5");
    EXPECT_TRUE(list[1].destination.isEmpty());
    EXPECT_EQ(list[2].destination, "4.5.6.7");
    EXPECT_EQ(list[2].mask, "255.255.255.255");

    // Back on the all-traffic entry only the direct-address list is built.
    session.account.relayAddress = "10.50.0.9";
    frm.routeModeCombo->setCurrentIndex(0);
    EXPECT_EQ(hn->routes.relayRoutes[0].destination, "10.50.0.9");
    // The relay is reached through the local gateway learned by getLocalDns, not through the
    // tunnel address used for the mode routes.
    EXPECT_EQ(hn->routes.relayRoutes[0].gateway, "10.1.2.1");
}

TEST_F(HostNetWiring, LayersInstallIntoEnvOrRefuseABadSetting) {
    HostNetworkLayers layers;
    QString error;
    // A fresh Env, so the null checks after the refused setting see only what install() did.
    Env env;
    env.registry = registry.get();
    EXPECT_FALSE(layers.install(env, "nonsense", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(env.netTables, nullptr);
    EXPECT_EQ(env.resolver, nullptr);

    // The same layers object is used again: a refused setting must not stop a later good one.
    ASSERT_TRUE(layers.install(env, "resolvconf:" + dir.filePath("resolv.conf"), &error));
    EXPECT_NE(env.netTables, nullptr);
    ASSERT_NE(env.resolver, nullptr);
    EXPECT_EQ(env.resolver->name(), "resolvconf:" + dir.filePath("resolv.conf"));
    // The interface keys are mounted: the loopback interface has a key, made-up ones do not.
    EXPECT_TRUE(registry->openKey(platform::RegRoot::LocalMachine, adapterKey("lo"), false));
    EXPECT_FALSE(
        registry->openKey(platform::RegRoot::LocalMachine, adapterKey("no-such-link0"), false));
}

}  // namespace
}  // namespace vemo
