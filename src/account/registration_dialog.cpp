/*
 * Collects a new account's details and posts them to the account service. submit() refuses while
 * the connection is up, then lets checkInput() judge the entries, and only then calls post(). The
 * latter adds details of the computer to the typed fields, waits for the reply, shows its text and
 * closes the dialog only when the account was registered. The caption rows, addField() and
 * addNote() share the label names, which have to stay in step.
 */
#include "account/registration_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "account/account_form_checks.h"
#include "account/exchanges.h"
#include "core/blocking_call.h"
#include "core/client_context.h"
#include "core/comm.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "core/readable_colour.h"

namespace vemo {

namespace {

constexpr CaptionRow kWindowCaption = {"TForm2", -1, u"Register", u"帐户注册", nullptr};

constexpr CaptionRow kCaptions[] = {
    {"sLabel1", -1, u"UserName:", u"用户名:", nullptr},
    {"sLabel2", -1, u"Password:", u"密码:", nullptr},
    {"sLabel3", -1, u"Confirm Password:", u"确认密码:", nullptr},
    {"sLabel4", -1, u"Full name:", u"姓名:", nullptr},
    {"sLabel5", -1, u"Phone:", u"电话:", nullptr},
    {"sLabel6", -1, u"E-Mail:", u"邮箱:", nullptr},
    {"sLabel7", -1, u"QQ:", u"QQ:", nullptr},
    {"sLabel8", -1, u"Address:", u"地址:", nullptr},
    {"sLabel9", -1, u"need to fill in 1", u"联系信息至少要填写一项", nullptr},
    {"sButton1", -1, u"Submit", u"注册", nullptr},
    {"sButton2", -1, u"Cancel", u"取消", nullptr},
};

QString registrationAnswer(Language language, RegistrationReply reply) {
    // Each reply with a text of its own returns at once; NoAnswer and Other leave the switch and
    // get the general failure text below it.
    switch (reply) {
        case RegistrationReply::Closed:
            return localized(language,
                             QStringLiteral("Has stopped registration function, please contact "
                                            "customer service"),
                             QStringLiteral("已经停止注册功能，请联系客服"));
        case RegistrationReply::NameTaken:
            return localized(language,
                             QStringLiteral("User name already exists, please re-enter a new name"),
                             QStringLiteral("用户名已经存在，请重新输入用户名"));
        case RegistrationReply::Registered:
            return localized(language, QStringLiteral("Successfully registered"),
                             QStringLiteral("注册成功"));
        case RegistrationReply::NoAnswer:
        case RegistrationReply::Other:
            break;
    }
    return localized(language, QStringLiteral("Registration failed, please try again"),
                     QStringLiteral("注册失败，请再试"));
}

}  // namespace

// The connection is kept by reference, not copied, so submit() sees its state at that moment; the
// object must therefore outlive the dialog. The address source is only stored here and not called
// until post().
RegistrationDialog::RegistrationDialog(const ClientContext& context, QString scriptUrl,
                                       const ConnectionState& connection,
                                       MacAddressSource macAddress, QWidget* parent)
    : AccountFormDialog(context, {"TForm2", &kWindowCaption, kCaptions, true}, parent),
      scriptUrl_(std::move(scriptUrl)),
      connection_(connection),
      macAddress_(std::move(macAddress)) {
    buildControls();
}

RegistrationDialog::~RegistrationDialog() = default;

void RegistrationDialog::buildControls() {
    userEdit = addField("sLabel1", "UserID");
    passwordEdit = addField("sLabel2", "Upassword");
    confirmationEdit = addField("sLabel3", "Upassword2");
    fullNameEdit = addField("sLabel4", "User_True");
    phoneEdit = addField("sLabel5", "User_Mobile");
    emailEdit = addField("sLabel6", "Email_Address");
    messengerEdit = addField("sLabel7", "User_QQ");
    addressEdit = addField("sLabel8", "User_Address");
    maskAsPassword(passwordEdit);
    maskAsPassword(confirmationEdit);

    contactRequiredNote = addNote("sLabel9");
    // Starts from the label's own palette and replaces just the text colour, so the note's other
    // colours remain as they were. The same palette goes to readableOnWindow() as the basis for
    // adjusting the red.
    QPalette red = contactRequiredNote->palette();
    red.setColor(QPalette::WindowText, readableOnWindow(Qt::red, red));
    contactRequiredNote->setPalette(red);

    addButtons();
}

void RegistrationDialog::submit() {
    // Tested before the entries, so a user who is still connected is told that first, whatever the
    // form contains. Nothing is cleared, and the same form can be submitted again after
    // disconnecting.
    if (connection_.connected) {
        warnAndFocus(context_, this,
                     context_.ui.text(QStringLiteral("Please disconnect before you operate"),
                                      QStringLiteral("请您断开连接后进行操作")),
                     nullptr);
        return;
    }
    if (checkInput()) post();
}

// Returns at the first failed check: name, password length, confirmation, then contact details.
// True means post() may send the form as it stands.
bool RegistrationDialog::checkInput() {
    if (!checkUserName(context_, this, userEdit)) return false;
    // The length is that of the trimmed text, the same text post() sends, so blanks at either end
    // cannot make a short password long enough. Both messages spell out the 6 and have to follow a
    // change of kMinimumPasswordLength.
    if (trimBlanks(passwordEdit->text()).size() < kMinimumPasswordLength) {
        warnAndFocus(
            context_, this,
            context_.ui.text(QStringLiteral("Need at least 6"), QStringLiteral("密码至少6位")),
            passwordEdit);
        return false;
    }
    if (!checkConfirmation(context_, this, passwordEdit, confirmationEdit)) return false;
    // The full name counts as contact information too, although the note speaks of four.
    const bool noContact =
        trimBlanks(fullNameEdit->text()).isEmpty() && trimBlanks(phoneEdit->text()).isEmpty() &&
        trimBlanks(emailEdit->text()).isEmpty() && trimBlanks(messengerEdit->text()).isEmpty() &&
        trimBlanks(addressEdit->text()).isEmpty();
    // Refused only when all five fields are blank after trimming. A phone field holding two spaces
    // counts as blank, whereas an address alone is enough.
    if (noContact) {
        warnAndFocus(context_, this,
                     context_.ui.text(QStringLiteral("The above 4 at least need to fill in 1"),
                                      QStringLiteral("联系信息至少要填写一项")),
                     passwordEdit);
        return false;
    }
    return true;
}

// Everything is gathered into the form before the exchange starts, so the widgets, the address
// source and the registry are read on the calling thread.
void RegistrationDialog::post() {
    Registration form;
    form.UserID = trimBlanks(userEdit->text());
    form.Upassword = trimBlanks(passwordEdit->text());
    form.Upassword2 = trimBlanks(confirmationEdit->text());
    form.User_True = trimBlanks(fullNameEdit->text());
    form.User_Mobile = trimBlanks(phoneEdit->text());
    form.Email_Address = trimBlanks(emailEdit->text());
    form.User_QQ = trimBlanks(messengerEdit->text());
    form.User_Address = trimBlanks(addressEdit->text());
    form.usersid = getUserSid();
    // Calling an empty std::function throws, so a dialog created without a source sends an empty
    // address instead.
    form.usermac = macAddress_ ? macAddress_() : QString();
    form.userpcname = getPcName();
    form.userosname = getOsName(context_.env.registry);
    const QString url = scriptUrl_;
    // Both values are captured by copy, which leaves the exchange independent of the dialog's
    // members.
    const RegistrationReply reply =
        blockingCall<RegistrationReply>([url, form] { return user_self_new_save(url, form); });
    warnAndFocus(context_, this, registrationAnswer(context_.ui.language, reply), nullptr);
    // Any other reply, such as a name already taken, keeps the dialog open so that the entries can
    // be corrected and sent again.
    if (reply == RegistrationReply::Registered) accept();
}

}  // namespace vemo
