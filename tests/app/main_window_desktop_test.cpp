// The main window on a real X display with and without a tray: the titles the window manager
// shows, and a minimise that never hides the window where no icon can bring it back.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "account/update_prompt.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "core/localization.h"
#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"
#include "support/x_session.h"

namespace vemo {
namespace {

using test::ShellSandbox;

bool trayerInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty();
}

TEST(MainWindowOnX, TitlesAreExactlyTheCaptions) {
    VEMO_RUN_UNDER_X();
    ShellSandbox sandbox;
    for (const int languageId : {1, 2, 3}) {
        SCOPED_TRACE(languageId);
        sandbox.context.ui.language = static_cast<Language>(languageId);
        sandbox.context.ui.title = titleForLanguage(static_cast<Language>(languageId));
        ClientSession& session = sandbox.session;
        MainWindow frm{session};
        frm.applyLanguage();
        frm.show();
        UpdatePrompt prompt(sandbox.context, QString(), &frm);
        prompt.show();
        EXPECT_EQ(test::windowManagerTitle(&frm),
                  titleForLanguage(static_cast<Language>(languageId)));
        EXPECT_EQ(test::windowManagerTitle(&prompt), prompt.windowTitle());
        EXPECT_FALSE(prompt.windowTitle().isEmpty());
    }
}

TEST(MainWindowOnX, AMinimiseHidesTheWindowOnlyWhileTheIconCanBringItBack) {
    if (!trayerInstalled()) GTEST_SKIP() << "needs a tray host: trayer is not installed";
    VEMO_RUN_UNDER_X();
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    frm.hooks.terminate = [](int) {};
    frm.show();

    // A tray on the desktop, but the icon is not enabled (before the login ended).
    test::TrayHost panel;
    ASSERT_TRUE(panel.start());
    frm.minimizeToTray();
    EXPECT_TRUE(frm.isVisible());

    frm.showNormal();
    frm.trayIcon->setEnabled(true);
    ASSERT_TRUE(test::waitUntil([&] { return frm.trayIcon->shown(); }));
    frm.minimizeToTray();
    EXPECT_FALSE(frm.isVisible());
    frm.showFromTray();
    EXPECT_TRUE(frm.isVisible());
}

TEST(MainWindowOnX, WithoutATrayAMinimiseKeepsTheWindowOnTheTaskBar) {
    VEMO_RUN_UNDER_X();
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    frm.hooks.terminate = [](int) {};
    frm.trayIcon->setEnabled(true);
    frm.show();
    frm.minimizeToTray();
    EXPECT_TRUE(frm.isVisible());
    frm.showNormal();
    frm.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frm.isVisible());
}

}  // namespace
}  // namespace vemo
