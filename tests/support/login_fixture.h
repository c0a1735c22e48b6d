// The login dialog over a running demo service, a sandboxed user hive, scripted prompts, a
// recording desktop and a key-file secret layer; the main window it labels is a real one.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "account/login_dialog.h"
#include "account/login_procedure.h"
#include "account/login_store.h"
#include "account/update_prompt.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "core/client_context.h"
#include "core/service_settings.h"
#include "platform/registry/hive_registry.h"
#include "platform/secrets/secrets.h"
#include "support/demo_service.h"
#include "support/fake_clock.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

namespace vemo::test {

// Returns a loopback address where nothing listens, for tests of an unreachable server. Listening
// on port 0 lets the system pick a free port. The number is read before close(), because a server
// that no longer listens reports port 0.
inline QString closedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// A test normally calls startDemo(), then openDialog(), then login(). The dialog and window
// pointers are null until openDialog(), so login() and answerUpdatePrompt() must come after it.
class LoginTest : public ::testing::Test {
  protected:
    static constexpr platform::RegRoot kUser = platform::RegRoot::CurrentUser;
    static inline const QString kKey = QStringLiteral("Software\\vemosoftclient");

    // Wires the environment by address: env keeps pointers to this fixture's members, so later
    // changes to them, such as the servers set by startDemo(), are seen through the context
    // without wiring again.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        registry = std::make_unique<platform::HiveRegistry>(dir_.filePath("user.reg"),
                                                            dir_.filePath("machine.reg"));
        secrets =
            platform::makeSecrets(dir_.filePath("secret.key"), dir_.filePath("user.reg"), false);
        QString error;
        auto loaded = loadServiceSettings(DemoService::serviceConfigPath(), &error);
        ASSERT_TRUE(loaded) << error.toStdString();
        service = *loaded;
        context.env.registry = registry.get();
        context.env.prompts = &prompts;
        context.env.desktop = &desktop;
        context.env.clock = &clock;
        context.env.secrets = secrets.get();
        context.env.service = &service;
    }

    // The dialog was built with a pointer to the window, so it goes first. Doing it here also ends
    // both while the hive folder still exists: dir_ is the last member and would otherwise be
    // destroyed before them.
    void TearDown() override {
        dialog.reset();
        frm.reset();
    }

    // Starts the demo service and points the discovery and fallback servers at it.
    bool startDemo(const QStringList& args = {}) {
        QString error;
        if (!demo.start(args, &error)) {
            ADD_FAILURE() << "demo service: " << error.toStdString();
            return false;
        }
        service.discovery = demo.hostPort();
        service.fallback = demo.hostPort();
        return true;
    }

    // The dialog as the main window creates it: procedure attached, stored choices restored.
    void openDialog() {
        frm = std::make_unique<MainWindow>(session);
        dialog = std::make_unique<LoginDialog>(context, frm.get());
        new LoginProcedure(*dialog, account);
        dialog->restoreStoredLogin = restoreRememberedLogin;
        dialog->restoreChoices();
    }

    // Acts as the user does, through the fields and the button. click() runs the directly
    // connected handlers before it returns, but whatever they leave to the event loop still has to
    // be waited for.
    void login(const QString& user, const QString& pass, bool remember = false) {
        dialog->userEdit->setText(user);
        dialog->passwordEdit->setText(pass);
        dialog->rememberPasswordCheck->setChecked(remember);
        dialog->loginButton->click();
    }

    // Answers the update prompt once it is shown.
    void answerUpdatePrompt(bool download) {
        // A timer rather than a direct call, because the prompt appears later, while the event
        // loop runs. As a child of the dialog it stops with it if no prompt ever comes.
        auto* poll = new QTimer(dialog.get());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, download] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* prompt = qobject_cast<UpdatePrompt*>(w);
                if (!prompt || !prompt->isVisible()) continue;
                // Copied before the click, which may close the prompt.
                promptTexts = {prompt->windowTitle(), prompt->messageLabel->text(),
                               prompt->downloadButton->text(), prompt->laterButton->text()};
                (download ? prompt->downloadButton : prompt->laterButton)->click();
                // One call answers one prompt. The timer is inside its own timeout handler here,
                // so it is deleted later instead of at once.
                poll->deleteLater();
                return;
            }
        });
        poll->start(20);
    }

    std::optional<platform::RegValue> stored(const char* name) {
        return registry->readValue(kUser, kKey, QString::fromLatin1(name));
    }

    void store(const char* name, const platform::RegValue& value) {
        registry->openKey(kUser, kKey, true);
        registry->writeValue(kUser, kKey, QString::fromLatin1(name), value);
    }

    // The suffix goes just before the extension: "_x" gives ".../usercheckvemoip81_x.php", and
    // none gives ".../usercheckvemoip81.php".
    static QString usercheckPath(const char* suffix = "") {
        return QStringLiteral("/sysadmin/useradmin/usercheckvemoip81%1.php")
            .arg(QString::fromLatin1(suffix));
    }
    static QString netcheckPath() {
        return QStringLiteral("/sysadmin/useradmin/netcheckvemoip81.php");
    }

    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    FakeClock clock;
    ServiceSettings service;
    DemoService demo;
    std::unique_ptr<platform::HiveRegistry> registry;
    std::unique_ptr<platform::Secrets> secrets;
    ClientSession session;
    // These three refer into session, so they must stay declared after it.
    ClientContext& context = session.context;
    AccountSession& account = session.account;
    ConnectionState& connection = session.connection;
    std::unique_ptr<MainWindow> frm;
    std::unique_ptr<LoginDialog> dialog;
    // Title, message, download label and later label, in that order; empty until
    // answerUpdatePrompt() has answered a prompt.
    QStringList promptTexts;

  private:
    QTemporaryDir dir_;
};

}  // namespace vemo::test
