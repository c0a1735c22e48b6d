// The current-address query against the demo service: its wait on the test clock, the label it
// sets on the UI thread, what a failed or empty answer does, and one query at a time.
#include "account/current_address_query.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QThread>
#include <memory>

#include "account/tokens.h"
#include "support/fake_clock.h"
#include "support/protocol_fixture.h"

namespace vemo::test {
namespace {

class AddressQueryTest : public ProtocolTest {
  protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        if (HasFatalFailure()) return;
        context.env.clock = &clock;
        account.userName = QStringLiteral("demo");
        connection.connected = true;
        connection.handle = 7;
        connection.id = QStringLiteral("20240101120000000");
        label.setText(QStringLiteral("before"));
        queryOwner = std::make_unique<CurrentAddressQuery>(context, account, connection, &label);
    }
    void TearDown() override {
        queryOwner.reset();
        ProtocolTest::TearDown();
    }

    // Serves the UI thread until the query has shown its answer (the exchange runs on a worker).
    void finish() {
        QDeadlineTimer deadline(20000);
        while (query().running() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        ASSERT_FALSE(query().running());
    }

    FakeClock clock;
    QLabel label;
    std::unique_ptr<CurrentAddressQuery> queryOwner;
    CurrentAddressQuery& query() { return *queryOwner; }
};

TEST_F(AddressQueryTest, TheAnswerIsShownAfterTheWaitOfTheCredentialsKind) {
    struct Case {
        bool ownCredentials;
        int waitMs;
        int languageId;
        const char16_t* prefix;
    } const cases[] = {
        {false, 9000, 1, u"当前线路IP为："},
        {true, 1000, 2, u"Current IP："},
        {true, 1000, 3, u"當前線路IP爲："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitMs);
        ASSERT_TRUE(demo().clear());
        connection.ownCredentials = c.ownCredentials;
        context.ui.language = static_cast<Language>(c.languageId);
        label.setText(QStringLiteral("before"));
        query().start();
        clock.advance(c.waitMs - 1);
        EXPECT_TRUE(demo().requests().empty());
        clock.advance(1);
        finish();
        EXPECT_EQ(label.text(), QString::fromUtf16(c.prefix) + "127.0.0.1");
        EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_EQ(query().currentAddress(), "127.0.0.1");
        const RecordedRequest r = onlyRequest();
        EXPECT_EQ(r.target, "/sysadmin/useradmin/ipshowvemoip81.php");
        EXPECT_EQ(r.body, "secstr=" + makeSecStr("demo").toLatin1() +
                              "&UserID=demo&appname=vemoip&appversion=8.1");
    }
}

TEST_F(AddressQueryTest, AFailedQueryKeepsTheLabelAnEmptyOrErrorAnswerClearsIt) {
    connection.ownCredentials = true;
    ASSERT_TRUE(demo().fail(kScripts + "ipshowvemoip81.php", 500));
    query().start();
    clock.advance(1000);
    finish();
    EXPECT_EQ(label.text(), "before");

    for (const QByteArray& answer : {QByteArray(""), QByteArray("error")}) {
        SCOPED_TRACE(answer.toStdString());
        label.setText(QStringLiteral("before"));
        ASSERT_TRUE(demo().clear());
        ASSERT_TRUE(demo().fixed(kScripts + "ipshowvemoip81.php", answer));
        query().start();
        clock.advance(1000);
        finish();
        EXPECT_EQ(label.text(), "");
        EXPECT_EQ(query().currentAddress(), "");
    }
}

TEST_F(AddressQueryTest, TheAnswerIsPlainTextPieceTwo) {
    connection.ownCredentials = true;
    ASSERT_TRUE(demo().fixed(kScripts + "ipshowvemoip81.php", "ip:<b>1.2.3.4</b>:x"));
    query().start();
    clock.advance(1000);
    finish();
    EXPECT_EQ(query().currentAddress(), "<b>1.2.3.4</b>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

// A discovery answer that named no address service: nothing is asked of any host (the host
// part of an empty address would go to the resolver), and the label keeps its text.
TEST_F(AddressQueryTest, WithoutAnAddressServiceNothingIsAsked) {
    connection.ownCredentials = true;
    account.addressQueryHost.clear();
    query().start();
    clock.advance(1000);
    finish();
    EXPECT_TRUE(demo().requestsTo(kScripts + "ipshowvemoip81.php").empty());
    EXPECT_EQ(label.text(), "before");
}

TEST_F(AddressQueryTest, AnAnswerAfterTheConnectionEndedChangesNothing) {
    connection.ownCredentials = true;
    ASSERT_TRUE(demo().stall(kScripts + "ipshowvemoip81.php", 300));
    query().start();
    clock.advance(1000);
    EXPECT_TRUE(query().running());
    connection.connected = false;
    finish();
    EXPECT_EQ(demo().requestsTo(kScripts + "ipshowvemoip81.php").size(), 1u) << "the query ran";
    EXPECT_EQ(label.text(), "before");
}

// The query is about the tunnel that was up when it was started: a new tunnel that came up
// during the delay gets its own query, never the answer measured for the one before.
TEST_F(AddressQueryTest, AnAnswerIsNeverShownForATunnelThatCameUpAfterTheStart) {
    connection.ownCredentials = true;
    ASSERT_TRUE(demo().fixed(kScripts + "ipshowvemoip81.php", "ip:1.2.3.4:x"));
    query().start();
    connection.handle += 1;  // the link dropped and a redial is up before the delay ends
    clock.advance(1000);
    finish();
    EXPECT_EQ(demo().requestsTo(kScripts + "ipshowvemoip81.php").size(), 1u) << "the query ran";
    EXPECT_EQ(label.text(), "before");
}

TEST_F(AddressQueryTest, AStartDuringAQueryRunsOnceItEnds) {
    connection.ownCredentials = true;
    ASSERT_TRUE(demo().stall(kScripts + "ipshowvemoip81.php", 300));
    query().start();
    clock.advance(1000);
    ASSERT_TRUE(query().running());
    query().start();
    query().start();
    QDeadlineTimer deadline(20000);
    while (demo().requests().size() < 1 && !deadline.hasExpired()) QThread::msleep(5);
    // The first exchange ends; the second start waits its second, then queries once.
    while (query().running() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
        clock.advance(100);
    }
    EXPECT_EQ(demo().requests().size(), 2u);
}

}  // namespace
}  // namespace vemo::test
