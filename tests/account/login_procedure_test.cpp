// The login procedure against the demo service: every reply form, the discovery fallback, the
// update offer and the remembered choices.
#include <QKeyEvent>
#include "support/login_fixture.h"

#include "core/localization.h"
#include "core/web_page.h"
#include "lines/line_store.h"
#include "platform/chinese/chinese.h"

namespace vemo::test {
namespace {

// Drives the login dialog against the demo service and reads the outcome from the account, the
// session, the main window, the prompts and the dialog's result. A test starts the service and
// prepares canned answers, language and prompt replies first, then calls open() and login(), as
// the attempt runs through discovery, the update offer, the credential check and the line list in
// one go. Tests that count requests start the service with --record-requests. An unset finished
// means the dialog is still open.
class Login : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        if (HasFatalFailure()) return;
    }

    // Opens the dialog and records how it ends.
    void open() {
        openDialog();
        // The dialog exists only after openDialog(), so the connection can't be made in SetUp().
        QObject::connect(dialog.get(), &QDialog::finished, [this](int r) { finished = r; });
    }

    // An optional because QDialog::Rejected is 0: a plain int could not tell a rejected dialog
    // from one that is still open.
    std::optional<int> finished;
};

// One account and language with the outcome expected in the window. The user label is compared
// only when loginOk is set, as a failed login leaves the test earlier.
struct ReplyCase {
    const char* what;
    const char* user;
    const char* pass;
    int languageId;
    bool loginOk;
    const char* message;    // Simplified text, converted for language 3; "" for none
    const char* userLabel;  // prefix and reply as the window shows them
};

class Replies : public Login, public ::testing::WithParamInterface<ReplyCase> {};

// The message and the success of the login are separate: an expired account shows its message and
// still logs in, whereas a wrong password shows one and leaves the dialog open.
TEST_P(Replies, EachReplyFormEndsTheLoginItsWay) {
    ASSERT_TRUE(startDemo());
    context.ui.language = static_cast<Language>(GetParam().languageId);
    open();
    login(QString::fromUtf8(GetParam().user), QString::fromUtf8(GetParam().pass));
    const ReplyCase& c = GetParam();
    EXPECT_EQ(account.loginOk, c.loginOk) << c.what;
    const QString message = QString::fromUtf8(c.message);
    if (message.isEmpty()) {
        EXPECT_TRUE(prompts.shown().isEmpty()) << prompts.texts().join("|").toStdString();
    } else {
        ASSERT_EQ(prompts.shown().size(), 1) << c.what;
        EXPECT_EQ(prompts.shown()[0].text, message) << c.what;
        // Messages that follow from the service's reply carry no icon, unlike the warnings for
        // fields left empty.
        EXPECT_EQ(prompts.shown()[0].icon, platform::PromptIcon::None);
        EXPECT_EQ(dialog->welcomeLabel->text(), message) << c.what;
    }
    EXPECT_EQ(finished.has_value(), c.loginOk) << "only a successful login closes the dialog";
    // A refused login must leave no trace in the account or the stored settings. The checks
    // further down hold only after a success.
    if (!c.loginOk) {
        EXPECT_TRUE(account.userName.isEmpty());
        EXPECT_FALSE(stored("savelang")) << "nothing is remembered";
        return;
    }
    // Comparing the optional itself fails cleanly if it is unset, with no need to read its value
    // first.
    EXPECT_EQ(finished, QDialog::Accepted);
    EXPECT_EQ(frm->userLabel->text(), QString::fromUtf8(c.userLabel)) << c.what;
    // The label shows text sent by the service, so Qt must not take any markup in it for rich
    // text.
    EXPECT_EQ(frm->userLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(account.userName, QString::fromUtf8(c.user));
    EXPECT_EQ(account.password, QString::fromUtf8(c.pass));
    // Both addresses must name the demo host, which this attempt learned through discovery.
    EXPECT_EQ(account.registerUrl,
              "http://" + demo.hostPort() + "/sysadmin/useradmin/user_self_new_savevemoip81.php");
    EXPECT_EQ(account.passwordUrl,
              "http://" + demo.hostPort() + "/sysadmin/useradmin/mypass_savevemoip81.php");
    ASSERT_TRUE(session.lines.store);
    EXPECT_FALSE(session.lines.store->isEmpty()) << "the line list was downloaded";
    EXPECT_EQ(frm->routeModeCombo->currentIndex(), 0);
}

// The user name of three spaces is not stopped like an empty field: it goes to the service and
// comes back as wrong credentials. For an expired account the message follows the language, but
// the label keeps its Chinese wording.
INSTANTIATE_TEST_SUITE_P(
    Accounts, Replies,
    ::testing::Values(
        ReplyCase{"accepted", "demo", "demo123", 1, true, "",
                  "用户名：demo  包月用户 到期日期2031-01-01"},
        ReplyCase{"accepted in English", "demo", "demo123", 2, true, "",
                  "UserName：demo  monthly user, valid until 2031-01-01"},
        ReplyCase{"accepted in Traditional", "demo", "demo123", 3, true, "",
                  "用戶名：demo  包月用戶 到期日期2031-01-01"},
        ReplyCase{"accepted before any language choice", "demo", "demo123", 0, true, "",
                  "用户名：demo  包月用户 到期日期2031-01-01"},
        ReplyCase{"wrong password", "demo", "nope", 1, false, "用户名或密码错误", ""},
        ReplyCase{"wrong password in English", "demo", "nope", 2, false,
                  "The user name or password is incorrect", ""},
        ReplyCase{"blank user name reaches the server", "   ", "demo123", 1, false,
                  "用户名或密码错误", ""},
        ReplyCase{"trial used up", "useup", "useup123", 1, false,
                  "此帐户免费测试时间已经用完，请注册正式帐户", ""},
        ReplyCase{"trial used up in English", "useup", "useup123", 2, false,
                  "This account free test time has run out, please register normal account", ""},
        ReplyCase{"expired logs in with its message", "expire", "expire123", 1, true,
                  "此帐户已过期，请及时充值后才能使用此功能", "用户名：expire  已过期"},
        ReplyCase{"expired label stays Chinese in English", "expire", "expire123", 2, true,
                  "This account has expired, please recharge in time to use",
                  "用户名：expire  已过期"},
        ReplyCase{"password with + and &", "plus", "p+ss&w0rd", 1, true, "",
                  "用户名：plus  包月用户"}));

struct TrimCase {
    const char* what;
    QString user;
    QString pass;
    bool loginOk;
};

// Without this, GoogleTest prints the raw bytes of the struct, which include QString pointers that
// differ from run to run.
void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.what;
}

class Trimming : public Login, public ::testing::WithParamInterface<TrimCase> {};

// An input method's wide or no-break space is a character of the name, which the server then
// does not know; only blanks around the texts are dropped.
TEST_P(Trimming, OnlyBlanksAroundUserAndPasswordAreDropped) {
    const TrimCase& c = GetParam();
    ASSERT_TRUE(startDemo());
    open();
    login(c.user, c.pass);
    EXPECT_EQ(account.loginOk, c.loginOk) << c.what;
    // Traces the first case: tab, demo, space and line end are typed, and the account must hold
    // just demo.
    if (c.loginOk) {
        EXPECT_EQ(account.userName, "demo") << c.what;
    }
}

// The wide and no-break spaces sit once after the name, once before it and once after the
// password, so trimming either field with a rule that knows Unicode spaces would let a login
// through and fail here.
INSTANTIATE_TEST_SUITE_P(Accounts, Trimming,
                         ::testing::Values(TrimCase{"tabs, line ends and spaces", "\t demo \r\n",
                                                    " demo123\t", true},
                                           TrimCase{"ideographic space after the name",
                                                    QStringLiteral("demo\u3000"), "demo123", false},
                                           TrimCase{"no-break space before the name",
                                                    QStringLiteral("\u00a0demo"), "demo123", false},
                                           TrimCase{"no-break space after the password", "demo",
                                                    QStringLiteral("demo123\u00a0"), false}));

TEST_F(Login, LineListTooLargeToShowGetsTheRefreshMessage) {
    ASSERT_TRUE(startDemo());
    QByteArray huge = "[A]\n";
    // Runs maxItems + 1 times, so the lines alone exceed the limit whether or not the area counts.
    // They all repeat the key k, so the limit has to count duplicates too.
    for (int i = 0; i <= LineStore::maxItems; ++i) huge += "k=\n";
    ASSERT_TRUE(demo.fixed(QStringLiteral("/sysadmin/useradmin/vpnlistvemoip81.php"), huge));
    open();
    login("demo", "demo123");
    EXPECT_TRUE(account.loginOk) << "the login itself succeeds";
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("服务器列表过大（超过100000个地区和线路），无法显示，保留当前列表"));
    EXPECT_EQ(prompts.shown()[0].icon, platform::PromptIcon::Warning);
    // The list is refused as a whole: the store is there but holds none of the lines, not the
    // first part of them.
    ASSERT_TRUE(session.lines.store);
    EXPECT_TRUE(session.lines.store->isEmpty());
}

// The service's keyword is kept as the account information and also sets accountExpired.
TEST_F(Login, ExpiredAccountIsMarkedAndTraditionalMessagesAreConverted) {
    ASSERT_TRUE(startDemo());
    context.ui.language = Language::Traditional;
    open();
    login("expire", "expire123");
    EXPECT_TRUE(account.accountExpired);
    EXPECT_EQ(account.accountInfo, "expire");
    ASSERT_EQ(prompts.shown().size(), 1);
    // The expected text passes through the same converter as the dialog's, so this checks that the
    // conversion is applied, not how good it is.
    EXPECT_EQ(prompts.shown()[0].text,
              platform::simpToTrad(QStringLiteral("此帐户已过期，请及时充值后才能使用此功能")));
    EXPECT_EQ(frm->statusLabel->text(), platform::simpToTrad(QStringLiteral("未连接")));
}

// The canned reply makes the password irrelevant. With the line break it is no longer the keyword
// for wrong credentials, so the login succeeds and keeps the text unchanged.
TEST_F(Login, ReplyThatIsNotExactlyAKeywordIsAccountInformation) {
    ASSERT_TRUE(startDemo());
    ASSERT_TRUE(demo.fixed(usercheckPath(), "error\n"));
    open();
    login("demo", "whatever");
    EXPECT_TRUE(account.loginOk);
    EXPECT_EQ(account.accountInfo, "error\n");
    EXPECT_TRUE(prompts.shown().isEmpty());
}

struct EmptyCase {
    const char* user;
    const char* pass;
    const char* warning;
};

class EmptyFields : public Login, public ::testing::WithParamInterface<EmptyCase> {};

// With both fields empty the warning is about the account, so the user name is checked before the
// password. The request list must be empty altogether, which means that not even discovery was
// asked.
TEST_P(EmptyFields, AreRefusedBeforeAnyExchange) {
    ASSERT_TRUE(startDemo({"--record-requests"}));
    open();
    login(QString::fromUtf8(GetParam().user), QString::fromUtf8(GetParam().pass));
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].text, QString::fromUtf8(GetParam().warning));
    EXPECT_EQ(prompts.shown()[0].icon, platform::PromptIcon::Warning);
    EXPECT_EQ(prompts.shown()[0].caption, context.ui.title);
    EXPECT_TRUE(demo.requests().empty());
    EXPECT_FALSE(finished);
}

INSTANTIATE_TEST_SUITE_P(Fields, EmptyFields,
                         ::testing::Values(EmptyCase{"", "demo123", "账号不能为空"},
                                           EmptyCase{"", "", "账号不能为空"},
                                           EmptyCase{"demo", "", "密码必须输入"}));

TEST_F(Login, EnterInThePasswordBoxLogsInOnce) {
    ASSERT_TRUE(startDemo({"--record-requests"}));
    open();
    dialog->userEdit->setText("demo");
    // The wrong password keeps the dialog open, so a second attempt set off by the same key press
    // would still be carried out and counted.
    dialog->passwordEdit->setText("nope");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Return in a line edit can also press the default button of the dialog, which would log in
    // twice. sendEvent() delivers at once and does not take ownership, so the event may live on
    // the stack.
    QApplication::sendEvent(dialog->passwordEdit, &enter);
    EXPECT_EQ(demo.requestsTo(usercheckPath()).size(), 1u);
}

TEST_F(Login, DiscoveryFallsBackToTheFallbackServer) {
    ASSERT_TRUE(startDemo({"--record-requests"}));
    // Only the discovery server is made unreachable; the demo service still answers as the
    // fallback.
    service.discovery = closedLoopbackPort();
    open();
    login("demo", "demo123");
    EXPECT_TRUE(account.loginOk);
    EXPECT_EQ(account.hosts.main, demo.hostPort());
    EXPECT_EQ(account.hosts.backup, demo.hostPort()) << "F3 of the answer";
    // The first try went to the closed port and left no record, so the one request seen here is
    // the fallback's.
    EXPECT_EQ(demo.requestsTo(netcheckPath()).size(), 1u);
}

// The demo service is not started and both discovery addresses lead to closed ports, so the
// attempt ends before any host is known. The dialog stays open for another try.
TEST_F(Login, NoDiscoveryAnswerEndsTheAttempt) {
    service.discovery = closedLoopbackPort();
    service.fallback = closedLoopbackPort();
    open();
    login("demo", "demo123");
    EXPECT_FALSE(account.loginOk);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"));
    EXPECT_TRUE(dialog->welcomeLabel->isHidden());
    EXPECT_FALSE(finished);
    EXPECT_TRUE(account.hosts.main.isEmpty());
}

TEST_F(Login, NoCredentialAnswerIsAPoorNetwork) {
    ASSERT_TRUE(startDemo({"--record-requests"}));
    // Only the English script fails, so the language has to be English for the attempt to meet it.
    ASSERT_TRUE(demo.fail(usercheckPath("_en"), 500));
    context.ui.language = Language::English;
    open();
    login("demo", "demo123");
    EXPECT_FALSE(account.loginOk);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].text,
              "network quality is poor, please try connecting again or try again later");
    // The message appears in the prompt only. A refusal by the service, by contrast, is shown in
    // this label too.
    EXPECT_TRUE(dialog->welcomeLabel->isHidden());
    // The discovery answer names the demo service as main and as backup host, so both tries arrive
    // at the same place.
    EXPECT_EQ(demo.requestsTo(usercheckPath("_en")).size(), 2u) << "main host, then backup";
}

// The first attempt fails and leaves the dialog open. The second must ask discovery again and not
// reuse the hosts already found.
TEST_F(Login, EveryAttemptStartsWithDiscovery) {
    ASSERT_TRUE(startDemo({"--record-requests"}));
    open();
    login("demo", "nope");
    login("demo", "demo123");
    EXPECT_TRUE(account.loginOk);
    EXPECT_EQ(demo.requestsTo(netcheckPath()).size(), 2u);
}

// ---- the update offer ----

TEST_F(Login, UpdateOfferedAndPostponedContinuesTheLogin) {
    ASSERT_TRUE(startDemo({"--announce-version", "8.2"}));
    // Starts above zero so that the reset during the login can be seen.
    account.updateReminders = 5;
    open();
    // The prompt appears and is answered while login() is running, so the reply has to be arranged
    // beforehand.
    answerUpdatePrompt(false);
    login("demo", "demo123");
    // The texts are the title, the message and the two button labels, in that order.
    EXPECT_EQ(promptTexts, (QStringList{"软件更新", "已经有新版，请立即下载更新，否则可能无法使用",
                                        "立即下载", "下次再说"}));
    EXPECT_TRUE(account.loginOk);
    EXPECT_EQ(account.updateReminders, 0);
    EXPECT_TRUE(frm->versionCheckTimer->enabled());
    EXPECT_EQ(dialog->welcomeLabel->text(),
              QStringLiteral("已经新版本，旧版本可能无法使用，建议您下载最新版本"));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(Login, UpdatePromptSpeaksEnglish) {
    ASSERT_TRUE(startDemo({"--announce-version", "8.2"}));
    context.ui.language = Language::English;
    open();
    answerUpdatePrompt(false);
    login("demo", "demo123");
    EXPECT_EQ(promptTexts,
              (QStringList{"Update",
                           "There have been updated version, the old version may not be "
                           "available, we strongly recommend that you download the latest version",
                           "Download", "Cancel"}));
}

// Choosing the download closes the dialog as rejected, and the credentials are never sent.
TEST_F(Login, UpdateDownloadChosenEndsTheLogin) {
    ASSERT_TRUE(startDemo({"--record-requests", "--announce-version", "8.2"}));
    open();
    answerUpdatePrompt(true);
    login("demo", "demo123");
    EXPECT_FALSE(account.loginOk);
    EXPECT_TRUE(account.downloadChosen);
    EXPECT_EQ(finished, QDialog::Rejected);
    EXPECT_EQ(desktop.opened, (QStringList{account.downloadUrl}));
    EXPECT_TRUE(account.downloadUrl.startsWith("http://" + demo.hostPort()));
    EXPECT_TRUE(demo.requestsTo(usercheckPath()).empty());
}

// Update mode 3 leaves the user no choice: no answer is arranged for a prompt, yet the download
// page opens and the login ends as if the download had been chosen.
TEST_F(Login, MandatoryUpdateEndsBeforeTheCredentialCheck) {
    ASSERT_TRUE(
        startDemo({"--record-requests", "--announce-version", "8.2", "--update-mode", "3"}));
    open();
    login("demo", "demo123");
    EXPECT_FALSE(account.loginOk);
    EXPECT_EQ(finished, QDialog::Rejected);
    EXPECT_EQ(desktop.opened, (QStringList{account.downloadUrl}));
    EXPECT_TRUE(demo.requestsTo(usercheckPath()).empty());
    EXPECT_TRUE(frm->versionCheckTimer->enabled());
}

// Without a browser the download page's address is shown to be opened by hand, whether the user
// chose the download or it was required; the login ends as it would with the page open.
struct DownloadPath {
    // Passed on to the service's command line, where 0 goes with the offer and 3 with the required
    // update.
    const char* updateMode;
    bool chosen;
};

class DownloadWithoutBrowser : public Login, public ::testing::WithParamInterface<DownloadPath> {};

TEST_P(DownloadWithoutBrowser, TheAddressIsShownToOpenByHand) {
    ASSERT_TRUE(startDemo({"--announce-version", "8.2", "--update-mode", GetParam().updateMode}));
    desktop.accepts = false;
    context.ui.language = Language::English;
    open();
    if (GetParam().chosen) answerUpdatePrompt(true);
    login("demo", "demo123");
    EXPECT_FALSE(account.loginOk);
    EXPECT_EQ(finished, QDialog::Rejected);
    ASSERT_EQ(desktop.opened, (QStringList{account.downloadUrl}));
    // In the chosen case the update offer was shown as well, but it is not among these prompts.
    // The single one is the message with the address.
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().text,
              unopenedPageMessage(Language::English, account.downloadUrl));
}

INSTANTIATE_TEST_SUITE_P(Paths, DownloadWithoutBrowser,
                         ::testing::Values(DownloadPath{"0", true}, DownloadPath{"3", false}),
                         [](const ::testing::TestParamInfo<DownloadPath>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ within the suite.
                             return std::string(info.param.chosen ? "Chosen" : "Required");
                         });

// The parameter is the version text placed in the discovery answer.
class NoOffer : public Login, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoOffer, OnlyExactly82OffersAnUpdate) {
    ASSERT_TRUE(startDemo());
    // %1 is the version and %2 the host, used three times. The 3 right after the version is the
    // update mode that would end the login if the version matched, so a loose comparison fails the
    // test clearly.
    const QString answer = QStringLiteral("1.2.3.4-127.0.0.1|%1-3-0-0-%2|%2|(http://%2/d.htm)|1")
                               .arg(QString::fromUtf8(GetParam()), demo.hostPort());
    ASSERT_TRUE(demo.fixed(netcheckPath(), answer.toUtf8()));
    open();
    login("demo", "demo123");
    EXPECT_TRUE(account.loginOk) << "updatemode 3 matters only with 8.2";
    EXPECT_FALSE(frm->versionCheckTimer->enabled());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// The version is compared as exact text: 8.21 must not match by its beginning, and a space before
// or after 8.2 is not trimmed away.
INSTANTIATE_TEST_SUITE_P(Versions, NoOffer, ::testing::Values("8.21", " 8.2", "8.2 ", "8.1", ""));

}  // namespace
}  // namespace vemo::test
