/*
 * Starts a main window inside a throwaway shell sandbox, leads it through start-up and exit, and
 * checks the order in which it calls other subsystems. The window reaches those subsystems through
 * replaceable hooks; a recorder fills most of them with functions that log a name, and a test then
 * overrides the ones it needs to fail or to log in. The flag session.account.loginOk steers the
 * path: set during the login hook, start-up goes on; left unset, initialize() runs the exit path
 * itself. The terminate hook is replaced throughout, so the test process survives the exit and can
 * inspect files, registry and tray.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "account/login_dialog.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using test::ShellSandbox;

// Records the order in which the window calls the other subsystems.
class RecordingHooks {
  public:
    // The hooks stored in the window keep this object's address, so it must stay where it was
    // built for as long as they may run. A test assigns its own hooks after constructing the
    // recorder, since the constructor would overwrite earlier ones. The login hooks are left
    // alone: each test decides how the login goes.
    explicit RecordingHooks(MainWindow& frm) {
        auto record = [this](const char* name) {
            return [this, name] { calls.append(QString::fromLatin1(name)); };
        };
        frm.hooks.loadIpHelper = record("loadiphlpapi");
        frm.hooks.createRasComponents = record("createRasComponents");
        frm.hooks.sizeRouteLists = record("sizeRouteLists");
        frm.hooks.createSpeedTestDialog = record("createSpeedTestDialog");
        frm.hooks.createSettingsDialog = record("createSettingsDialog");
        const LineCatalogue& lines = frm.session().lines;
        // Samples batchTesting at the moment of the call, because a look after the exit could not
        // tell between which two steps it changed.
        frm.hooks.releaseHotkey = [this, &lines] {
            calls.append(QStringLiteral("releaseHotkey"));
            batchtestingAtRelease = lines.batchTesting;
        };
        frm.hooks.exitRoutes = [this, &lines] {
            calls.append(QStringLiteral("exitRoutes"));
            batchtestingAtExitroutes = lines.batchTesting;
        };
        frm.hooks.hangUpVpn = record("hangupvpn");
        frm.hooks.releaseRasComponents = record("releaseRasComponents");
        // Returns instead of ending the process, so the exit path's caller carries on afterwards.
        // The code becomes part of the logged name, as in "terminate 0".
        frm.hooks.terminate = [this, &frm](int code) {
            calls.append(QStringLiteral("terminate %1").arg(code));
            trayEnabledAtTerminate = frm.trayIcon->enabled();
        };
    }

    QStringList calls;
    // These start as true so that a test expecting false passes only if the hook ran and saw
    // false.
    bool batchtestingAtRelease = true;
    bool batchtestingAtExitroutes = true;
    bool trayEnabledAtTerminate = true;
};

// The exact list also proves that no exit step ran, since those hooks would have logged into it.
TEST(StartUp, SuccessfulLoginPreparesTheWindowInOrder) {
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    RecordingHooks rec(frm);
    frm.hooks.runLogin = [&] {
        rec.calls.append(QStringLiteral("runLogin"));
        session.account.loginOk = true;
    };
    frm.initialize();
    EXPECT_EQ(rec.calls,
              (QStringList{"loadiphlpapi", "runLogin", "createRasComponents", "sizeRouteLists"}));
    EXPECT_TRUE(frm.trayIcon->enabled());
    EXPECT_EQ(frm.trayIcon->hint(), frm.windowTitle());
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("塔沃加速器 v8.1"));
    EXPECT_FALSE(frm.isVisible());

    // Empties the log so that the next comparison holds only what createFurtherWindows() calls.
    rec.calls.clear();
    frm.createFurtherWindows();
    EXPECT_EQ(rec.calls, (QStringList{"createSpeedTestDialog", "createSettingsDialog"}));
}

TEST(StartUp, FailingStepsAreSkippedSilently) {
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    RecordingHooks rec(frm);
    frm.hooks.loadIpHelper = [] { throw std::runtime_error("no netlink"); };
    // The flag is set before the throw: the login counts as successful although its step failed,
    // so start-up must go on instead of taking the exit path.
    frm.hooks.runLogin = [&] {
        session.account.loginOk = true;
        throw std::runtime_error("late failure after the login");
    };
    frm.hooks.createRasComponents = [] { throw std::runtime_error("no dialer"); };
    frm.initialize();
    // The three throwing hooks replaced their recorders and log nothing, which leaves
    // sizeRouteLists as the one entry.
    EXPECT_EQ(rec.calls, QStringList{"sizeRouteLists"});
    EXPECT_TRUE(sandbox.prompts.shown().isEmpty());
}

TEST(StartUp, EnglishChosenAtLoginNamesTheTrayHint) {
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    RecordingHooks rec(frm);
    // The window already exists when the language changes here, so an English hint shows that the
    // tray text follows the choice made during login, not the one at construction.
    frm.hooks.runLogin = [&] {
        LoginDialog dialog(sandbox.context, &frm);
        dialog.languageCombo->setCurrentIndex(1);
        dialog.languageChanged();
        session.account.loginOk = true;
    };
    frm.initialize();
    EXPECT_EQ(frm.trayIcon->hint(), QStringLiteral("Vemo IP Client v8.1"));
}

// The login hook returns without setting loginOk. The exit then follows createRasComponents
// directly and sizeRouteLists is left out.
TEST(StartUp, FailedLoginEndsWithCodeZeroAndWritesNothing) {
    ShellSandbox sandbox;
    sandbox.touch(QStringLiteral("delroute.bat"));
    sandbox.touch(QStringLiteral("route.bat"));
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    // A real choice is needed here: with an empty list nothing would be saved even after a login,
    // and the missing registry value would prove nothing.
    frm.areaCombo->addItems({"A", "B"});
    frm.areaCombo->setCurrentIndex(1);
    RecordingHooks rec(frm);
    frm.hooks.runLogin = [&] { rec.calls.append(QStringLiteral("runLogin")); };
    frm.initialize();
    EXPECT_EQ(rec.calls,
              (QStringList{"loadiphlpapi", "runLogin", "createRasComponents", "releaseHotkey",
                           "exitRoutes", "hangupvpn", "releaseRasComponents", "terminate 0"}));
    EXPECT_TRUE(sandbox.prompts.shown().isEmpty());
    EXPECT_EQ(sandbox.readMachine(QStringLiteral("AREACombobox2")), QStringLiteral("<missing>"));
    // Looks at the whole key, so a value written under another name fails the test too.
    EXPECT_TRUE(sandbox.registry
                    ->valueNames(platform::RegRoot::LocalMachine,
                                 QStringLiteral("SOFTWARE\\vemosoftclient"))
                    .isEmpty());
    EXPECT_FALSE(sandbox.exists(QStringLiteral("delroute.bat")));
    EXPECT_FALSE(sandbox.exists(QStringLiteral("route.bat")));
    EXPECT_FALSE(frm.isVisible());
    EXPECT_FALSE(frm.trayIcon->enabled());
}

// Leaves runLogin unreplaced, so the window's default login opens a real modal dialog and
// initialize() blocks until that dialog closes.
TEST(StartUp, DefaultLoginShowsTheDialogModallyAndSetsItUpFirst) {
    ShellSandbox sandbox;
    sandbox.writeUser(QStringLiteral("savelang"), QStringLiteral("1"));
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    RecordingHooks rec(frm);
    QStringList seen;
    // Runs before the stored language is applied: savelang holds "1", yet the id logged here is 0,
    // while the title read later from the shown dialog is English.
    frm.hooks.setupLoginDialog = [&](LoginDialog& dialog) {
        seen.append(
            QStringLiteral("setup, langid %1").arg(static_cast<int>(sandbox.context.ui.language)));
        dialog.restoreStoredLogin = [&](LoginDialog&) { seen.append(QStringLiteral("restore")); };
    };
    // Polled, because the dialog's creation serves pending events before it is shown.
    QTimer poll;
    // Fires inside the dialog's own event loop, the one place where the modal state can be seen
    // while initialize() is still waiting.
    QObject::connect(&poll, &QTimer::timeout, &frm, [&] {
        auto* modal = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        if (!modal) return;
        // Stopped before the click, so that no further tick can add entries while the dialog
        // closes.
        poll.stop();
        seen.append(QStringLiteral("modal, current %1").arg(frm.activeLoginDialog == modal));
        seen.append(modal->windowTitle());
        // Lets initialize() return. Nobody has logged in by then, so the window goes on to
        // terminate with code 0.
        modal->closeButton->click();
    });
    poll.start(5);
    frm.initialize();
    EXPECT_EQ(seen, (QStringList{"setup, langid 0", "restore", "modal, current 1",
                                 "Vemo IP Client v8.1"}));
    EXPECT_EQ(frm.activeLoginDialog, nullptr);
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("terminate 0")));
}

TEST(StartUp, SecondLoginDialogAppliesTheStoredLanguageAgain) {
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    frm.hooks.terminate = [](int) {};
    frm.hooks.runLogin = [&session] { session.account.loginOk = true; };
    frm.initialize();
    // Written only after initialize() has finished, so the English texts below can come only from
    // createFurtherWindows() reading the stored value.
    sandbox.writeUser(QStringLiteral("savelang"), QStringLiteral("1"));
    frm.createFurtherWindows();
    EXPECT_EQ(sandbox.context.ui.language, Language::English);
    EXPECT_EQ(frm.disconnectButton->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Vemo IP Client v8.1"));
}

// ---- exit path -------------------------------------------------------------------------------

TEST(ExitPath, LoggedInExitSavesTheLineChoiceThenTearsDownInOrder) {
    ShellSandbox sandbox;
    sandbox.touch(QStringLiteral("route.bat"));
    sandbox.touch(QStringLiteral("keep.txt"));
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    RecordingHooks rec(frm);
    frm.hooks.runLogin = [&session] { session.account.loginOk = true; };
    frm.initialize();
    // The lists are filled after start-up and given indexes other than 0, so the saved "2" and "1"
    // cannot be mistaken for a default.
    frm.areaCombo->addItems({"A", "B", "C"});
    frm.areaCombo->setCurrentIndex(2);
    frm.lineCombo->addItems({"x", "y"});
    frm.lineCombo->setCurrentIndex(1);
    // Set so that the recorder can show when the exit clears it: still true at releaseHotkey,
    // false by the time exitRoutes runs.
    session.lines.batchTesting = true;
    rec.calls.clear();

    frm.requestClose();

    EXPECT_EQ(rec.calls, (QStringList{"releaseHotkey", "exitRoutes", "hangupvpn",
                                      "releaseRasComponents", "terminate 0"}));
    EXPECT_TRUE(rec.batchtestingAtRelease);
    EXPECT_FALSE(rec.batchtestingAtExitroutes);
    EXPECT_FALSE(rec.trayEnabledAtTerminate);
    EXPECT_EQ(sandbox.readMachine(QStringLiteral("AREACombobox2")), QStringLiteral("2"));
    EXPECT_EQ(sandbox.readMachine(QStringLiteral("IPCombobox2")), QStringLiteral("1"));
    EXPECT_FALSE(sandbox.exists(QStringLiteral("route.bat")));
    // The clean-up must remove its own batch files and leave other files in the folder alone.
    EXPECT_TRUE(sandbox.exists(QStringLiteral("keep.txt")));
    EXPECT_TRUE(sandbox.prompts.shown().isEmpty());
}

// The two indexes are saved as a pair or not at all. With areas A and B but no lines, the area
// list has a choice and the line list has none, and the saved 3 and 5 must both survive.
TEST(ExitPath, ListsWithoutAChoiceKeepTheSavedPair) {
    const struct {
        QStringList areas;
        QStringList lines;
    } cases[] = {
        {{}, {}},          // exit before the first show filled anything
        {{"A", "B"}, {}},  // an area without lines
        {{}, {"x", "y"}},
    };
    for (const auto& c : cases) {
        ShellSandbox sandbox;
        sandbox.writeMachine(QStringLiteral("AREACombobox2"), QStringLiteral("3"));
        sandbox.writeMachine(QStringLiteral("IPCombobox2"), QStringLiteral("5"));
        ClientSession& session = sandbox.session;
        MainWindow frm{session};
        frm.hooks.terminate = [](int) {};
        // Without a login nothing would be saved in the first place, and the test would pass for
        // the wrong reason.
        session.account.loginOk = true;
        // Adding items to an empty combo box selects index 0, while an empty one stays at -1. That
        // is how each case gets its chosen and unchosen lists.
        frm.areaCombo->addItems(c.areas);
        frm.lineCombo->addItems(c.lines);
        frm.runExitPath();
        EXPECT_EQ(sandbox.readMachine(QStringLiteral("AREACombobox2")), QStringLiteral("3"))
            << c.areas.size() << "/" << c.lines.size();
        EXPECT_EQ(sandbox.readMachine(QStringLiteral("IPCombobox2")), QStringLiteral("5"));
    }
}

TEST(ExitPath, FailingStepsDoNotStopTheExit) {
    ShellSandbox sandbox;
    sandbox.touch(QStringLiteral("delroute.bat"));
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    RecordingHooks rec(frm);
    session.account.loginOk = true;
    // A machine hive that cannot be written: its folder is a file.
    platform::HiveRegistry broken(sandbox.dir.filePath("user.reg"),
                                  sandbox.dir.filePath("delroute.bat/machine.reg"));
    sandbox.context.env.registry = &broken;
    // Throws without logging, so the expected list begins with exitRoutes, which logs first and
    // throws afterwards.
    frm.hooks.releaseHotkey = [] { throw std::runtime_error("no atom"); };
    frm.hooks.exitRoutes = [&] {
        rec.calls.append(QStringLiteral("exitRoutes"));
        throw std::runtime_error("netlink refused");
    };
    frm.runExitPath();
    EXPECT_EQ(rec.calls,
              (QStringList{"exitRoutes", "hangupvpn", "releaseRasComponents", "terminate 0"}));
    // The file that stood in the way of the hive's folder is itself one of those the exit deletes,
    // which shows that the clean-up still ran.
    EXPECT_FALSE(sandbox.exists(QStringLiteral("delroute.bat")));
}

// Needs neither a login nor initialize(): the second call must find that the exit has already run
// and not terminate again.
TEST(ExitPath, RunsOnceEvenWhenAskedTwice) {
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    RecordingHooks rec(frm);
    frm.runExitPath();
    frm.runExitPath();
    EXPECT_EQ(rec.calls.count(QStringLiteral("terminate 0")), 1);
}

}  // namespace
}  // namespace vemo
