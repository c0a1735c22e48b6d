// The password-change dialog against the demo service: the local checks in their order, the
// posted form, the service's answers, and the session left as it was.
#include "account/password_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>

#include "account/exchanges.h"
#include "account/stored_names.h"
#include "platform/chinese/chinese.h"
#include "support/account_dialog_fixture.h"
#include "support/hive_sandbox.h"
#include "support/qt_print.h"

namespace vemo::test {
namespace {

// Drives the password-change dialog from filled edits to its message, with a demo service
// answering the posts. Each test opens a dialog, submits it, then compares the warning shown,
// whether the dialog is still visible, and what the service recorded. The service's record is
// shared by everything in a test, so clear() has to run before requests are counted. Session data,
// hive and language are set up before the dialog opens and, where it matters, compared again
// afterwards.
const QString kPasswordPath = kScripts + "mypass_savevemoip81.php";

// The empty defaults let a table row stop early: {"a_b", ""} leaves the new password and the
// confirmation empty.
struct Entries {
    QString user{}, oldPassword{}, newPassword{}, confirmation{};
};

class PasswordDialogTest : public AccountDialogTest {
  protected:
    std::unique_ptr<PasswordChangeDialog> openDialog(const Entries& e) {
        // The address is worked out here from the account and settings of the moment, so a test
        // that changes either must do so before calling openDialog().
        auto dialog = std::make_unique<PasswordChangeDialog>(
            context, passwordChangeUrl(account, serviceOf(context.env)));
        // Shown before it is filled, because the tests tell a closed dialog from an open one by
        // isVisible(), which would be false for a dialog that was not shown.
        dialog->show();
        dialog->userEdit->setText(e.user);
        dialog->oldPasswordEdit->setText(e.oldPassword);
        dialog->newPasswordEdit->setText(e.newPassword);
        dialog->confirmationEdit->setText(e.confirmation);
        return dialog;
    }

    // A fresh account on the demo service with the password "secret1".
    QString registeredUser() {
        const QString user = freshUserName("pw");
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_EQ(
            user_self_new_save(registrationUrl(account, serviceOf(context.env)),
                               {user, "secret1", "secret1", "x", "", "", "", "", "", "", "", ""}),
            RegistrationReply::Registered);
        // Drops the registration from the service's record, so that later counts see only the
        // test's own requests.
        EXPECT_TRUE(demo().clear());
        return user;
    }
};

TEST_F(PasswordDialogTest, ChecksRunInOrderAndStopBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        Entries entries;
        const char* message;
        const char* focus;
    };
    // Rows break later rules too, which is what proves the order: the first also has a blank old
    // password and a one-character new one, yet the user name is reported. " 12345 " is seven
    // characters but five once trimmed, so the length is taken after trimming. "123456" against "
    // 123456" is refused, so the two entries are compared before trimming, and the focus goes to
    // the new password rather than the confirmation.
    const Case cases[] = {
        {"blank user name", {"  ", "", "1", ""}, "用户名不能为空", "UserID"},
        {"Chinese user name", {"用户", ""}, "用户名只能为字母和数字或两者的组合", "UserID"},
        {"underscore", {"a_b", ""}, "用户名只能为字母和数字或两者的组合", "UserID"},
        {"form characters", {"a&b=1%", ""}, "用户名只能为字母和数字或两者的组合", "UserID"},
        {"blank old password", {"abc1", " \t", "1", ""}, "旧密码不能为空", "Upassword"},
        {"new password of five and blanks",
         {"abc1", "old", " 12345 ", ""},
         "新密码至少6位",
         "Upassword1"},
        {"blank confirmation", {"abc1", "old", "123456", "  "}, "确认密码不能为空", "Upassword2"},
        {"confirmation differs only in blanks",
         {"abc1", "old", "123456", " 123456"},
         "输入的二次密码不一致",
         "Upassword1"},
    };
    for (const Case& c : cases) {
        auto dialog = openDialog(c.entries);
        submit(*dialog);
        expectRefusedLocally(*dialog, c.message, c.focus, c.what);
    }
}

TEST_F(PasswordDialogTest, WhileConnectedAChangeGoesThroughAndLeavesTheSessionAlone) {
    HiveSandbox hive;
    // The last argument has the key created, which the write below needs in a fresh sandbox.
    hive.registry().openKey(stored::userRoot, stored::userKey, true);
    const auto remembered = platform::RegValue::string("remembered-form");
    hive.registry().writeValue(stored::userRoot, stored::userKey, stored::password, remembered);
    const QString user = registeredUser();
    connection.connected = true;
    account.userName = user;
    account.password = "secret1";

    auto wrong = openDialog({user, "wrong1", "newpass+&", "newpass+&"});
    submit(*wrong);
    EXPECT_EQ(takeWarnings(), QStringList{"用户名或密码不对，请核对后再试"});
    EXPECT_TRUE(wrong->isVisible());

    // Removes the refused attempt from the record; onlyRequest() below expects a single request.
    ASSERT_TRUE(demo().clear());
    // Blanks surround every entry, and the form checked below must carry the trimmed values. The
    // two new passwords have the same blanks, so they still match as typed.
    auto right = openDialog({" " + user + " ", " secret1 ", " newpass+& ", " newpass+& "});
    submit(*right);
    EXPECT_EQ(takeWarnings(), QStringList{"修改成功"});
    EXPECT_FALSE(right->isVisible()) << "a successful change closes the dialog";
    EXPECT_EQ(right->result(), QDialog::Accepted);
    const RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.target, kPasswordPath.toLatin1());
    // The field names must be given because "&" is sent unencoded. The body holds
    // Upassword1=newpass+&&Upassword2=newpass+&, and splitting it at each "&" would cut the
    // passwords short.
    EXPECT_EQ(demo::readOrderedForm(r.body, {"UserID", "Upassword", "Upassword1", "Upassword2"})
                  .value_or(QStringList{}),
              (QStringList{user, "secret1", "newpass+&", "newpass+&"}));
    // Logging in with the new password shows that the service really stored it. This runs after
    // onlyRequest(), since it sends a request of its own.
    EXPECT_EQ(checkUser(user, "newpass+&").reply, UsercheckReply::Accepted);

    // The session and the hive keep the old password even though the service now expects the new
    // one.
    EXPECT_EQ(account.password, "secret1");
    EXPECT_EQ(account.userName, user);
    const auto stored =
        hive.registry().readValue(stored::userRoot, stored::userKey, stored::password);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, remembered.text);
}

TEST_F(PasswordDialogTest, ServiceAnswersAndTheirMessages) {
    struct Case {
        const char* what;
        std::optional<QByteArray> fixed;  // nullopt: the script fails with 502
        const char* message;
        bool closes;
    };
    // Only the exact reply "ok" counts as success; a blank before it or a line break after it is a
    // failure, so the reply is not trimmed. "1" alone has a message of its own.
    const Case cases[] = {
        {"wrong credentials", QByteArray("1"), "用户名或密码不对，请核对后再试", false},
        {"a registration answer means nothing here", QByteArray("2"), "修改失败，请稍后再试",
         false},
        {"line break after ok", QByteArray("ok\n"), "修改失败，请稍后再试", false},
        {"blank before ok", QByteArray(" ok"), "修改失败，请稍后再试", false},
        {"server error", std::nullopt, "修改失败，请稍后再试", false},
        {"ok", QByteArray("ok"), "修改成功", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(demo().clear());
        ASSERT_TRUE(c.fixed ? demo().fixed(kPasswordPath, *c.fixed)
                            : demo().fail(kPasswordPath, 502));
        auto dialog = openDialog({"abc1", "old", "123456", "123456"});
        submit(*dialog);
        EXPECT_EQ(takeWarnings(), QStringList{QString::fromUtf8(c.message)}) << c.what;
        EXPECT_EQ(dialog->isVisible(), !c.closes) << c.what;
        // One request per submit, even after the 502: a failed change is not sent again.
        EXPECT_EQ(demo().requests().size(), 1u) << c.what;
    }
    // Set before the next openDialog(), which derives the address from it.
    m_settings->registration = QStringLiteral("127.0.0.1:1");  // nothing listens there
    auto unreachable = openDialog({"abc1", "old", "123456", "123456"});
    submit(*unreachable);
    EXPECT_EQ(takeWarnings(), QStringList{"修改失败，请稍后再试"});
    EXPECT_TRUE(unreachable->isVisible());
}

TEST_F(PasswordDialogTest, EditsStartEmptyWhateverTheSessionHolds) {
    account.userName = "demo";
    account.password = "demo123";
    // Built directly because openDialog() would set the text of every edit and hide a prefilled
    // value.
    auto dialog = std::make_unique<PasswordChangeDialog>(
        context, passwordChangeUrl(account, serviceOf(context.env)));
    dialog->show();
    EXPECT_EQ(dialog->objectName(), "TForm4");
    for (const char* name : {"UserID", "Upassword", "Upassword1", "Upassword2"}) {
        auto* edit = dialog->findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_TRUE(edit->text().isEmpty()) << name;
    }
    for (QLineEdit* edit :
         {dialog->oldPasswordEdit, dialog->newPasswordEdit, dialog->confirmationEdit}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->setText("pw1");
        // Three characters give three marks. Qt takes the mark from the widget's style, so this
        // pins the star as well as the length.
        EXPECT_EQ(edit->displayText(), "***") << "shown as stars";
    }
    EXPECT_EQ(dialog->userEdit->echoMode(), QLineEdit::Normal);
}

TEST_F(PasswordDialogTest, CaptionsAndMessagesFollowTheLanguageInUse) {
    // The language is chosen before the dialog opens, and this dialog is submitted before the
    // language changes again, so captions and message belong to the same one.
    context.ui.language = Language::English;
    auto english = openDialog({"abc1", "", "", ""});
    EXPECT_EQ(english->windowTitle(), "Update Password");
    EXPECT_EQ(english->findChild<QLabel*>("sLabel1")->text(), "UserID:");
    EXPECT_EQ(english->findChild<QLabel*>("sLabel3")->text(), "New Password:");
    EXPECT_EQ(english->submitButton->text(), "Submit");
    submit(*english);
    EXPECT_EQ(takeWarnings(), QStringList{"Password cannot be empty"});

    context.ui.language = Language::Traditional;
    auto traditional = openDialog({"abc1", "old", "12345", ""});
    // The expected text is converted from the Simplified wording by the same library, so the test
    // follows a change in its conversion table.
    EXPECT_EQ(traditional->windowTitle(), platform::simpToTrad("修改密码"));
    EXPECT_EQ(traditional->findChild<QLabel*>("sLabel2")->text(), platform::simpToTrad("旧密码:"));
    EXPECT_EQ(traditional->cancelButton->text(), platform::simpToTrad("取消"));
    submit(*traditional);
    EXPECT_EQ(takeWarnings(), QStringList{platform::simpToTrad("新密码至少6位")});
}

}  // namespace
}  // namespace vemo::test
