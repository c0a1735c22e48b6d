/*
 * Drives the main window's close, tray, menu and Enter-key commands and checks what each one sets
 * off. The window's hooks are replaced by recorders that append a word to one shared list, so
 * comparing that list shows both what ran and in what order, without a real dial or process exit.
 * Message boxes and opened pages go through the sandbox, which gives prepared answers and keeps
 * what was shown. A test that expects a question therefore sets the connection state and the
 * answer first and triggers the command afterwards.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/client_session.h"
#include "app/main_window.h"
#include "core/web_page.h"
#include "platform/chinese/chinese.h"
#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using platform::PromptButton;
using platform::PromptIcon;
using test::ShellSandbox;

class MainWindowCommands : public ::testing::Test {
  protected:
    MainWindowCommands() {
        // Recording the exit code instead of ending the process lets the test go on after the
        // window has closed.
        frm.hooks.terminate = [this](int code) {
            calls.append(QStringLiteral("terminate %1").arg(code));
        };
        frm.hooks.hangUpVpn = [this] { calls.append(QStringLiteral("hangupvpn")); };
        // Besides recording the call, this plays the outcome of a disconnect: the flag is cleared
        // at once, or left as it was when disconnectWorks is false.
        frm.hooks.disconnectLine = [this] {
            calls.append(QStringLiteral("btn_disconnClick"));
            session.connection.connected = disconnectWorks ? false : session.connection.connected;
        };
        frm.hooks.connectLine = [this] { calls.append(QStringLiteral("btn_connClick")); };
        frm.hooks.showRegisterDialog = [this] { calls.append(QStringLiteral("register")); };
        frm.hooks.showPasswordDialog = [this] { calls.append(QStringLiteral("password")); };
        frm.hooks.showSettingsDialog = [this] { calls.append(QStringLiteral("settings")); };
    }

    // Declaration order matters: the window holds on to the session inside the sandbox, so the
    // sandbox is built first and destroyed last.
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    QStringList calls;
    // Read when the hook runs, not when it is installed, so a test can change it after the fixture
    // is built.
    bool disconnectWorks = true;
};

TEST_F(MainWindowCommands, CloseWhileConnectedAsksAndNoKeepsRunningMinimised) {
    session.connection.connected = true;
    frm.show();
    // The answer must be in place before close(), because the question is raised and settled
    // inside that call.
    sandbox.prompts.answer(PromptButton::No);
    EXPECT_FALSE(frm.close());
    ASSERT_EQ(sandbox.prompts.shown().size(), 1);
    const test::ShownPrompt& q = sandbox.prompts.shown().first();
    EXPECT_EQ(q.icon, PromptIcon::Question);
    EXPECT_EQ(q.caption, QStringLiteral("塔沃加速器 v8.1"));
    EXPECT_EQ(q.text, QStringLiteral("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"));
    EXPECT_EQ(q.buttons, (QList<PromptButton>{PromptButton::Yes, PromptButton::No}));
    // Neither the hang-up nor the exit may run after No; the refused close turns into a minimise
    // and the connection stays up.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(session.connection.connected);
    EXPECT_TRUE(frm.isMinimized());
}

TEST_F(MainWindowCommands, CloseWhileConnectedAndYesRunsTheExitPath) {
    session.connection.connected = true;
    frm.show();
    sandbox.prompts.answer(PromptButton::Yes);
    frm.close();
    // The disconnect hook is not part of this path: the hang-up runs directly, and it has to come
    // before the exit.
    EXPECT_EQ(calls, (QStringList{"hangupvpn", "terminate 0"}));
}

TEST_F(MainWindowCommands, CloseQuestionInEachLanguage) {
    const struct {
        int languageId;
        QString text;
    } cases[] = {
        {2, "Network is connected, are you sure you want to close it?"},
        {3, platform::simpToTrad("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗")},
    };
    session.connection.connected = true;
    for (const auto& c : cases) {
        // The window already exists when the language changes, so the question's text has to be
        // picked at the moment of asking.
        sandbox.context.ui.language = static_cast<Language>(c.languageId);
        // Drops the previous round's prompt; without this the count below would be 2 in the second
        // round.
        sandbox.prompts.clear();
        sandbox.prompts.answer(PromptButton::No);
        EXPECT_FALSE(frm.confirmClose());
        ASSERT_EQ(sandbox.prompts.shown().size(), 1);
        EXPECT_EQ(sandbox.prompts.shown().first().text, c.text);
    }
}

TEST_F(MainWindowCommands, CloseWhenIdleDoesNotAsk) {
    frm.show();
    frm.close();
    EXPECT_TRUE(sandbox.prompts.shown().isEmpty());
    EXPECT_EQ(calls, (QStringList{"hangupvpn", "terminate 0"}));
}

// The disconnect hook clears the connected flag before the close is handled, so the close finds an
// idle session and asks nothing.
TEST_F(MainWindowCommands, TrayExitDisconnectsFirstWhenConnected) {
    session.connection.connected = true;
    frm.trayExitAction->trigger();
    EXPECT_EQ(calls, (QStringList{"btn_disconnClick", "hangupvpn", "terminate 0"}));
    EXPECT_TRUE(sandbox.prompts.shown().isEmpty());
}

TEST_F(MainWindowCommands, TrayExitStillAsksWhenTheDisconnectDidNotHappen) {
    session.connection.connected = true;
    // The flag stays true after the disconnect call, so the close that follows still asks; No then
    // stops it before the hang-up, leaving one entry in the list.
    disconnectWorks = false;
    sandbox.prompts.answer(PromptButton::No);
    frm.trayExitAction->trigger();
    EXPECT_EQ(calls, QStringList{"btn_disconnClick"});
    EXPECT_EQ(sandbox.prompts.shown().size(), 1);
}

TEST_F(MainWindowCommands, TrayExitWhenIdleJustCloses) {
    frm.trayExitAction->trigger();
    EXPECT_EQ(calls, (QStringList{"hangupvpn", "terminate 0"}));
}

// Ids 0 and 1 share the same texts. The tray entry and the menu entry must show the same box,
// hence two prompts per language.
TEST_F(MainWindowCommands, AboutBoxInEachLanguage) {
    const struct {
        int languageId;
        QString caption;
        QString text;
    } cases[] = {
        {0, "关于", "塔沃加速器 v8.1"},
        {1, "关于", "塔沃加速器 v8.1"},
        {2, "About", "Vemo IP Client v8.1"},
        {3, platform::simpToTrad("关于"), platform::simpToTrad("塔沃加速器 v8.1")},
    };
    for (const auto& c : cases) {
        sandbox.context.ui.language = static_cast<Language>(c.languageId);
        sandbox.prompts.clear();
        frm.trayAboutAction->trigger();
        frm.aboutAction->trigger();
        ASSERT_EQ(sandbox.prompts.shown().size(), 2);
        for (const test::ShownPrompt& shown : sandbox.prompts.shown()) {
            EXPECT_EQ(shown.caption, c.caption);
            EXPECT_EQ(shown.text, c.text);
            EXPECT_EQ(shown.buttons, QList<PromptButton>{PromptButton::Ok});
        }
    }
}

TEST_F(MainWindowCommands, MenuItemsOpenTheirDialogsAndTheRechargeSite) {
    frm.registerAction->trigger();
    frm.changePasswordAction->trigger();
    frm.settingsAction->trigger();
    frm.traySettingsAction->trigger();
    // "settings" appears twice because the menu entry and the tray entry both lead to the same
    // hook.
    EXPECT_EQ(calls, (QStringList{"register", "password", "settings", "settings"}));
    frm.rechargeAction->trigger();
    EXPECT_EQ(sandbox.desktop.opened, QStringList{"http://recharge.example:8080"});
}

TEST_F(MainWindowCommands, ARechargeSiteNoBrowserTookIsShownToOpenByHand) {
    sandbox.desktop.accepts = false;
    sandbox.context.ui.language = Language::English;
    frm.rechargeAction->trigger();
    // The sandbox records the address even when it refuses to open it, so this shows the browser
    // was tried before the message appeared.
    EXPECT_EQ(sandbox.desktop.opened, QStringList{"http://recharge.example:8080"});
    ASSERT_EQ(sandbox.prompts.shown().size(), 1);
    EXPECT_EQ(sandbox.prompts.shown().first().text,
              unopenedPageMessage(Language::English, "http://recharge.example:8080"));
}

// This second window gets a session with just the context filled in and no hooks installed, so
// each action must cope with an unset hook and stay silent.
TEST_F(MainWindowCommands, MenuItemsWithoutTheirSubsystemDoNothing) {
    ClientSession bareSession;
    bareSession.context = sandbox.context;
    MainWindow bare{bareSession};
    bare.registerAction->trigger();
    bare.settingsAction->trigger();
    bare.changePasswordAction->trigger();
    EXPECT_TRUE(sandbox.prompts.shown().isEmpty());
}

TEST_F(MainWindowCommands, ShowMainWindowRestoresFromMinimised) {
    frm.show();
    frm.showMinimized();
    frm.trayShowAction->trigger();
    EXPECT_FALSE(frm.isMinimized());
    EXPECT_TRUE(frm.isVisible());

    // Hidden in the tray: a left click on the icon brings the window back.
    frm.hide();
    emit frm.trayIcon->leftClicked();
    EXPECT_TRUE(frm.isVisible());
}

// Return and the keypad's Enter are different key codes in Qt, so both are sent; the letter A must
// add nothing, which leaves two entries.
TEST_F(MainWindowCommands, EnterOnTheWindowConnects) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(&frm, &enter);
    QKeyEvent keypadEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier,
                          QStringLiteral("\r"));
    QCoreApplication::sendEvent(&frm, &keypadEnter);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&frm, &other);
    EXPECT_EQ(calls, (QStringList{"btn_connClick", "btn_connClick"}));
}

TEST_F(MainWindowCommands, EnterInTheSearchFieldDoesNotConnect) {
    frm.show();
    QApplication::setActiveWindow(&frm);
    frm.lineNameEdit->setFocus();
    // Some platforms do not activate windows, so focus cannot be relied on; skipping avoids a
    // result that says nothing about the key handling.
    if (QApplication::focusWidget() != frm.lineNameEdit)
        GTEST_SKIP() << "the platform gives no keyboard focus to the window";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Qt passes a key press that a child leaves unaccepted on to its parent, so the window can
    // still see this Return and must not take it as a connect.
    QCoreApplication::sendEvent(frm.lineNameEdit, &enter);
    EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
}  // namespace vemo
