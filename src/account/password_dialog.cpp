/*
 * Sends a change of account password to the account service. submit() runs checkInput() and goes
 * on to post() only when it passes; post() makes the exchange, shows the matching answer and
 * closes the dialog only after a confirmed change. The caption rows and the addField() calls name
 * the same labels, so a renamed label has to change in both places.
 */
#include "account/password_dialog.h"

#include <QLineEdit>
#include <utility>

#include "account/account_form_checks.h"
#include "account/exchanges.h"
#include "core/blocking_call.h"
#include "core/client_context.h"
#include "core/comm.h"
#include "core/localization.h"

namespace vemo {

namespace {

constexpr CaptionRow kWindowCaption = {"TForm4", -1, u"Update Password", u"修改密码", nullptr};

constexpr CaptionRow kCaptions[] = {
    {"sLabel1", -1, u"UserID:", u"用户名:", nullptr},
    {"sLabel2", -1, u"Password:", u"旧密码:", nullptr},
    {"sLabel3", -1, u"New Password:", u"新密码:", nullptr},
    {"sLabel4", -1, u"Confirm Password:", u"确认密码:", nullptr},
    {"sButton1", -1, u"Submit", u"修改", nullptr},
    {"sButton2", -1, u"Cancel", u"取消", nullptr},
};

QString passwordChangeAnswer(Language language, PasswordChangeReply reply) {
    switch (reply) {
        case PasswordChangeReply::WrongCredentials:
            return localized(
                language,
                QStringLiteral("The user name or password is incorrect, please check and "
                               "try again"),
                QStringLiteral("用户名或密码不对，请核对后再试"));
        case PasswordChangeReply::Changed:
            return localized(language, QStringLiteral("Successfully updated"),
                             QStringLiteral("修改成功"));
        // NoAnswer and Other share the general failure text below the switch. There is no default
        // label, so a compiler that warns about incomplete switches can point out a newly added
        // reply.
        case PasswordChangeReply::NoAnswer:
        case PasswordChangeReply::Other:
            break;
    }
    return localized(language, QStringLiteral("update failed, please try again later"),
                     QStringLiteral("修改失败，请稍后再试"));
}

}  // namespace

PasswordChangeDialog::PasswordChangeDialog(const ClientContext& context, QString scriptUrl,
                                           QWidget* parent)
    : AccountFormDialog(context, {"TForm4", &kWindowCaption, kCaptions}, parent),
      scriptUrl_(std::move(scriptUrl)) {
    buildControls();
}

PasswordChangeDialog::~PasswordChangeDialog() = default;

void PasswordChangeDialog::buildControls() {
    userEdit = addField("sLabel1", "UserID");
    oldPasswordEdit = addField("sLabel2", "Upassword");
    newPasswordEdit = addField("sLabel3", "Upassword1");
    confirmationEdit = addField("sLabel4", "Upassword2");
    for (QLineEdit* edit : {oldPasswordEdit, newPasswordEdit, confirmationEdit})
        maskAsPassword(edit);
    addButtons();
}

void PasswordChangeDialog::submit() {
    if (checkInput()) post();
}

// The checks follow the form from top to bottom and stop at the first failure, so a field is not
// judged until those above it pass.
bool PasswordChangeDialog::checkInput() {
    if (!checkUserName(context_, this, userEdit)) return false;
    // The old password only has to be non-blank; the length rule applies to the new one alone.
    if (trimBlanks(oldPasswordEdit->text()).isEmpty()) {
        warnAndFocus(context_, this,
                     context_.ui.text(QStringLiteral("Password cannot be empty"),
                                      QStringLiteral("旧密码不能为空")),
                     oldPasswordEdit);
        return false;
    }
    // Blanks around the text do not count towards the length, just as post() leaves them out. The
    // 6 is spelled out in both messages, so another kMinimumPasswordLength needs new texts too.
    if (trimBlanks(newPasswordEdit->text()).size() < kMinimumPasswordLength) {
        warnAndFocus(
            context_, this,
            context_.ui.text(QStringLiteral("Need at least 6"), QStringLiteral("新密码至少6位")),
            newPasswordEdit);
        return false;
    }
    return checkConfirmation(context_, this, newPasswordEdit, confirmationEdit);
}

void PasswordChangeDialog::post() {
    const PasswordChange change{trimBlanks(userEdit->text()), trimBlanks(oldPasswordEdit->text()),
                                trimBlanks(newPasswordEdit->text()),
                                trimBlanks(confirmationEdit->text())};
    // The lambda captures copies of the address and the form instead of this, so the exchange
    // touches no widget or member while it runs.
    const QString url = scriptUrl_;
    const PasswordChangeReply reply =
        blockingCall<PasswordChangeReply>([url, change] { return mypass_save(url, change); });
    warnAndFocus(context_, this, passwordChangeAnswer(context_.ui.language, reply), nullptr);
    // After any other reply the dialog stays open with its entries, ready for another submit.
    if (reply == PasswordChangeReply::Changed) accept();
}

}  // namespace vemo
