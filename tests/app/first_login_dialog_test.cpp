// The login dialog on screen before the main window exists, and the window's start-up logging in
// with that same dialog.
#include "app/first_login_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "account/login_dialog.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

TEST(FirstLoginDialog, IsOnScreenBeforeTheWindowWhichThenLogsInWithIt) {
    test::ShellSandbox sandbox;
    sandbox.writeUser(QStringLiteral("savelang"), QStringLiteral("1"));  // English
    LoginDialog login(sandbox.context, nullptr);
    showLoginDialogFirst(login);
    ASSERT_NE(login.windowHandle(), nullptr);
    EXPECT_TRUE(login.windowHandle()->isExposed()) << "painted when it returns";
    EXPECT_EQ(login.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(sandbox.context.ui.language, Language::English) << "the choices were restored";

    // Built after the first paint, the window still takes the language chosen before it.
    MainWindow frm{sandbox.session};
    EXPECT_EQ(frm.connectButton->text(), QStringLiteral("Connect"));
    const LoginDialog* setUp = nullptr;
    const LoginHost* hostAtSetUp = nullptr;
    frm.hooks.setupLoginDialog = [&](LoginDialog& dialog) {
        setUp = &dialog;
        hostAtSetUp = dialog.mainForm();
    };
    frm.hooks.terminate = [](int) {};
    loginWithShownDialog(frm, login);
    const LoginDialog* activeDuringLogin = nullptr;
    QTimer::singleShot(0, &login, [&] {
        activeDuringLogin = frm.activeLoginDialog;
        login.reject();
    });
    frm.initialize();
    EXPECT_EQ(setUp, &login) << "the procedure is attached to the dialog on screen";
    EXPECT_EQ(hostAtSetUp, &frm) << "with the window as its host";
    EXPECT_EQ(activeDuringLogin, &login);
    EXPECT_EQ(frm.activeLoginDialog, nullptr);
}

}  // namespace
}  // namespace vemo
