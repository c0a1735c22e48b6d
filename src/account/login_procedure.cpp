/*
 * Runs the sign-in from the button or the Enter key to the closed dialog. logIn checks the fields,
 * makes the session's tokens, asks the service for its hosts, offers an update and then checks the
 * credentials. An empty field, a missing answer, a refusal or a chosen update ends the run early;
 * otherwise succeed finishes it. Network requests made here go through blockingCall with copies of
 * their input, while the session and the widgets are changed outside those calls. The main window
 * is reached through LoginHost and may be absent.
 */
#include "account/login_procedure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "account/account_session.h"
#include "account/exchanges.h"
#include "account/login_dialog.h"
#include "account/login_host.h"
#include "account/login_store.h"
#include "account/tokens.h"
#include "account/update_prompt.h"
#include "core/blocking_call.h"
#include "core/client_context.h"
#include "core/comm.h"
#include "core/localization.h"
#include "core/service_settings.h"
#include "core/web_page.h"
#include "platform/clock/clock.h"
#include "platform/prompts/prompts.h"

namespace vemo {

namespace {

QString poorNetwork(Language language) {
    return localized(
        language,
        QStringLiteral("network quality is poor, please try connecting again or try again "
                       "later"),
        QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"));
}

// The type is tested before the cast, which is valid for key events only. Key_Enter is the key on
// the number pad, so both codes are needed.
bool isEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// As a child of the dialog this object is deleted with it, so session has to live as long as the
// dialog. The main window is read from the dialog here, so it must be attached before construction
// for the calls on main_ to reach it.
LoginProcedure::LoginProcedure(LoginDialog& dialog, AccountSession& session)
    : QObject(&dialog),
      dialog_(dialog),
      context_(dialog.context()),
      session_(session),
      main_(dialog.mainForm()),
      userEdit_(dialog.userEdit),
      passEdit_(dialog.passwordEdit) {
    connect(dialog_.loginButton, &QPushButton::clicked, this, &LoginProcedure::logIn);
    dialog_.userEdit->installEventFilter(this);
    dialog_.passwordEdit->installEventFilter(this);
}

bool LoginProcedure::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == userEdit_ || watched == passEdit_) && isEnter(event)) {
        // Handled here alone: the dialog's default button would start a second login.
        logIn();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LoginProcedure::showMessage(const QString& text) {
    if (context_.env.prompts)
        context_.env.prompts->message(&dialog_, platform::PromptIcon::None, context_.ui.title,
                                      text);
}

void LoginProcedure::showStatus(const QString& text) {
    dialog_.welcomeLabel->setText(text);
    dialog_.welcomeLabel->setVisible(true);
}

// Stops at the first empty field, the user name before the password, and puts the focus there.
// Without a prompts object it still refuses, but silently.
bool LoginProcedure::checkFilled() {
    const auto warn = [this](QLineEdit* edit, const QString& text) {
        if (context_.env.prompts)
            context_.env.prompts->message(&dialog_, platform::PromptIcon::Warning,
                                          context_.ui.title, text);
        edit->setFocus();
        return false;
    };
    if (dialog_.userEdit->text().isEmpty())
        return warn(dialog_.userEdit,
                    context_.ui.text(QStringLiteral("The user name cannot be empty"),
                                     QStringLiteral("账号不能为空")));
    if (dialog_.passwordEdit->text().isEmpty())
        return warn(dialog_.passwordEdit,
                    context_.ui.text(QStringLiteral("Password cannot be empty"),
                                     QStringLiteral("密码必须输入")));
    return true;
}

bool LoginProcedure::discoverServer() {
    const ServiceSettings service = serviceOf(context_.env);
    // service is captured by value, so the request works on its own copy of the settings.
    const Discovery found = blockingCall<Discovery>([service] { return discover(service); });
    if (found.answer.isEmpty()) {
        showMessage(poorNetwork(context_.ui.language));
        QCoreApplication::processEvents();
        dialog_.welcomeLabel->setVisible(false);
        return false;
    }
    // The source goes along with the parsed answer because the same text can come from either
    // server.
    applyDiscoveryAnswer(session_, parseDiscoveryAnswer(found.answer), found.source,
                         service.fallback);
    return true;
}

// True means that the login goes on. Only the exact text "8.2" counts as an update; an empty or
// different version passes straight through.
bool LoginProcedure::offerUpdate() {
    if (session_.newVersion != QLatin1String("8.2")) return true;
    session_.updateReminders = 0;
    if (main_) main_->enableVersionCheck();
    // A required update closes the dialog and opens the download page without asking. The false
    // result keeps logIn from sending the credentials.
    if (session_.updateRequired) {
        dialog_.reject();
        openWebPage(context_, &dialog_, session_.downloadUrl);
        return false;
    }
    showStatus(context_.ui.text(
        QStringLiteral("There have been updated version, the old version may not be "
                       "available, we strongly recommend that you download the latest "
                       "version"),
        QStringLiteral("已经新版本，旧版本可能无法使用，建议您下载最新版本")));
    {
        UpdatePrompt prompt(context_, session_.downloadUrl, &dialog_);
        prompt.exec();
        if (prompt.downloadChosen()) session_.downloadChosen = true;
    }
    // The session's flag decides, not the prompt's answer alone, so a choice already recorded
    // there ends the login too.
    if (session_.downloadChosen) {
        dialog_.reject();
        return false;
    }
    return true;
}

void LoginProcedure::logIn() {
    if (!checkFilled()) return;
    const QString user = trimBlanks(dialog_.userEdit->text());
    const QString pass = trimBlanks(dialog_.passwordEdit->text());
    // The tokens are made from the same trimmed values that userCheck and succeed receive.
    makeTokens(session_.tokens, user, pass, serviceOf(context_.env));
    showStatus(context_.ui.text(QStringLiteral("Connecting to server, please wait......"),
                                QStringLiteral("请稍候，正在向主节点获取连接信息......")));
    // Lets the status line be painted before the network requests start.
    QCoreApplication::processEvents();
    // The order matters: offerUpdate reads version fields of the session, so the discovery answer
    // has to be applied first. A failed discovery skips the offer.
    if (!discoverServer() || !offerUpdate()) return;

    // The worker gets the hosts as they are now; a switch to the backup is stored here, on the
    // thread that alone writes them.
    const AccountHosts hosts = session_.hosts;
    const Language language = context_.ui.language;
    const UsercheckResult checked = blockingCall<UsercheckResult>(
        [hosts, user, pass, language] { return userCheck(hosts, user, pass, language); });
    keepAnsweringHost(session_.hosts, checked.switchedHost);
    QString refusal;
    switch (checked.reply) {
        case UsercheckReply::NoAnswer:
            showMessage(poorNetwork(context_.ui.language));
            dialog_.welcomeLabel->setVisible(false);
            dialog_.userEdit->setFocus();
            return;
        case UsercheckReply::WrongCredentials:
            refusal = context_.ui.text(QStringLiteral("The user name or password is incorrect"),
                                       QStringLiteral("用户名或密码错误"));
            break;
        case UsercheckReply::UsedUp:
            refusal =
                context_.ui.text(QStringLiteral("This account free test time has run out, please "
                                                "register normal account"),
                                 QStringLiteral("此帐户免费测试时间已经用完，请注册正式帐户"));
            break;
        // An expired account is still signed in: refusal stays empty, so after the message the
        // code goes on to succeed with the reply "expire", and the session carries the
        // accountExpired mark.
        case UsercheckReply::Expired: {
            const QString expired = context_.ui.text(
                QStringLiteral("This account has expired, please recharge in time to use"),
                QStringLiteral("此帐户已过期，请及时充值后才能使用此功能"));
            showMessage(expired);
            dialog_.welcomeLabel->setText(expired);
            session_.accountExpired = true;
            break;
        }
        case UsercheckReply::Accepted:
            break;
    }
    // Wrong credentials and a used-up account end here with the dialog left open, so the user can
    // correct the fields and try again.
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        dialog_.welcomeLabel->setText(refusal);
        dialog_.userEdit->setFocus();
        return;
    }
    succeed(user, pass, checked.text);
}

// The session is marked before the window is asked to load that session's line list. accept comes
// last, so code waiting for the dialog's result runs after the label, the stored login and the
// route mode have been dealt with.
void LoginProcedure::succeed(const QString& user, const QString& pass, const QString& reply) {
    markSignedIn(session_, user, pass, reply);
    labelMainWindow(user, reply);
    saveLogin(dialog_);
    downloadLineList(user);
    if (main_) main_->resetRouteMode();
    dialog_.accept();
}

void LoginProcedure::labelMainWindow(const QString& user, const QString& reply) {
    if (!main_) return;
    // The reply is compared with "expire" again because only the text is passed on, not its class.
    // In English, user "user1" with the reply "30 days" gives "UserName：user1  30 days".
    const QString text =
        reply == QLatin1String("expire")
            ? QStringLiteral("用户名：") + user + QStringLiteral("  ") + QStringLiteral("已过期")
            : context_.ui.text(QStringLiteral("UserName："), QStringLiteral("用户名：")) + user +
                  QStringLiteral("  ") + reply;
    main_->showSignedIn(text,
                        context_.ui.text(QStringLiteral("Disconnected"), QStringLiteral("未连接")));
}

void LoginProcedure::downloadLineList(const QString& user) {
    // Without a main window no list is requested, and the login still completes.
    if (main_) main_->loadLineList(user);
}

}  // namespace vemo
