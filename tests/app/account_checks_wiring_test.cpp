// The account checks in the running window: a connection with issued credentials is reported and
// checked on the window's timers, and the service's answers end it, remind the user or show the
// current address, as the demo service's accounts trigger them.
#include "app/account_checks_wiring.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "account/current_address_query.h"
#include "platform/clock/clock.h"
#include "support/demo_dial_fixture.h"
#include "vpn/vpn_engine.h"

namespace vemo::test {
namespace {

class AccountChecksWiring : public DemoDial {
  protected:
    // Signed in as user and connected through the demo's line with issued credentials.
    void connectAs(const QString& user) {
        signIn(user, user + "123");
        chooseLine(QStringLiteral("上海电信2"));
        frm->connectButton->click();
        // The dial runs on the test's clock, which is moved on by hand; two seconds of it are
        // enough to connect.
        clock.advance(2000);
        ASSERT_TRUE(connection.connected) << frm->statusLabel->text().toStdString();
        // The checks concern issued credentials, so a connection made with the user's own would
        // leave the tests below without a subject.
        ASSERT_FALSE(connection.ownCredentials);
        // Drops what signing in and dialling showed, so messages() and balloonTitles() report only
        // what comes after the link is up.
        prompts.clear();
    }
    QStringList messages() const {
        QStringList shown;
        for (const ShownPrompt& p : prompts.shown())
            if (p.kind == ShownPrompt::Kind::Message) shown << p.text;
        return shown;
    }
    QStringList balloonTitles() const {
        QStringList shown;
        for (const ShownPrompt& p : prompts.shown())
            if (p.kind == ShownPrompt::Kind::Balloon) shown << p.caption;
        return shown;
    }
};

TEST_F(AccountChecksWiring, TheServiceEndsAConnectionAtItsCheckTimes) {
    struct Case {
        const char* user;
        qint64 afterMs;  // since the link came up
        const char16_t* message;
    } const cases[] = {
        {"limit", 218000, u"您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"},
        {"expiring", 900000, u"此帐户已过期，请及时充值后才能使用此功能"},
        {"trialend", 900000, u"此帐户免费测试时间已经用完，请注册正式帐户"},
        {"faulty", 900000, u"此帐户存在错误，请联系客服人员"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        connectAs(c.user);
        // Stops one second short: for the first user that is 217000 ms, still connected and
        // without a message. The last 1000 ms must bring the end, which pins it to the time in the
        // table.
        clock.advance(c.afterMs - 1000);
        EXPECT_TRUE(connection.connected);
        EXPECT_TRUE(messages().isEmpty());
        clock.advance(1000);
        EXPECT_FALSE(connection.connected);
        EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("已经断开"));
        EXPECT_EQ(messages(), QStringList{QString::fromUtf16(c.message)});
        // With both timers off no further check is due for the ended connection, and the enabled
        // button lets the next round connect in the same window.
        EXPECT_FALSE(built.connection->timers().statusCheck->enabled());
        EXPECT_FALSE(built.connection->timers().dateCheck->enabled());
        EXPECT_TRUE(frm->connectButton->isEnabled());
    }
}

TEST_F(AccountChecksWiring, TheExpiryReminderComesAtThreeDaysLeftOnly) {
    for (const char* user : {"days3", "days4"}) {
        SCOPED_TRACE(user);
        connectAs(QString::fromLatin1(user));
        clock.advance(3 * 900000);
        // 45 minutes on the clock bring exactly two reminders at three days left and none at four,
        // while the link stays up in both cases.
        const int expected = QLatin1String(user) == QLatin1String("days3") ? 2 : 0;
        EXPECT_EQ(balloonTitles().count(QStringLiteral("过期提醒")), expected);
        EXPECT_TRUE(connection.connected);
        frm->disconnectButton->click();
    }
}

TEST_F(AccountChecksWiring, TheCurrentAddressIsShownAfterTheLinkComesUp) {
    connectAs(QStringLiteral("demo"));
    clock.advance(9000);
    // Advancing the clock doesn't complete the query, so real time is waited for here, up to 20
    // seconds, with events processed to let it finish. If time runs out, the label comparison
    // decides.
    QDeadlineTimer deadline(20000);
    while (built.addressQuery->running() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(frm->localAddressLabel->text(), QStringLiteral("当前线路IP为：127.0.0.1"));
}

TEST_F(AccountChecksWiring, TheUpdateReminderRunsAfterALoginThatFoundANewerVersion) {
    signIn();
    session.account.newVersion = QStringLiteral("8.2");
    // Version and counter are set after signIn and before enableVersionCheck. Two balloons are due
    // within 45 seconds, after which the timer must be off without the test stopping it.
    session.account.updateReminders = 0;
    frm->enableVersionCheck();
    clock.advance(45000);
    EXPECT_EQ(balloonTitles(),
              QStringList({QStringLiteral("更新提示"), QStringLiteral("更新提示")}));
    EXPECT_FALSE(frm->versionCheckTimer->enabled());
}

}  // namespace
}  // namespace vemo::test
