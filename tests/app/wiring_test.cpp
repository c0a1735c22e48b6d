// The catalogue and the login wired into the real main window: log in against the demo
// service, then the first show fills the lists and the tree and restores the last choice.
#include <QKeyEvent>
#include <QTreeView>

#include "account/tokens.h"
#include "app/wiring.h"
#include "lines/line_record.h"
#include "lines/line_store.h"
#include "lines/line_tree_model.h"
#include "support/echo_scripted_icmp.h"
#include "support/login_fixture.h"

namespace vemo::test {
namespace {

// Each test runs a real MainWindow whose hooks come from wireSubsystems, so a missing connection
// shows up as a failed expectation. Tests that log in start the demo service, call
// loginThroughWindow and then firstShowWork, in that order; window and assertions share the
// fixture's session. The hook-coverage test needs no service and builds its own window.
class Wired : public LoginTest {
  protected:
    // Logs in through the dialog the window's hook sets up.
    void loginThroughWindow(const char* user, const char* pass) {
        frm = std::make_unique<MainWindow>(session);
        wireSubsystems(*frm, {icmp});
        // A failed ASSERT leaves only this helper, not the calling test, so a test that depends on
        // the login checks loginOk itself.
        ASSERT_TRUE(frm->hooks.setupLoginDialog);
        dialog = std::make_unique<LoginDialog>(context, frm.get());
        frm->hooks.setupLoginDialog(*dialog);
        dialog->restoreChoices();
        login(QString::fromUtf8(user), QString::fromUtf8(pass));
    }

    // Null when the tree has no model or one of another type, so assert it before dereferencing.
    LineTreeModel* model() const { return qobject_cast<LineTreeModel*>(frm->lineTree->model()); }

    ScriptedIcmp icmp;
};

TEST_F(Wired, LoginThenFirstShowRestoresTheLastAreaAndLine) {
    ASSERT_TRUE(startDemo());
    registry->openKey(platform::RegRoot::LocalMachine, "SOFTWARE\\vemosoftclient", true);
    // The saved choices are zero-based indexes kept as strings: "1" selects areas[1], and the "1"
    // below selects lines[1] within that area. Both are written before the window exists.
    registry->writeValue(platform::RegRoot::LocalMachine, "SOFTWARE\\vemosoftclient",
                         "AREACombobox2", platform::RegValue::string("1"));
    registry->writeValue(platform::RegRoot::LocalMachine, "SOFTWARE\\vemosoftclient", "IPCombobox2",
                         platform::RegValue::string("1"));
    loginThroughWindow("demo", "demo123");
    ASSERT_TRUE(session.account.loginOk);
    ASSERT_TRUE(model()) << "the line tree shows the catalogue's model";
    frm->firstShowWork();
    const QStringList areas = session.lines.store->sectionNames();
    ASSERT_GE(areas.size(), 2) << "the demo list has several areas";
    EXPECT_EQ(frm->areaCombo->count(), areas.size());
    EXPECT_EQ(frm->areaCombo->currentIndex(), 1);
    const QStringList lines = session.lines.store->keys(areas[1]);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(frm->lineCombo->currentText(), lines[1]);
    ASSERT_GT(model()->size(), 0);
    EXPECT_EQ(model()->record(0)->name, lines[0]);
    // The tree's focus is on row 0, lines[0], although the restored choice in the combo and the
    // label is lines[1].
    EXPECT_EQ(model()->focusedRecord(), model()->record(0).get());
    EXPECT_EQ(frm->lineLabel->text(), QStringLiteral("当前节点：") + lines[1]);
}

TEST_F(Wired, EnterOnTheTreeRunsTheConnectHook) {
    ASSERT_TRUE(startDemo());
    loginThroughWindow("demo", "demo123");
    int connects = 0;
    // Replaces the hook that wireSubsystems installed, so it must follow loginThroughWindow, which
    // creates and wires the window.
    frm->hooks.connectLine = [&] { ++connects; };
    frm->firstShowWork();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // sendEvent delivers synchronously, so the count can be checked without running an event loop.
    QApplication::sendEvent(frm->lineTree, &enter);
    EXPECT_EQ(connects, 1);
    frm->lineConnectAction->trigger();
    EXPECT_EQ(connects, 2);
}

TEST_F(Wired, EveryHookIsSetExceptThoseWithWindowDefaults) {
    ClientSession windowSession;
    windowSession.context = context;
    MainWindow window{windowSession};
    wireSubsystems(window, {icmp});
    QStringList unset = window.hooks.unsetNames();
    QStringList expected = hooksLeftToWindowDefaults();
    // Sorting both lists makes the comparison independent of the order in which hooks are declared
    // or listed.
    unset.sort();
    expected.sort();
    EXPECT_EQ(unset, expected) << "a hook is implemented but not wired, or wired but still "
                                  "listed as left to the window's default";
}

TEST_F(Wired, FirstShowComputesTheSessionTokens) {
    ASSERT_TRUE(startDemo());
    loginThroughWindow("demo", "demo123");
    ASSERT_TRUE(session.account.loginOk);
    // Still empty after a successful login, which shows that firstShowWork fills the tokens.
    ASSERT_TRUE(session.account.tokens.session.isEmpty());
    frm->firstShowWork();
    // md5 digests of demo/demo123 under the salts of config/service.ini, computed with hashlib.
    EXPECT_EQ(session.account.tokens.session, "ebe6b61d9d5f1399c22d602384622024");
    EXPECT_EQ(session.account.tokens.session2, "e36a0b62b7fdf41e496549a5bf75e65a");
}

}  // namespace
}  // namespace vemo::test
