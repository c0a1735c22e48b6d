// The account checks of a connection against the demo service, on the test clock and a simulated
// link: what is reported, which answers end the connection with which message, the expiry and
// update reminders, and that an answer about a connection that has ended changes nothing.
#include "account/account_checks.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <memory>

#include "account/account_check_texts.h"
#include "platform/dialer/dialer.h"
#include "platform/simulated/simulated_net_tables.h"
#include "support/fake_clock.h"
#include "support/protocol_fixture.h"
#include "support/scripted_prompts.h"

namespace vemo::test {
namespace {

using platform::PromptIcon;

// Each test signs in with connectAs() and then calls a check directly. The check talks to the demo
// service, shows its prompts through the scripted ones and ends the connection through
// disconnect(), so a test reads the outcome from the requests, the prompts, the label and the
// disconnect count.
class AccountChecksTest : public ProtocolTest {
  protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        // A fatal failure in the base class only leaves its own SetUp(), so it has to be asked for
        // here before anything builds on it.
        if (HasFatalFailure()) return;
        context.env.clock = &clock;
        context.env.prompts = &prompts;
        platform::DialerSettings settings;
        settings.simulated = true;
        settings.simulatedTables = &tables;
        dialer = platform::makeDialer(settings, &clock);
        // With 15000 ms a tick, advancing the clock by 30000 gives two ticks; the update
        // reminder's test counts on that.
        versionTimer = clock.createTimer(&owner, QStringLiteral("vercheck"), 15000);
        AccountCheckControls controls;
        controls.statusLabel = &statusLabel;
        controls.versionCheckTimer = versionTimer;
        // The checks get disconnect() as their way to end a connection, so each use of it is
        // counted in disconnects.
        checks = std::make_unique<AccountChecks>(
            context, account, connection, *dialer, [this] { disconnect(); }, controls);
    }
    void TearDown() override {
        // The checks were given a reference to the dialer and go before it.
        checks.reset();
        dialer.reset();
        ProtocolTest::TearDown();
    }

    // Signed in as user and connected through a simulated link with issued credentials.
    void connectAs(const QString& user, const QString& password) {
        account.userName = user;
        account.password = password;
        connection.ownCredentials = false;
        // In a test that loops over cases the last link may still be up. After disconnect() the
        // handle is 0 and there is nothing to hang up.
        if (connection.handle) dialer->hangUp(static_cast<quint32>(connection.handle), 0);
        platform::EntryProperties entry = platform::defaultEntryProperties();
        entry.serverAddress = QStringLiteral("127.0.0.3");
        // The dialer's calls return 0 on success. A failed ASSERT leaves only connectAs(), and the
        // test itself goes on.
        ASSERT_EQ(dialer->writeEntry(QStringLiteral("1215114233"), entry), 0u);
        ASSERT_EQ(dialer->writeDialCredentials(QStringLiteral("1215114233"), {"u", "p"}), 0u);
        quint32 handle = 0;
        ASSERT_EQ(dialer->dial(QStringLiteral("1215114233"), &handle), 0u);
        // The simulated dial completes only as the test clock moves, and 1500 ms is enough, as the
        // next line makes sure.
        clock.advance(1500);
        ASSERT_EQ(dialer->currentStatus(handle).state, platform::RasCode::kConnected);
        connection.handle = handle;
        connection.id = QStringLiteral("20240101120000000");
        connection.server = QStringLiteral("127.0.0.3");
        account.peerAddress = QStringLiteral("127.0.0.1");
        // Taken after the dial's 1500 ms, so online time counts from zero: a test that then
        // advances by 218000 expects onlinetime=218000.
        connection.since = clock.now();
        connection.connected = true;
    }

    // The user's disconnect as the engine runs it.
    void disconnect() {
        ++disconnects;
        // The hang-up needs the handle, so it comes before the handle is cleared.
        dialer->hangUp(static_cast<quint32>(connection.handle), 0);
        connection.connected = false;
        connection.handle = 0;
    }

    // Gives each balloon as "caption|text", the form the expected strings are written in; message
    // prompts are left out.
    QStringList balloons() const {
        QStringList shown;
        for (const ShownPrompt& p : prompts.shown())
            if (p.kind == ShownPrompt::Kind::Balloon) shown << p.caption + "|" + p.text;
        return shown;
    }

    FakeClock clock;
    ScriptedPrompts prompts;
    platform::SimulatedNetTables tables{{{1, "lo", {}, 24, {}, true}}, {}, {}};
    std::unique_ptr<platform::Dialer> dialer;
    QObject owner;
    platform::Timer* versionTimer = nullptr;
    // Starts with the connected text, so that finding it again later shows that no check wrote to
    // the label.
    QLabel statusLabel{QStringLiteral("连接成功")};
    std::unique_ptr<AccountChecks> checks;
    int disconnects = 0;
};

TEST_F(AccountChecksTest, TheStatusReportCarriesTheLinkFiguresAndAnOkChangesNothing) {
    connectAs(QStringLiteral("demo"), QStringLiteral("demo123"));
    clock.advance(218000);
    // Read after the clock has moved and right before the report; the clock then stands still, so
    // the request must carry these same figures, sent as xmitdata and received as recvdata.
    const platform::ByteCounts counts = dialer->byteCounts(static_cast<quint32>(connection.handle));
    checks->reportStatus();
    const RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.target, "/sysadmin/useradmin/statuscheckvemoip81.php");
    EXPECT_EQ(r.body,
              "serverip=127.0.0.3&userpeerip=127.0.0.1&clientip=10.66.0.2"
              "&uniqueid=20240101120000000&username=demo&xmitdata=" +
                  QByteArray::number(counts.sent) +
                  "&recvdata=" + QByteArray::number(counts.received) + "&onlinetime=218000");
    // Rules out a report that matches only because both sides are zero.
    EXPECT_GT(counts.sent, 0u);
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(prompts.shown().isEmpty());
    EXPECT_EQ(statusLabel.text(), QStringLiteral("连接成功"));
}

TEST_F(AccountChecksTest, NothingIsReportedWithoutALinkThatIsUp) {
    // The user name is set, so that the missing link is what keeps the report back, not a missing
    // account.
    account.userName = QStringLiteral("demo");
    connection.handle = 0;
    checks->reportStatus();
    EXPECT_TRUE(demo().requests().empty());
}

TEST_F(AccountChecksTest, TheLimitAnswerDisconnectsWithItsMessage) {
    struct Case {
        int languageId;
        const char16_t* status;
        const char16_t* message;
    } const cases[] = {
        {1, u"已经断开", u"您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"},
        {2, u"Disconnected",
         u"Your account has been beyond the online computer connection number, please check the "
         u"previous connection is disconnected"},
        {3, u"已經斷開", u"您的帳戶已經超出在線電腦連接數，請檢查以前的連接是否斷開"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageId);
        // The ids 1, 2 and 3 stand for Simplified Chinese, English and Traditional Chinese.
        context.ui.language = static_cast<Language>(c.languageId);
        // Prompts and count are cleared for each language, since exactly one of each is expected
        // below. The label needs no reset: its text differs in each language, so one left from the
        // case before would not match.
        prompts.clear();
        disconnects = 0;
        connectAs(QStringLiteral("limit"), QStringLiteral("limit123"));
        checks->reportStatus();
        EXPECT_EQ(disconnects, 1);
        EXPECT_EQ(statusLabel.text(), QString::fromUtf16(c.status));
        ASSERT_EQ(prompts.shown().size(), 1);
        EXPECT_EQ(prompts.shown()[0].kind, ShownPrompt::Kind::Message);
        EXPECT_EQ(prompts.shown()[0].icon, PromptIcon::Warning);
        EXPECT_EQ(prompts.shown()[0].text, QString::fromUtf16(c.message));
    }
}

TEST_F(AccountChecksTest, AFailedReportIsSilent) {
    // This is the account that a good answer disconnects, so the silence below can only come from
    // the failed request.
    connectAs(QStringLiteral("limit"), QStringLiteral("limit123"));
    ASSERT_TRUE(demo().fail(kScripts + "statuscheckvemoip81.php", 500));
    checks->reportStatus();
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(prompts.shown().isEmpty());
}

// The window serves timers while a check waits for its answer: the connection may end (or a new
// one begin) before the answer is in. The online limit is about the connection it was asked
// for; a validity answer is about the account, so it holds for a new connection too, and only
// the lack of any connection drops it.
TEST_F(AccountChecksTest, AnAnswerThatArrivesAfterTheUserDisconnectedOrDialedAgain) {
    struct Case {
        const char* name;
        const char* script;
        const char* user;
        const char* password;
        std::function<void(AccountChecks&)> check;
        // With false the user only hangs up; with true a new connection is up by the time the
        // answer arrives.
        bool dialsAgain;
        // Whether the late answer may still disconnect and warn.
        bool answerApplies;
    } const cases[] = {
        {"status report, new connection", "statuscheckvemoip81.php", "limit", "limit123",
         [](AccountChecks& c) { c.reportStatus(); }, true, false},
        {"validity check, new connection", "datecheckvemoip81.php", "expiring", "expiring123",
         [](AccountChecks& c) { c.checkValidity(); }, true, true},
        {"validity check, disconnected", "datecheckvemoip81.php", "expiring", "expiring123",
         [](AccountChecks& c) { c.checkValidity(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user's action below waits for a request to this script. One left from the case
        // before, as with the two validity cases, would set it off too early.
        ASSERT_TRUE(demo().clear());
        prompts.clear();
        connectAs(c.user, c.password);
        statusLabel.setText(QStringLiteral("连接成功"));
        // Well within the read timeout, so the answer does come, after the new connection.
        ASSERT_TRUE(demo().stall(kScripts + c.script, 1500));
        // Kept because disconnect() clears the handle; the new connection then gets before + 100,
        // which is sure to differ from the one the check was started for.
        const quint64 before = connection.handle;
        // A real timer and not one of the test clock, which stands still here: it fires from the
        // event loop that runs while the check waits for its answer.
        QTimer userAction;
        QObject::connect(&userAction, &QTimer::timeout, [&] {
            // Once the service has the request, the user disconnects (and dials again) while the
            // answer is on its way.
            if (demo().requestsTo(kScripts + c.script).empty()) return;
            // Stopped first, so that the user acts once and not every 10 ms.
            userAction.stop();
            disconnect();
            if (!c.dialsAgain) return;
            connection.handle = before + 100;
            connection.id = QStringLiteral("20240101120500000");
            connection.connected = true;
        });
        userAction.start(10);
        // Counted from here, so the user's own disconnect is always one of the number: 1 means
        // that the answer did nothing, 2 that it ended the new connection as well.
        disconnects = 0;
        c.check(*checks);
        if (c.answerApplies) {
            EXPECT_EQ(disconnects, 2) << "the user's disconnect, then the expired account's";
            ASSERT_EQ(prompts.shown().size(), 1);
            EXPECT_EQ(prompts.shown()[0].icon, PromptIcon::Warning);
        } else {
            EXPECT_EQ(disconnects, 1) << "only the user's own disconnect";
            EXPECT_TRUE(prompts.shown().isEmpty());
            EXPECT_EQ(statusLabel.text(), QStringLiteral("连接成功"));
        }
        // After the first case the connection set by hand is still marked as up.
        connection.connected = false;
    }
}

TEST_F(AccountChecksTest, ValidityAnswersEndTheConnectionWithTheirMessage) {
    struct Case {
        const char* user;
        const char* password;
        const char16_t* message;  // English
    } const cases[] = {
        {"expiring", "expiring123", u"This account has expired, please recharge in time to use"},
        {"trialend", "trialend123",
         u"This account free test time has run out, please register normal account"},
        {"faulty", "faulty123", u"This account  exist error, please contact customer service"},
    };
    // English also selects the service's script with the _en ending, which the request's target
    // below confirms.
    context.ui.language = Language::English;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Drops the requests of the case before, so that onlyRequest() finds this case's alone.
        ASSERT_TRUE(demo().clear());
        prompts.clear();
        disconnects = 0;
        connectAs(c.user, c.password);
        checks->checkValidity();
        const RecordedRequest r = onlyRequest();
        EXPECT_EQ(r.target, "/sysadmin/useradmin/datecheckvemoip81_en.php");
        EXPECT_EQ(r.body, "UserID=" + QByteArray(c.user) + "&Upassword=" + c.password);
        EXPECT_EQ(disconnects, 1);
        EXPECT_EQ(statusLabel.text(), "Disconnected");
        ASSERT_EQ(prompts.shown().size(), 1) << "no reminder after an answer without a count";
        EXPECT_EQ(prompts.shown()[0].text, QString::fromUtf16(c.message));
        EXPECT_EQ(prompts.shown()[0].icon, PromptIcon::Warning);
    }
}

TEST_F(AccountChecksTest, TheExpiryReminderComesAtThreeDaysAtMostTwicePerConnection) {
    struct Case {
        int languageId;
        const char* user;
        // The balloons expected from three checks in a row: 2 where the reminder is due, since the
        // third check must add nothing, and 0 at four days or more.
        int reminders;
        const char16_t* balloon;
    } const cases[] = {
        {1, "days3", 2, u"过期提醒|您的帐户剩余天数为3天，请及时充值"},
        {2, "days3", 2, u"Expired prompt|Your Account remaind day:3day,please top up in time"},
        {3, "days3", 2, u"過期提醒|您的帳戶剩餘天數爲3天，請及時充值"},
        {1, "short", 2, u"过期提醒|您的帐户剩余天数为2天，请及时充值"},
        {1, "days4", 0, u""},
        {2, "days4", 0, u""},
        {1, "demo", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " in " + std::to_string(c.languageId));
        context.ui.language = static_cast<Language>(c.languageId);
        // The count of reminders lives in the account and connectAs() leaves it alone, so without
        // this reset the second case would find its two reminders already used.
        account.expiryReminders = 0;
        prompts.clear();
        // The demo accounts' passwords are the name followed by 123, so days3 signs in with
        // days3123.
        connectAs(c.user, QString::fromLatin1(c.user) + "123");
        for (int tick = 0; tick < 3; ++tick) checks->checkValidity();
        const QStringList shown = balloons();
        ASSERT_EQ(shown.size(), c.reminders);
        for (const QString& b : shown) EXPECT_EQ(b, QString::fromUtf16(c.balloon));
        for (const ShownPrompt& p : prompts.shown()) {
            EXPECT_EQ(p.icon, PromptIcon::Information);
            EXPECT_EQ(p.timeoutMs, 10000);
        }
        EXPECT_EQ(disconnects, 0);
    }
}

TEST_F(AccountChecksTest, ADayCountThatIsNotAWholeNumberGivesNoReminder) {
    connectAs(QStringLiteral("days3"), QStringLiteral("days3123"));
    // Read loosely, "2.5" would pass as 2 and "3x" as 3, both near enough to the end for a
    // reminder. The row of twenty nines is too large for a 64-bit integer, and the last replies
    // lack the colon, a clean number or the label.
    for (const char* reply : {"剩余天数:2.5", "剩余天数:", "剩余天数:abc",
                              "剩余天数:99999999999999999999", "剩余天数", "剩余天数:3x", ":"}) {
        SCOPED_TRACE(reply);
        ASSERT_TRUE(demo().fixed(kScripts + "datecheckvemoip81.php", reply));
        checks->checkValidity();
        EXPECT_TRUE(balloons().isEmpty());
        EXPECT_EQ(disconnects, 0);
    }
    // A keyword anywhere in the label, in any case, still counts.
    context.ui.language = Language::English;
    ASSERT_TRUE(demo().fixed(kScripts + "datecheckvemoip81_en.php", "Account REMAIND DAY:1"));
    // The balloon also shows that the refused replies before it did not use up the two reminders.
    checks->checkValidity();
    EXPECT_EQ(balloons().size(), 1);
}

TEST_F(AccountChecksTest, TheValidityCheckMovesToTheBackupServerAndIsSilentWhenBothFail) {
    connectAs(QStringLiteral("days3"), QStringLiteral("days3123"));
    // The working address is kept for comparison: the check has to put it into account.hosts.main
    // by itself once the dead one has failed.
    const QString backup = account.hosts.main;
    account.hosts.main = QStringLiteral("127.0.0.1:1");  // nothing listens there
    checks->checkValidity();
    EXPECT_EQ(account.hosts.main, backup);
    EXPECT_EQ(balloons().size(), 1);

    prompts.clear();
    // Only one of the two reminders has been used so far, so the silence comes from the failure
    // and not from the limit.
    ASSERT_TRUE(demo().fail(kScripts + "datecheckvemoip81.php", 500));
    checks->checkValidity();
    EXPECT_TRUE(prompts.shown().isEmpty());
    EXPECT_EQ(disconnects, 0);
}

TEST_F(AccountChecksTest, TheUpdateReminderComesTwiceThenItsTimerStops) {
    struct Case {
        int languageId;
        const char* newVersion;
        // Null where no reminder is due.
        const char16_t* balloon;
    } const cases[] = {
        {1, "8.2", u"更新提示|已经有更新版本，强烈建议您下载最新版本"},
        {2, "8.2",
         u"Update Info|There have been updated version, the old version may not be available, we "
         u"strongly recommend that you download the latest version"},
        {3, "8.2", u"更新提示|已經有更新版本，強烈建議您下載最新版本"},
        {1, "8.1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageId);
        context.ui.language = static_cast<Language>(c.languageId);
        account.newVersion = QString::fromLatin1(c.newVersion);
        account.updateReminders = 0;
        prompts.clear();
        // The connection is made anew in each case. Without UniqueConnection the second case would
        // run remindUpdate() twice a tick and use up both reminders at once.
        QObject::connect(versionTimer, &platform::Timer::timeout, checks.get(),
                         &AccountChecks::remindUpdate, Qt::UniqueConnection);
        // The case before ended with the timer stopped.
        versionTimer->setEnabled(true);
        // Two ticks of 15000 ms, one for each reminder.
        clock.advance(30000);
        const QStringList shown = balloons();
        if (c.balloon) {
            EXPECT_EQ(shown,
                      QStringList({QString::fromUtf16(c.balloon), QString::fromUtf16(c.balloon)}));
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
        // The timer outlives the second tick even when no newer version was found; only the third
        // stops it, in every case.
        EXPECT_TRUE(versionTimer->enabled());
        clock.advance(15000);
        EXPECT_FALSE(versionTimer->enabled()) << "the third tick stops the timer";
        EXPECT_EQ(balloons().size(), shown.size());
    }
}

}  // namespace
}  // namespace vemo::test
