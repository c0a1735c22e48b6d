// The settings dialog attached to the main window: the hidden instance of the start-up loads the
// stored preferences and grabs the stored hotkey, both menu items open a fresh dialog that is
// freed afterwards, and in the demo run a DNS choice lands in the resolver held in memory.
#include "app/settings_wiring.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/client_session.h"
#include "app/hostnet_wiring.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "platform/resolver/resolver.h"
#include "platform/simulated/simulated_resolver.h"
#include "settings/settings_dialog.h"
#include "support/echo_scripted_icmp.h"
#include "support/qt_print.h"
#include "support/settings_fixture.h"

namespace vemo::test {
namespace {

// Runs `whileOpen` on the dialog the action opens, from inside its modal loop.
void openSettings(MainWindow& frm, QAction* action,
                  const std::function<void(SettingsDialog&)>& whileOpen) {
    QTimer::singleShot(0, &frm, [&frm, whileOpen] {
        SettingsDialog* dialog = frm.findChild<SettingsDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isModal());
        whileOpen(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    action->trigger();
}

TEST(SettingsWiring, TheStartUpInstanceLoadsTheStoredHotkeyAndLeavesNoWindow) {
    SettingsSandbox box;
    box.storeSwitch("shortcutkeycheck", true);
    box.storeText("shortcutname", "F9");
    box.storeSwitch("aclcheck", true);
    box.storeText("acltime", "60");
    ScriptedIcmp icmp;
    ClientSession& session = box.session;
    MainWindow frm{session};
    const Subsystems built = wireSubsystems(frm, {icmp, nullptr, &box.hotkeyGrab});
    frm.hooks.createRasComponents();
    EXPECT_EQ(box.hotkeyGrab.grabbed, std::nullopt) << "nothing is loaded before the dialog";

    frm.createFurtherWindows();
    EXPECT_EQ(box.hotkeyGrab.grabbed, 0x78u);
    EXPECT_TRUE(built.preferences->hotkeyOn);
    EXPECT_EQ(built.preferences->hotkeyName, "F9");
    EXPECT_TRUE(built.preferences->lineChangeOn);
    EXPECT_EQ(built.preferences->lineChangeInterval, std::chrono::seconds(60));
    EXPECT_EQ(frm.findChild<SettingsDialog*>(), nullptr);
}

TEST(SettingsWiring, BothMenuItemsOpenAFreshDialogThatIsFreedAfterwards) {
    SettingsSandbox box;
    ScriptedIcmp icmp;
    ClientSession& session = box.session;
    MainWindow frm{session};
    wireSubsystems(frm, {icmp, nullptr, &box.hotkeyGrab});
    box.storeSwitch("redialcheck", true);
    box.storeText("redialtime", "50");
    QPointer<SettingsDialog> first;
    openSettings(frm, frm.settingsAction, [&](SettingsDialog& dialog) {
        first = &dialog;
        EXPECT_EQ(dialog.redialIntervalEdit->text(), "50");
        dialog.redialIntervalEdit->setText("70");
        dialog.okButton->click();
    });
    EXPECT_TRUE(first.isNull()) << "freed after it closed";
    EXPECT_EQ(box.stored("redialtime"), "70");

    box.storeText("redialtime", "80");
    bool opened = false;
    openSettings(frm, frm.traySettingsAction, [&](SettingsDialog& dialog) {
        opened = true;
        EXPECT_EQ(dialog.redialIntervalEdit->text(), "80") << "loaded again";
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(frm.findChild<SettingsDialog*>(), nullptr);
    EXPECT_EQ(box.stored("redialtime"), "80") << "cancelled: nothing stored";
}

// The demo run mounts the interface keys over resolver servers held in memory; a choice made in
// the dialog changes them and never the host's.
TEST(SettingsWiring, InTheDemoRunADnsChoiceLandsInTheResolverHeldInMemory) {
    ShellSandbox box;
    FakeTables tables;
    fillAdapterTables(tables, QStringLiteral("lo"));  // a link every host has
    FakeResolver host;
    host.servers["lo"] = QStringList{"10.53.0.1"};
    platform::SimulatedResolver resolver(host);
    box.context.env.netTables = &tables;
    box.context.env.resolver = &resolver;
    platform::installTcpipInterfaceView(*box.registry, resolver);
    ScriptedIcmp icmp;
    ClientSession& session = box.session;
    MainWindow frm{session};
    const Subsystems built = wireSubsystems(frm, {icmp});
    ASSERT_TRUE(frm.hooks.getLocalDns());
    const DnsManager& dns = built.hostNetwork->dns;
    EXPECT_EQ(dns.state(), DnsServersState::Local);

    openSettings(frm, frm.settingsAction, [](SettingsDialog& dialog) {
        dialog.aliDnsRadio->setChecked(true);
        dialog.okButton->click();
    });
    EXPECT_EQ(resolver.activeServers("lo"), (QStringList{"223.5.5.5", "223.6.6.6"}));
    EXPECT_EQ(dns.state(), DnsServersState::ClientSet);
    EXPECT_EQ(host.servers["lo"], QStringList{"10.53.0.1"});

    openSettings(frm, frm.settingsAction, [](SettingsDialog& dialog) {
        dialog.recoverDnsRadio->setChecked(true);
        dialog.okButton->click();
    });
    EXPECT_EQ(resolver.clientServers("lo"), QStringList{});
    EXPECT_EQ(resolver.activeServers("lo"), QStringList{"10.53.0.1"});
}

}  // namespace
}  // namespace vemo::test
