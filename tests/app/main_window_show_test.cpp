/*
 * Checks the work the main window does once, on the first timer tick after it is shown: filling
 * the line list, making session tokens, reading and choosing DNS servers, labelling the line and
 * opening the two banners. The fixture replaces the window's hooks with recorders, and the tests
 * move the sandbox clock by hand and compare the order of calls. The banner tests run a real HTTP
 * server on loopback, so they wait for pages in real time instead of advancing the clock.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <optional>

#include <QComboBox>
#include <QLabel>
#include <atomic>
#include <mutex>
#include <thread>

#include "app/client_session.h"
#include "app/main_window.h"
#include "core/banner_view.h"
#include "platform/clock/clock.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using test::ShellSandbox;

// A test sets its inputs, shows the window and advances the clock by 1000 ms, which runs the hooks
// in the order that calls records. Hooks may be replaced until that tick, since the window is
// built but has not yet started the work.
class FirstShow : public ::testing::Test {
  protected:
    FirstShow() {
        auto record = [this](const char* name) {
            return [this, name] { calls.append(QString::fromLatin1(name)); };
        };
        // The hook reads catalogueFills when it runs, not when it is installed, so a test can
        // still change it before advancing the clock. The same goes for dnsRead below.
        frm.hooks.fillCatalogue = [this] {
            calls.append(QStringLiteral("fillCatalogue"));
            return catalogueFills;
        };
        frm.hooks.selectFirstArea = record("selectFirstArea");
        frm.hooks.openFirstNode = record("openFirstNode");
        frm.hooks.makeSessionTokens = [this] {
            calls.append(QStringLiteral("makesessiontokens"));
            session.account.tokens.session = QStringLiteral("token");
        };
        frm.hooks.getLocalDns = [this] {
            calls.append(QStringLiteral("getlocaldns"));
            return dnsRead;
        };
        frm.hooks.chooseDnsServers = [this](const QString& servers) { chosenServers = servers; };
        frm.hooks.terminate = [](int) {};
    }

    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    QStringList calls;
    bool catalogueFills = true;
    bool dnsRead = true;
    // Optional so that "never called" (no value) differs from "called with an empty string", which
    // means no servers were chosen.
    std::optional<QString> chosenServers;
};

TEST_F(FirstShow, RunsOnceOnTheFirstTickAfterShowing) {
    session.account.hosts.main = QStringLiteral("10.1.2.3:8080");
    frm.lineCombo->addItems({"HK-1", "HK-2"});
    frm.lineCombo->setCurrentIndex(1);
    frm.show();
    EXPECT_EQ(frm.firstShow, QStringLiteral("2"));
    EXPECT_TRUE(frm.firstShowTimer->enabled());
    // One millisecond short of the 1000 ms interval: nothing may have run yet, and the single
    // millisecond after it sets the work off.
    sandbox.clock.advance(999);
    EXPECT_TRUE(calls.isEmpty());

    sandbox.clock.advance(1);
    // selectFirstArea is missing because fillCatalogue returned true;
    // EmptyLineListStillMakesTokensReadsDnsAndOpensBanners shows it being called when the result
    // is false.
    EXPECT_EQ(calls,
              (QStringList{"fillCatalogue", "openFirstNode", "makesessiontokens", "getlocaldns"}));
    EXPECT_EQ(frm.firstShow, QStringLiteral("1"));
    EXPECT_FALSE(frm.firstShowTimer->enabled());
    EXPECT_EQ(chosenServers, QString()) << "no stored choice: the adapters keep their own";
    EXPECT_EQ(frm.lineLabel->text(), QStringLiteral("当前节点：HK-2"));
    EXPECT_EQ(frm.topBanner->url(),
              QStringLiteral("http://10.1.2.3:8080/vemoipclient/maintop.htm"));
    EXPECT_EQ(frm.sideBanner->url(), QStringLiteral("http://10.1.2.3:8080/vemoipclient/news.htm"));

    // Ten more intervals would have repeated the work if the timer were still running.
    sandbox.clock.advance(10000);
    EXPECT_EQ(calls.size(), 4);
}

TEST_F(FirstShow, EnglishLineLabel) {
    sandbox.context.ui.language = Language::English;
    frm.lineCombo->addItem(QStringLiteral("美国线路"));
    frm.show();
    sandbox.clock.advance(1000);
    EXPECT_EQ(frm.lineLabel->text(), QStringLiteral("Line:美国线路"));
}

TEST_F(FirstShow, EmptyLineListStillMakesTokensReadsDnsAndOpensBanners) {
    // With both results false the later steps must still run, and the stored DNS value is passed
    // on even though reading the local servers failed. Only the banners' URLs are compared, so
    // nothing has to answer at that host.
    catalogueFills = false;
    dnsRead = false;
    session.account.hosts.main = QStringLiteral("127.0.0.1:9");
    sandbox.writeUser(QStringLiteral("selectdnsindex"), QStringLiteral("3"));
    sandbox.writeUser(QStringLiteral("selectdnsvalue"), QStringLiteral("8.8.8.8"));
    frm.show();
    sandbox.clock.advance(1000);
    EXPECT_EQ(calls, (QStringList{"fillCatalogue", "selectFirstArea", "openFirstNode",
                                  "makesessiontokens", "getlocaldns"}));
    EXPECT_EQ(session.account.tokens.session, QStringLiteral("token"));
    EXPECT_EQ(chosenServers, QStringLiteral("8.8.8.8"));
    EXPECT_EQ(frm.lineLabel->text(), QStringLiteral("当前节点："));
    EXPECT_EQ(frm.topBanner->url(), QStringLiteral("http://127.0.0.1:9/vemoipclient/maintop.htm"));
    EXPECT_EQ(frm.sideBanner->url(), QStringLiteral("http://127.0.0.1:9/vemoipclient/news.htm"));
}

// Each step's exception has to be caught on its own, or the tokens, which come after two throwing
// steps, would never be made. The replaced hooks other than fillCatalogue throw without recording,
// which is why just two names appear in calls.
TEST_F(FirstShow, ThrowingStepsAreSkipped) {
    frm.hooks.fillCatalogue = [this]() -> bool {
        calls.append(QStringLiteral("fillCatalogue"));
        throw std::runtime_error("line list missing");
    };
    frm.hooks.selectFirstArea = [] { throw std::runtime_error("no area"); };
    frm.hooks.openFirstNode = [] { throw std::runtime_error("empty tree"); };
    frm.hooks.getLocalDns = []() -> bool { throw std::runtime_error("no resolver"); };
    frm.show();
    sandbox.clock.advance(1000);
    EXPECT_EQ(calls, (QStringList{"fillCatalogue", "makesessiontokens"}));
    EXPECT_FALSE(frm.topBanner->url().isEmpty());
    EXPECT_EQ(frm.firstShow, QStringLiteral("1"));
}

// The stored value is used only with a matching index: missing, empty and "1" give an empty
// string, "2" gives the value, and "2" without a value is empty again. Each case has its own
// sandbox, so a setting written for one can't leak into the next.
TEST_F(FirstShow, DnsChoice) {
    const struct {
        const char* index;  // nullptr: missing
        const char* value;
        QString expectedValue;
    } cases[] = {
        {nullptr, "9.9.9.9", ""},    {"", "9.9.9.9", ""}, {"1", "9.9.9.9", ""},
        {"2", "9.9.9.9", "9.9.9.9"}, {"2", nullptr, ""},
    };
    for (const auto& c : cases) {
        ShellSandbox sandbox;
        ClientSession& session = sandbox.session;
        MainWindow frm{session};
        // Starts with a text no case expects, so a hook that is never called fails even where the
        // expected result is empty.
        QString chosen = QStringLiteral("stale");
        frm.hooks.chooseDnsServers = [&chosen](const QString& servers) { chosen = servers; };
        // A null leaves the key unwritten, which is a different case from the empty string in the
        // second row.
        if (c.index) sandbox.writeUser("selectdnsindex", QString::fromLatin1(c.index));
        if (c.value) sandbox.writeUser("selectdnsvalue", QString::fromLatin1(c.value));
        frm.show();
        sandbox.clock.advance(1000);
        EXPECT_EQ(chosen, c.expectedValue) << (c.index ? c.index : "missing");
    }
}

TEST_F(FirstShow, BringingTheWindowBackDoesNotRunTheWorkAgain) {
    frm.show();
    sandbox.clock.advance(1000);
    ASSERT_EQ(calls.count(QStringLiteral("makesessiontokens")), 1);

    // Back from the tray, then hidden and shown again.
    frm.minimizeToTray();
    frm.showFromTray();
    sandbox.clock.advance(1000);
    frm.hide();
    frm.show();
    sandbox.clock.advance(1000);
    EXPECT_EQ(calls.count(QStringLiteral("makesessiontokens")), 1);
    EXPECT_EQ(calls.count(QStringLiteral("getlocaldns")), 1)
        << "the tunnel's servers may be on the adapter by now";
    EXPECT_EQ(frm.firstShow, QStringLiteral("1"));
    EXPECT_FALSE(frm.firstShowTimer->enabled());
}

TEST_F(FirstShow, AWaitInsideTheWorkDoesNotStartItTwice) {
    frm.hooks.makeSessionTokens = [this] {
        calls.append(QStringLiteral("makesessiontokens"));
        // The wait lets clock time pass inside the first tick. A timer still enabled would come
        // due again during these 5000 ms and start the work a second time, so it has to be stopped
        // before the hooks run. The tick at 1000 plus the wait gives the 6000 checked below.
        frm.delayMs(5000);
    };
    frm.show();
    sandbox.clock.advance(1000);
    EXPECT_EQ(calls.count(QStringLiteral("makesessiontokens")), 1);
    EXPECT_EQ(sandbox.clock.elapsedMs(), 6000);
}

// A banner server on loopback that records what was asked of it.
class BannerServer {
  public:
    BannerServer() {
        // The page refers to an image on this same server and holds a script, so a view that loads
        // references or runs scripts gives itself away in the request list or the text. The
        // handler reads port_ when a request arrives, after binding has set it.
        server_.Get("/vemoipclient/maintop.htm",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        record(req.path);
                        res.set_content(
                            "<html><body><p>Top banner text</p>"
                            "<img src=\"http://127.0.0.1:" +
                                std::to_string(port_) +
                                "/pixel.png\">"
                                "<script>document.write('scripted')</script></body></html>",
                            "text/html");
                    });
        server_.Get(
            "/vemoipclient/news.htm", [this](const httplib::Request& req, httplib::Response& res) {
                record(req.path);
                res.set_content("<html><body><p>Service news</p></body></html>", "text/html");
            });
        server_.Get("/pixel.png", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.path);
            res.set_content("PNG", "image/png");
        });
        // The system picks a free port, so test runs side by side don't collide. The port is
        // stored before the thread starts and isn't changed afterwards, so the handlers can read
        // it without the lock.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // listen_after_bind accepts connections queued on the bound socket, so requests made
        // before the thread runs wait rather than fail.
    }
    ~BannerServer() {
        // stop() makes the listening call return so that join() can finish. Destroying a thread
        // that is still joinable would end the process.
        server_.stop();
        thread_.join();
    }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    std::vector<std::string> requests() {
        // Handlers append from the server's threads while the test reads, so the list is copied
        // under the lock and the caller gets a snapshot.
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void record(const std::string& path) {
        std::lock_guard lock(mutex_);
        requests_.push_back(path);
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

TEST_F(FirstShow, BannersShowTheFetchedPagesWithoutLoadingWhatTheyReferTo) {
    BannerServer server;
    session.account.hosts.main = server.hostPort();
    frm.show();
    sandbox.clock.advance(1000);
    ASSERT_TRUE(test::waitUntil([&] {
        return frm.topBanner->toPlainText().contains("Top banner text") &&
               frm.sideBanner->toPlainText().contains("Service news");
    }));
    EXPECT_FALSE(frm.topBanner->toPlainText().contains("scripted"));
    EXPECT_FALSE(frm.topBanner->openLinks());
    EXPECT_TRUE(frm.topBanner->isReadOnly());
    const auto requests = server.requests();
    // Counted after both pages are on display, when the view has already parsed the image tag.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/pixel.png"), 0);
}

TEST(BannerView, ANewerPageWinsOverOneStillOnItsWay) {
    ShellSandbox sandbox;
    BannerServer server;
    BannerView view;
    view.navigate(QStringLiteral("http://%1/vemoipclient/maintop.htm").arg(server.hostPort()));
    view.navigate(QStringLiteral("http://%1/vemoipclient/news.htm").arg(server.hostPort()));
    // Waits until both requests have reached the server; if the first had never been sent, its
    // text staying away would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return view.toPlainText().contains("Service news"); }));
    // Give the older page every chance to arrive late; it must not replace the newer one.
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    // Runs the event loop for 200 ms of real time, so a late reply would be delivered to the view
    // before the check.
    settle.exec();
    EXPECT_FALSE(view.toPlainText().contains("Top banner text"));
}

}  // namespace
}  // namespace vemo
