/*
 * SetUp builds the whole client around a running demo service, and a test then calls signIn, picks
 * a line with chooseLine and works the window through frm. The order in SetUp matters: the service
 * must be up before its address can be copied into the settings, the simulated layers must be
 * installed before the dialer takes their tables, and the dialer must exist before the window is
 * wired to it. The parts are joined by plain pointers to the fixture's members.
 */
#pragma once
// The main window wired as the demo run builds it: the simulated dialer with routes and resolver
// in memory, the demo service as the account server, temporary hives and the test clock.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>

#include "account/tokens.h"
#include "app/client_session.h"
#include "app/hostnet_wiring.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "core/client_context.h"
#include "core/host_network_layers.h"
#include "core/service_settings.h"
#include "platform/dialer/dialer.h"
#include "platform/registry/hive_registry.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/fake_clock.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

namespace vemo::test {

class DemoDial : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString error;
        auto loaded = loadServiceSettings(DemoService::serviceConfigPath(), &error);
        ASSERT_TRUE(loaded) << error.toStdString();
        // Copied into a member because the addresses are changed below and env.service keeps
        // pointing at it.
        service = *loaded;
        ASSERT_TRUE(demo.start(demoArguments(), &error)) << error.toStdString();
        // The port is chosen anew at each start, so these addresses can be filled in only once
        // start has returned.
        service.discovery = service.fallback = service.banner = demo.hostPort();
        registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"),
                                                            dir.filePath("machine.reg"));
        Env& env = context.env;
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
        // Gives tests one host whose simulated dial is set to fail, with code 691.
        settings.simulatedFailures.insert(QStringLiteral("127.0.0.12"), 691);
        dialer = platform::makeDialer(settings, &clock);
        frm = std::make_unique<MainWindow>(session);
        built = wireSubsystems(*frm, {icmp, dialer.get(), nullptr});
        frm->hooks.createRasComponents();
        frm->pptpRadio->setChecked(true);
    }
    // The wiring was handed a plain pointer to the dialer, so the window goes first. Both are gone
    // before the session, the layers and the clock they were built on.
    void TearDown() override {
        frm.reset();
        dialer.reset();
    }
    // Signed in as user with the demo service's line list in the window.
    void signIn(const QString& user = QStringLiteral("demo"),
                const QString& password = QStringLiteral("demo123")) {
        // Fills in the session by hand as if a login had succeeded, instead of going through the
        // window's login.
        account.loginOk = true;
        account.hosts.main = account.hosts.backup = account.addressQueryHost = demo.hostPort();
        account.userName = user;
        account.password = password;
        account.accountInfo = QStringLiteral("包月用户 到期日期2031-01-01");
        // The tokens are made from the name and password, so both must be set by now.
        makeTokens(account.tokens, account.userName, account.password, service);
        makeSessionTokens(account.tokens, service);
        frm->loadLineList(account.userName);
        frm->firstShowWork();
    }
    // Walks the areas until one lists the name, and leaves that area and line selected. For a line
    // in the third area, findText gives -1 for areas 0 and 1, then a match at area 2 ends the
    // loop. If no area has it, the last one stays selected and the test is marked failed but
    // carries on.
    void chooseLine(const QString& name) {
        for (int area = 0; area < frm->areaCombo->count(); ++area) {
            frm->areaCombo->setCurrentIndex(area);
            // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user,
            // so it is emitted by hand.
            emit frm->areaCombo->activated(area);
            const int line = frm->lineCombo->findText(name);
            if (line >= 0) return frm->lineCombo->setCurrentIndex(line);
        }
        ADD_FAILURE() << "no line " << name.toStdString();
    }
    // The window as the user sees it, for a look at the round (VEMO_SCREENSHOTS=folder).
    void screenshot(const char* name) {
        // Unset or empty means no picture. With the folder "shots", the name "dialed" is saved as
        // shots/dialed.png; the folder must already exist, since saving does not create it.
        const QString folder = qEnvironmentVariable("VEMO_SCREENSHOTS");
        if (folder.isEmpty()) return;
        frm->resize(700, 520);
        frm->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + ".png");
    }

    // Extra command line arguments for the demo service. SetUp calls this on the finished object,
    // so an override in a derived fixture takes effect.
    virtual QStringList demoArguments() const { return {}; }

    Subsystems built;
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
    ClientSession session;
    // These references are shorthand for parts of session, which must stay declared above them.
    ClientContext& context = session.context;
    AccountSession& account = session.account;
    ConnectionState& connection = session.connection;
    std::unique_ptr<MainWindow> frm;
};

}  // namespace vemo::test
