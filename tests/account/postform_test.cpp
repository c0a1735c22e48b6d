// The form POST transport and the backup-server switch: status handling, redirects, read
// timeouts against a stalling service, concurrent use, and which server gets what.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "account/exchanges.h"
#include "account/postform.h"
#include "support/http_test_server.h"
#include "support/protocol_fixture.h"

namespace vemo::test {
namespace {

// Exercises postForm() on its own and then the account exchanges built on it, using local services
// that fail, stall, redirect or stream on demand. The PostForm tests look at the reply's ok flag
// and text, and at the requests that reached the service. The Fallback tests run two services, one
// as main host and one as backup, and use their separate records to show which was asked. An
// exchange that had to switch hosts reports the new one in its result; keepAnsweringHost() then
// makes it the main host for later calls.
class PostForm : public ProtocolTest {};

TEST_F(PostForm, OnlyTwoHundredsWithTheirBodyAreSuccess) {
    const QString path = "/probe";
    struct Case {
        int status;
        bool ok;
    } const cases[] = {{200, true},  {201, true},  {204, true},  {301, false},
                       {304, false}, {404, false}, {500, false}, {503, false}};
    // Every round reuses one path with a new status. A failed reply must have empty text, so
    // callers cannot mistake an error page for an answer.
    for (const Case& c : cases) {
        ASSERT_TRUE(demo().fail(path, c.status));
        const PostReply reply = postForm(demo().url(path), {{"a", "b"}}, 5000);
        EXPECT_EQ(reply.ok, c.ok) << c.status;
        if (!reply.ok) {
            EXPECT_TRUE(reply.text.isEmpty()) << c.status;
        }
    }
}

TEST_F(PostForm, RedirectIsNotFollowed) {
    // The redirect leads to a working script and the post carries valid credentials, so following
    // it would show up as a successful reply or a second recorded request.
    ASSERT_TRUE(demo().redirect("/moved", demo().url(kScripts + "usercheckvemoip81.php")));
    const PostReply reply =
        postForm(demo().url("/moved"), {{"UserID", "demo"}, {"Upassword", "demo123"}}, 5000);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.isEmpty());
    EXPECT_EQ(onlyRequest().target, "/moved");
}

TEST_F(PostForm, LargeBodyGoesWithoutExpectContinue) {
    // Some HTTP clients add "Expect: 100-continue" to larger posts and wait for the server before
    // sending the body. The expected size is "v=" plus 5000 unencoded characters, 5002 in all.
    const QString value(5000, QLatin1Char('x'));
    ASSERT_TRUE(demo().fixed("/large", "fine"));
    const PostReply reply = postForm(demo().url("/large"), {{"v", value}}, 5000);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, "fine");
    const RecordedRequest r = onlyRequest();
    EXPECT_TRUE(r.header("Expect").isEmpty());
    EXPECT_EQ(r.body.size(), 5002);
}

TEST_F(PostForm, NoServerMeansFailure) {
    const PostReply reply = postForm("http://127.0.0.1:1/x", {{"a", "b"}}, 2000);
    EXPECT_FALSE(reply.ok);
    // An unusable address is reported like any other failure, through ok, not by an exception.
    EXPECT_FALSE(postForm("not a url", {}, 2000).ok);
}

TEST_F(PostForm, ReadTimeoutEndsAStalledExchange) {
    // The service would answer only after 100 s, long after any read timeout of the client: an
    // exchange that ends unanswered was ended by its timeout (one without would get the answer,
    // or run into the test's own limit).
    struct Case {
        const char* script;
        int attempts;  // usercheck retries once on backuphost (the same service here)
    } const cases[] = {{"usercheckvemoip81.php", 2}, {"ipcheckvemoip81.php", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(demo().stall(kScripts + c.script, 100000));
        // The two exchanges signal silence differently: usercheck with NoAnswer, ipcheck with an
        // empty reply.
        const bool answered =
            QString(c.script).startsWith("usercheck")
                ? checkUser("demo", "demo123").reply != UsercheckReply::NoAnswer
                : !ipCheck(account.hosts.main, "127.0.0.3", "demo", "demo123", "x").isEmpty();
        EXPECT_FALSE(answered);
        // The count proves the requests were really sent and timed out, and that only usercheck
        // tried again: two against one.
        EXPECT_EQ(demo().requestsTo(kScripts + c.script).size(),
                  static_cast<std::size_t>(c.attempts));
        ASSERT_TRUE(demo().clear());  // also ends the stalls still waiting
    }
}

// Data keeps arriving, so a timeout that only watches for silence would not end this exchange.
// What was received up to then must not be handed out as text.
TEST_F(PostForm, EndlessReplyIsAFailedRequest) {
    HttpTestServer endless([](httplib::Server& s) {
        s.Post("/endless",
               [](const httplib::Request&, httplib::Response& res) { sendEndlessBody(res); });
    });
    ASSERT_TRUE(endless.bound());
    const PostReply reply = postForm(endless.url("/endless"), {{"UserID", "demo"}}, 5000);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.isEmpty());
}

TEST_F(PostForm, ConcurrentCallsOnSeveralThreads) {
    ASSERT_TRUE(demo().fixed("/echo", "answer"));
    const QString url = demo().url("/echo");
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while threads run. The url and the
        // counter are shared by reference, which the joins below make possible by ending the
        // threads before either goes away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const PostReply reply = postForm(url, {{"t", QString::number(t)}}, 10000);
                if (reply.ok && reply.text == "answer") ++ok;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads with ten posts each give 40, so a single failed or mixed-up reply shows.
    EXPECT_EQ(ok.load(), 40);
}

class Fallback : public ProtocolTest {
  protected:
    void SetUp() override {
        // The base set-up runs first, because the main host's address is then read from demo().
        ProtocolTest::SetUp();
        QString error;
        ASSERT_TRUE(m_backup.start({"--record-requests"}, &error)) << error.toStdString();
        account.hosts.main = demo().hostPort();
        account.hosts.backup = m_backup.hostPort();
    }
    // A second service with its own record, so requests to the backup can be counted apart from
    // those to demo(). Each test gets a new one along with its fixture.
    DemoService m_backup;
};

TEST_F(Fallback, MainhostThatAnswersKeepsTheBackupUntouched) {
    EXPECT_EQ(checkUser("demo", "demo123").reply, UsercheckReply::Accepted);
    EXPECT_EQ(account.hosts.main, demo().hostPort());
    EXPECT_TRUE(m_backup.requests().empty());
}

TEST_F(Fallback, FailingMainhostSwitchesToTheBackupForTheRestOfTheRun) {
    ASSERT_TRUE(demo().fail(kScripts + "usercheckvemoip81.php", 500));
    const UsercheckResult checked = checkUser("demo", "demo123");
    EXPECT_EQ(checked.reply, UsercheckReply::Accepted);
    // Applies the switch reported by the exchange; the calls below read account.hosts.main and so
    // reach the backup.
    keepAnsweringHost(account.hosts, checked.switchedHost);
    EXPECT_EQ(account.hosts.main, m_backup.hostPort());
    EXPECT_EQ(demo().requests().size(), 1u);
    EXPECT_EQ(m_backup.requestsTo(kScripts + "usercheckvemoip81.php").size(), 1u);

    // Later exchanges go to the former backup host only.
    ASSERT_TRUE(demo().clear());
    EXPECT_EQ(checkDate("demo", "demo123").reply, DatecheckReply::Other);
    EXPECT_FALSE(ipCheck(account.hosts.main, "127.0.0.7", "demo", "demo123", "x").isEmpty());
    EXPECT_TRUE(demo().requests().empty());
    EXPECT_EQ(m_backup.requestsTo(kScripts + "datecheckvemoip81.php").size(), 1u);
    EXPECT_EQ(m_backup.requestsTo(kScripts + "ipcheckvemoip81.php").size(), 1u);
}

TEST_F(Fallback, AWorkerGetsTheHostsByValueAndTheCallerKeepsTheSwitch) {
    ASSERT_TRUE(demo().fail(kScripts + "usercheckvemoip81.php", 500));
    // Copied before the main host is overwritten: the worker must succeed with these values while
    // account.hosts already holds an address where nothing answers.
    const AccountHosts hosts = account.hosts;
    account.hosts.main = "127.0.0.1:1";  // what the UI thread holds meanwhile is not the worker's
    UsercheckResult result;
    std::thread worker([&] { result = userCheck(hosts, "demo", "demo123", context.ui.language); });
    // The worker writes result through a reference, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(result.reply, UsercheckReply::Accepted);
    EXPECT_EQ(result.switchedHost, m_backup.hostPort());
    EXPECT_EQ(demo().requests().size(), 1u);
    EXPECT_EQ(account.hosts.main, "127.0.0.1:1") << "the worker writes no host";
    keepAnsweringHost(account.hosts, result.switchedHost);
    EXPECT_EQ(account.hosts.main, m_backup.hostPort());
    // An empty host means no switch took place and leaves the main host as it is, so callers can
    // pass on any result without testing it.
    keepAnsweringHost(account.hosts, QString());
    EXPECT_EQ(account.hosts.main, m_backup.hostPort());
}

TEST_F(Fallback, DatecheckFallsBackToo) {
    // Here the main host cannot be reached at all, where the usercheck tests have it answer with
    // 500; both lead to the backup.
    account.hosts.main = "127.0.0.1:1";
    const DatecheckResult result = checkDate("demo", "demo123");
    EXPECT_EQ(result.reply, DatecheckReply::Other);
    EXPECT_EQ(result.switchedHost, m_backup.hostPort());
}

TEST_F(Fallback, BothFailingLeavesMainhostAndGivesNoAnswer) {
    ASSERT_TRUE(demo().fail(kScripts + "usercheckvemoip81.php", 500));
    ASSERT_TRUE(m_backup.fail(kScripts + "usercheckvemoip81.php", 500));
    EXPECT_EQ(checkUser("demo", "demo123").reply, UsercheckReply::NoAnswer);
    // With no host answering, the configured main host stays, so the next exchange starts there
    // again.
    EXPECT_EQ(account.hosts.main, demo().hostPort());
}

TEST_F(Fallback, OtherExchangesNeverRetry) {
    for (const char* script : {"ipcheckvemoip81.php", "statuscheckvemoip81.php"}) {
        ASSERT_TRUE(demo().fail(kScripts + script, 500));
    }
    // These exchanges are given a single host instead of the pair, so they have no backup to turn
    // to.
    EXPECT_TRUE(ipCheck(account.hosts.main, "127.0.0.7", "demo", "demo123", "x").isEmpty());
    EXPECT_EQ(statusCheck(account.hosts.main, {"s", "p", "c", "u", "demo", 1, 2, 3},
                          serviceOf(context.env).limitAnswer),
              StatuscheckReply::NoAnswer);
    EXPECT_TRUE(m_backup.requests().empty());
    EXPECT_EQ(account.hosts.main, demo().hostPort());
}

}  // namespace
}  // namespace vemo::test
