// The account dialogs behind the window's commands and the login dialog's register button:
// a fresh modal dialog per use over the right window, gone once closed, and the registration
// reporting the host's gateway adapter.
#include "app/account_dialogs_wiring.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "account/login_dialog.h"
#include "account/password_dialog.h"
#include "account/registration_dialog.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "demo_form.h"
#include "net/iphelper.h"
#include "support/demo_service.h"
#include "support/fake_tables.h"
#include "support/main_window_fixture.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

using test::ShellSandbox;

// Hands the next modal dialog of type D to act once it is up.
template <typename D>
void whenModal(QObject* context, std::function<void(D&)> act) {
    // The caller is about to block in the dialog's own event loop, so the timer is set up
    // beforehand and fires from inside that loop.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, act] {
        auto* modal = qobject_cast<D*>(QApplication::activeModalWidget());
        // No modal dialog yet, or one of another type: the next tick looks again.
        if (!modal) return;
        // Stopped before act runs, so a tick during act cannot call it a second time. The timer is
        // inside its own signal here, hence deleteLater rather than delete.
        poll->stop();
        poll->deleteLater();
        act(*modal);
    });
    poll->start(5);
}

// What is noted while the dialog is up, for checks made after it has closed. The QPointer turns
// null once the dialog is destroyed; parent is a plain pointer, fit for comparing.
struct SeenDialog {
    QPointer<QDialog> dialog;
    QWidget* parent = nullptr;
    QString userText;  // the user name edit's text when it came up
};

class AccountDialogsWiring : public ::testing::Test {
  protected:
    void SetUp() override { wireAccountDialogs(frm); }

    // Opens through trigger, notes what came up, types a name and cancels.
    template <typename D>
    SeenDialog openAndCancel(const std::function<void()>& trigger) {
        // The callback writes to this local by reference, so trigger must not return before the
        // dialog has been seen and closed.
        SeenDialog seen;
        whenModal<D>(&frm, [&seen](D& d) {
            seen = {&d, d.parentWidget(), d.userEdit->text()};
            // Left behind on purpose: a dialog kept for a second use would come up with this text
            // instead of an empty edit.
            d.userEdit->setText(QStringLiteral("typed"));
            d.cancelButton->click();
        });
        trigger();
        return seen;
    }

    // Declaration order matters: the window is built on the session, which belongs to the sandbox,
    // and is destroyed before both.
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
};

TEST_F(AccountDialogsWiring, MenuCommandsShowAFreshModalDialogOverTheWindowEachTime) {
    // The second round is the one that can show leftovers of the first.
    for (int use = 0; use < 2; ++use) {
        const SeenDialog reg =
            openAndCancel<RegistrationDialog>([this] { frm.registerAction->trigger(); });
        EXPECT_EQ(reg.parent, &frm);
        EXPECT_EQ(reg.userText, "") << "use " << use << ": nothing left from the last use";
        EXPECT_TRUE(reg.dialog.isNull()) << "destroyed on close";

        const SeenDialog pass =
            openAndCancel<PasswordChangeDialog>([this] { frm.changePasswordAction->trigger(); });
        EXPECT_EQ(pass.parent, &frm);
        EXPECT_EQ(pass.userText, "");
        EXPECT_TRUE(pass.dialog.isNull());
    }
    EXPECT_TRUE(sandbox.prompts.shown().isEmpty());
}

TEST_F(AccountDialogsWiring, TheLoginDialogsRegisterButtonOpensTheDialogOverIt) {
    LoginDialog login(session.context, &frm, &frm);
    // Set by hand because the login dialog is never run through the window here.
    frm.activeLoginDialog = &login;
    const SeenDialog reg =
        openAndCancel<RegistrationDialog>([&login] { login.registerButton->click(); });
    // The window outlives this local dialog and must not keep a pointer to it.
    frm.activeLoginDialog = nullptr;
    EXPECT_EQ(reg.parent, &login);
    EXPECT_TRUE(reg.dialog.isNull());
}

TEST_F(AccountDialogsWiring, RegistrationReportsTheGatewayAdaptersAddress) {
    test::FakeEnv host;
    platform::LinkRow eth;
    // The same index as the route's interfaceIndex below, which ties the default route to eth0.
    eth.index = 2;
    eth.name = QStringLiteral("eth0");
    eth.ifType = 6;
    eth.mac = QByteArray::fromHex("0A1B2C3D4E5F");
    host.tables.links = {eth};
    platform::ForwardRow defaultRoute;
    defaultRoute.nextHop = ipv4FromText(QStringLiteral("10.0.0.1"));
    defaultRoute.interfaceIndex = 2;
    host.tables.routes = {defaultRoute};
    host.installIn(sandbox.context.env);

    test::DemoService demo;
    QString error;
    ASSERT_TRUE(demo.start({"--record-requests"}, &error)) << error.toStdString();
    sandbox.service.registration = demo.hostPort();

    bool accepted = false;
    whenModal<RegistrationDialog>(&frm, [&accepted](RegistrationDialog& d) {
        // The milliseconds give each run a user name of its own.
        d.userEdit->setText(QStringLiteral("wired%1").arg(QDateTime::currentMSecsSinceEpoch()));
        d.passwordEdit->setText(QStringLiteral("secret1"));
        d.confirmationEdit->setText(QStringLiteral("secret1"));
        d.phoneEdit->setText(QStringLiteral("138"));
        // Connected before the click, so that an acceptance during the submit is not missed.
        QObject::connect(&d, &QDialog::accepted, [&accepted] { accepted = true; });
        d.submitButton->click();
    });
    // Returns after the dialog has closed, so the flag and the recorded request can be read
    // straight away.
    frm.registerAction->trigger();
    EXPECT_TRUE(accepted);
    const auto posted =
        demo.requestsTo(QStringLiteral("/sysadmin/useradmin/user_self_new_savevemoip81.php"));
    // Stops the test here if nothing was posted, as front() needs an element.
    ASSERT_EQ(posted.size(), 1u);
    const auto fields = demo::readOrderedForm(
        posted.front().body,
        {"UserID", "Upassword", "Upassword2", "User_True", "User_Mobile", "Email_Address",
         "User_QQ", "User_Address", "usersid", "usermac", "userpcname", "userosname"});
    ASSERT_TRUE(fields);
    // Counted from zero, field 9 is usermac: the six bytes 0A1B2C3D4E5F in upper-case pairs joined
    // by dashes.
    EXPECT_EQ(fields->at(9), "0A-1B-2C-3D-4E-5F");
}

}  // namespace
}  // namespace vemo
