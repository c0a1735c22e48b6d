// The registration dialog against the demo service: the local checks in their order, what is
// posted where, and every answer of the service.
#include "account/registration_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>

#include "account/exchanges.h"
#include "core/comm.h"
#include "platform/chinese/chinese.h"
#include "support/account_dialog_fixture.h"
#include "support/qt_print.h"

namespace vemo::test {
namespace {

const QString kMac = QStringLiteral("0A-1B-2C-3D-4E-5F");
const QString kRegistrationPath = kScripts + "user_self_new_savevemoip81.php";
// Order counts, since the posted form is read back against this list. The first eight names stand
// in the order of Entries, the last four carry the machine identity, and the loop over posted[1]
// to posted[7] further down relies on that split.
const QStringList kFieldNames = {"UserID",      "Upassword",     "Upassword2", "User_True",
                                 "User_Mobile", "Email_Address", "User_QQ",    "User_Address",
                                 "usersid",     "usermac",       "userpcname", "userosname"};

// The eight edits, top to bottom.
struct Entries {
    // Rows initialise these by position, so the members must keep the order of the edits. The
    // empty braces let a row stop early: {"abc1", "12345"} sets user and password and leaves the
    // other six empty.
    QString user{}, password{}, confirmation{}, fullName{}, phone{}, email{}, messenger{},
        address{};
};

class RegistrationDialogTest : public AccountDialogTest {
  protected:
    std::unique_ptr<RegistrationDialog> openDialog() {
        // The address is worked out here, once, and handed over. A test that changes the account
        // or the settings has to do so before it calls openDialog.
        auto dialog = std::make_unique<RegistrationDialog>(
            context, registrationUrl(account, serviceOf(context.env)), connection,
            [] { return kMac; });
        dialog->show();
        return dialog;
    }

    // Writes all eight edits, empty ones included, so a dialog filled a second time keeps nothing
    // of the first entries.
    static void fill(RegistrationDialog& d, const Entries& e) {
        d.userEdit->setText(e.user);
        d.passwordEdit->setText(e.password);
        d.confirmationEdit->setText(e.confirmation);
        d.fullNameEdit->setText(e.fullName);
        d.phoneEdit->setText(e.phone);
        d.emailEdit->setText(e.email);
        d.messengerEdit->setText(e.messenger);
        d.addressEdit->setText(e.address);
    }

    // Passes the local checks whenever the user name does: the password has seven characters, its
    // confirmation matches, and the full name alone meets the rule that one contact detail is
    // given.
    static Entries valid(const QString& user) {
        return {user, "secret1", "secret1", "张三", "", "", "", ""};
    }
};

TEST_F(RegistrationDialogTest, PasswordsShowAsStars) {
    auto dialog = openDialog();
    for (QLineEdit* edit : {dialog->passwordEdit, dialog->confirmationEdit}) {
        edit->setText("secret1");
        EXPECT_EQ(edit->displayText(), "*******");
    }
    dialog->userEdit->setText("demo");
    EXPECT_EQ(dialog->userEdit->displayText(), "demo");
}

TEST_F(RegistrationDialogTest, ChecksRunInOrderAndStopBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        bool connected;
        Entries entries;
        const char* message;
        const char* focus;  // "" leaves the focus where it was
    };
    // Several rows break later rules too, which is what proves the order: the blank user name
    // comes with a one-character password, yet only the user name is complained about. Length is
    // counted after trimming, so "  12345  " has nine characters but counts as five. The two
    // passwords are compared untrimmed, so "123456 " differs from "123456". The control character
    // row splits its literal because \x01c would be read as a single hex escape.
    const Case cases[] = {
        {"connected: refused before any check", true, {}, "请您断开连接后进行操作", "sButton2"},
        {"blank user name",
         false,
         {" \t ", "1", "", "", "", "", "", ""},
         "用户名不能为空",
         "UserID"},
        {"Chinese user name", false, {"张三", "1"}, "用户名只能为字母和数字或两者的组合", "UserID"},
        {"underscore", false, {"ab_c", "1"}, "用户名只能为字母和数字或两者的组合", "UserID"},
        {"inner blank", false, {"ab c", "1"}, "用户名只能为字母和数字或两者的组合", "UserID"},
        {"form characters",
         false,
         {"a&b=c%20", "1"},
         "用户名只能为字母和数字或两者的组合",
         "UserID"},
        {"control character",
         false,
         {"ab\x01"
          "c",
          "1"},
         "用户名只能为字母和数字或两者的组合",
         "UserID"},
        {"five characters and blanks",
         false,
         {"abc1", "  12345  ", "", ""},
         "密码至少6位",
         "Upassword"},
        {"blank confirmation",
         false,
         {"abc1", "123456", "   ", ""},
         "确认密码不能为空",
         "Upassword2"},
        {"confirmation differs only in blanks",
         false,
         {"abc1", "123456", "123456 ", ""},
         "输入的二次密码不一致",
         "Upassword"},
        {"no contact at all",
         false,
         {"abc1", "123456", "123456", " ", "", "\t", "", " "},
         "联系信息至少要填写一项",
         "Upassword"},
    };
    for (const Case& c : cases) {
        // The fixture's connection outlives each round, so it is set for every row; left at the
        // first row's true, the rest would be refused for being connected.
        connection.connected = c.connected;
        auto dialog = openDialog();
        fill(*dialog, c.entries);
        submit(*dialog);
        expectRefusedLocally(*dialog, c.message, c.focus, c.what);
    }
}

TEST_F(RegistrationDialogTest, PostsTheTrimmedEntriesAndTheMachineIdentityInOrder) {
    const QString user = freshUserName("reg");
    auto dialog = openDialog();
    // Outer blanks go and inner ones stay, as in the full name. The characters &, = and % would
    // split or corrupt the form if they were posted unescaped, and the 300 character address shows
    // that a long entry isn't cut.
    fill(*dialog, {" " + user + " ", " p&ss=%1 ", " p&ss=%1 ", " 张 三 ", "", "a@b.c", "",
                   QString(300, QChar(u'路'))});
    submit(*dialog);
    EXPECT_EQ(takeWarnings(), QStringList{"注册成功"});
    const RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.target, kRegistrationPath.toLatin1()) << "before login: the registration server";
    // A body that can't be read yields no value; value_or turns that into an empty list, so the
    // comparison fails with a printed difference instead of reading an empty optional.
    EXPECT_EQ(demo::readOrderedForm(r.body, kFieldNames).value_or(QStringList{}),
              (QStringList{user, "p&ss=%1", "p&ss=%1", "张 三", "", "a@b.c", "",
                           QString(300, QChar(u'路')), getUserSid(), kMac, getPcName(),
                           getOsName(context.env.registry)}));
    EXPECT_FALSE(dialog->isVisible()) << "a successful registration closes the dialog";
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(checkUser(user, "p&ss=%1").reply, UsercheckReply::Accepted);
}

// Form characters, control characters and Chinese, up to as long as an edit takes.
TEST_F(RegistrationDialogTest, HostileTextInEveryEditIsRefusedOrSentAsTyped) {
    // Starts with a letter and ends with a plus sign, so trimming takes nothing off and the posted
    // text can be compared with the entry unchanged. The tab sits inside.
    const QString piece = QStringLiteral("a&b=c%d\x01张\t+");
    // QLineEdit takes 32767 characters by default. A piece has 11, so the loop ends after 2978
    // rounds at 32758; another round would give 32769, which setText would cut.
    QString longest;
    while (longest.size() + piece.size() <= 32767) longest += piece;
    auto dialog = openDialog();
    fill(*dialog, {longest, longest, longest, longest, longest, longest, longest, longest});
    submit(*dialog);
    expectRefusedLocally(*dialog, "用户名只能为字母和数字或两者的组合", "UserID",
                         "a hostile user name");

    const QString user = freshUserName("hostile");
    // The demo service, as web servers do, turns down a form of this size: a failed request.
    fill(*dialog, {user, longest, longest, longest, longest, longest, longest, longest});
    // Seven edits of 32758 characters make 229306 before form encoding, which lengthens the body
    // further.
    submit(*dialog);
    EXPECT_EQ(takeWarnings(), QStringList{"注册失败，请再试"});
    EXPECT_TRUE(dialog->isVisible());

    ASSERT_TRUE(demo().clear());
    const QString hostile = piece.repeated(20);
    fill(*dialog, {user, hostile, hostile, hostile, hostile, hostile, hostile, hostile});
    submit(*dialog);
    EXPECT_EQ(takeWarnings(), QStringList{"注册成功"});
    const QStringList posted = postedFields(kFieldNames);
    // Stops the test on a short list, since the indexing that follows would run past its end.
    ASSERT_EQ(posted.size(), kFieldNames.size());
    EXPECT_EQ(posted[0], user);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(posted[i], hostile) << kFieldNames[i].toStdString();
    EXPECT_EQ(checkUser(user, hostile).reply, UsercheckReply::Accepted);
}

TEST_F(RegistrationDialogTest, AnyOneContactDetailIsEnough) {
    // The user name stays empty here because every row needs a new one, put in by the loop; a name
    // used twice would be answered as taken.
    const Entries onlyOne[] = {
        {"", "secret1", "secret1", "张三", "", "", "", ""},
        {"", "secret1", "secret1", "", "138", "", "", ""},
        {"", "secret1", "secret1", "", "", "", "", "北京"},
    };
    for (Entries entries : onlyOne) {
        entries.user = freshUserName("one");
        auto dialog = openDialog();
        fill(*dialog, entries);
        submit(*dialog);
        EXPECT_EQ(takeWarnings(), QStringList{"注册成功"}) << entries.user.toStdString();
    }
}

TEST_F(RegistrationDialogTest, ServiceAnswersAndTheirMessages) {
    struct Case {
        const char* what;
        std::optional<QByteArray> fixed;  // nullopt: the script fails with 500
        const char* message;
        bool closes;
    };
    // The answer counts only when it matches byte for byte: a trailing line break or capitals turn
    // ok into a failure. The answers 1 and 2 have messages of their own; the other failures share
    // the general one.
    const Case cases[] = {
        {"registration closed", QByteArray("1"), "已经停止注册功能，请联系客服", false},
        {"name taken", QByteArray("2"), "用户名已经存在，请重新输入用户名", false},
        {"line break after ok", QByteArray("ok\n"), "注册失败，请再试", false},
        {"upper case", QByteArray("OK"), "注册失败，请再试", false},
        {"empty answer", QByteArray(""), "注册失败，请再试", false},
        {"server error", std::nullopt, "注册失败，请再试", false},
        {"ok", QByteArray("ok"), "注册成功", true},
    };
    for (const Case& c : cases) {
        // Without this the count of requests at the end of the loop would include those of earlier
        // rows.
        ASSERT_TRUE(demo().clear());
        ASSERT_TRUE(c.fixed ? demo().fixed(kRegistrationPath, *c.fixed)
                            : demo().fail(kRegistrationPath, 500));
        auto dialog = openDialog();
        fill(*dialog, valid("abc1"));
        submit(*dialog);
        EXPECT_EQ(takeWarnings(), QStringList{QString::fromUtf8(c.message)}) << c.what;
        EXPECT_EQ(dialog->isVisible(), !c.closes) << c.what;
        EXPECT_EQ(demo().requests().size(), 1u) << c.what;
    }
}

TEST_F(RegistrationDialogTest, TakenNameAndUnreachableServerKeepTheDialogOpen) {
    const QString user = freshUserName("taken");
    // Takes the name first through a direct call, without the dialog. The twelve values follow
    // kFieldNames: "x" is the full name, and the machine identity at the end is left empty.
    ASSERT_EQ(user_self_new_save(registrationUrl(account, serviceOf(context.env)),
                                 {user, "secret1", "secret1", "x", "", "", "", "", "", "", "", ""}),
              RegistrationReply::Registered);
    auto dialog = openDialog();
    fill(*dialog, valid(user));
    submit(*dialog);
    EXPECT_EQ(takeWarnings(), QStringList{"用户名已经存在，请重新输入用户名"});
    EXPECT_TRUE(dialog->isVisible());

    // The dialog takes its address when it opens.
    m_settings->registration = QStringLiteral("127.0.0.1:1");  // nothing listens there
    dialog = openDialog();
    fill(*dialog, valid(freshUserName("away")));
    submit(*dialog);
    EXPECT_EQ(takeWarnings(), QStringList{"注册失败，请再试"});
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(RegistrationDialogTest, AfterLoginTheAccountServerInUseGetsTheRegistration) {
    DemoService accountServer;
    QString error;
    ASSERT_TRUE(accountServer.start({"--record-requests"}, &error)) << error.toStdString();
    // Set before openDialog, where registrationUrl prefers it to the registration server of the
    // settings. Both servers run during the test, so a form sent to the wrong one would be
    // noticed.
    account.registerUrl = accountServer.url(kRegistrationPath);
    auto dialog = openDialog();
    fill(*dialog, valid(freshUserName("after")));
    submit(*dialog);
    EXPECT_EQ(takeWarnings(), QStringList{"注册成功"});
    EXPECT_TRUE(demo().requests().empty()) << "the registration server is left alone";
    const auto received = accountServer.requestsTo(kRegistrationPath);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received.front().body.startsWith("UserID=after"));
}

TEST_F(RegistrationDialogTest, CaptionsAndMessagesFollowTheLanguageInUse) {
    context.ui.language = Language::English;
    auto english = openDialog();
    EXPECT_EQ(english->objectName(), "TForm2");
    EXPECT_EQ(english->windowTitle(), "Register");
    EXPECT_EQ(english->findChild<QLabel*>("sLabel1")->text(), "UserName:");
    EXPECT_EQ(english->findChild<QLabel*>("sLabel3")->text(), "Confirm Password:");
    EXPECT_EQ(english->findChild<QLabel*>("sLabel7")->text(), "QQ:");
    EXPECT_EQ(english->contactRequiredNote->text(), "need to fill in 1");
    EXPECT_EQ(english->submitButton->text(), "Submit");
    EXPECT_EQ(english->cancelButton->text(), "Cancel");
    submit(*english);
    EXPECT_EQ(takeWarnings(), QStringList{"The user name cannot be empty"});

    // Traditional texts are expected to be conversions of the Simplified ones, so the test
    // converts with simpToTrad instead of holding a third set of strings.
    context.ui.language = Language::Traditional;
    auto traditional = openDialog();
    EXPECT_EQ(traditional->windowTitle(), platform::simpToTrad("帐户注册"));
    EXPECT_EQ(traditional->contactRequiredNote->text(),
              platform::simpToTrad("联系信息至少要填写一项"));
    EXPECT_EQ(traditional->submitButton->text(), platform::simpToTrad("注册"));
    // A valid user name and five characters, one short of six, get past the first checks and stop
    // at the password length.
    fill(*traditional, {"abc1", "12345"});
    submit(*traditional);
    EXPECT_EQ(takeWarnings(), QStringList{platform::simpToTrad("密码至少6位")});
}

TEST_F(RegistrationDialogTest, ControlsAsTheServiceNamesThem) {
    auto dialog = openDialog();
    for (const char* name : {"UserID", "Upassword", "Upassword2", "User_True", "User_Mobile",
                             "Email_Address", "User_QQ", "User_Address"})
        EXPECT_NE(dialog->findChild<QLineEdit*>(name), nullptr) << name;
    EXPECT_EQ(dialog->passwordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->confirmationEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->submitButton->objectName(), "sButton1");
    EXPECT_EQ(dialog->cancelButton->objectName(), "sButton2");
    EXPECT_EQ(dialog->contactRequiredNote->objectName(), "sLabel9");
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "fixed size";
    // Cancelling must close the dialog without posting, which the empty request list confirms.
    dialog->cancelButton->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(demo().requests().empty());
}

}  // namespace
}  // namespace vemo::test
