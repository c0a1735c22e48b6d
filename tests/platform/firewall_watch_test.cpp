// The watch on the client's table in a network namespace of its own, with real nftables
// notifications: the table flushed away or deleted by another program is told once until it is
// expected again, a change to another table or our own replacement is not, and a stopped watch
// says nothing.
#include <gtest/gtest.h>
#include <linux/capability.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/firewall/firewall.h"
#include "platform/firewall/firewall_watch.h"
#include "support/dropped_capability.h"
#include "support/echo_wait.h"
#include "support/netns_fixture.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

// The real firewall, counting how often the watch asks whether the table is there: each ask is
// one check, so the count shows the notifications were coalesced.
class CountingFirewall : public platform::Firewall {
  public:
    bool applyPolicy(const platform::FirewallPolicy& policy) override {
        return real->applyPolicy(policy);
    }
    bool removeTable() override { return real->removeTable(); }
    bool tablePresent() override {
        ++checks;
        return real->tablePresent();
    }
    QString error() const override { return real->error(); }

    std::unique_ptr<platform::Firewall> real = platform::makeNftablesFirewall();
    int checks = 0;
};

class FirewallWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString reason = test::netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        ns = std::make_unique<test::Netns>(QStringLiteral("fww"));
        ASSERT_TRUE(ns->ok());
        inside.emplace(*ns);
        ASSERT_TRUE(inside->ok());
        firewall = std::make_unique<CountingFirewall>();
        ASSERT_TRUE(firewall->blockIpv6()) << firewall->error().toStdString();
        watch = std::make_unique<platform::FirewallWatch>(*firewall);
        ASSERT_TRUE(watch->start()) << watch->error().toStdString();
        QObject::connect(watch.get(), &platform::FirewallWatch::tableGone, [this] { ++gone; });
        firewall->checks = 0;
    }

    void TearDown() override {
        watch.reset();
        firewall.reset();
        inside.reset();
        ns.reset();
    }

    void nft(const QString& commands) {
        bool ok = false;
        QString error;
        test::runProgram(QStringLiteral("ip"), {"netns", "exec", ns->name(), "nft", commands}, &ok,
                         &error);
        ASSERT_TRUE(ok) << commands.toStdString() << ": " << error.toStdString();
    }

    // Runs the event loop until the condition holds; false after a bound that only a stuck
    // watch reaches.
    static bool waitFor(const std::function<bool()>& condition) {
        return test::waitUntil(condition, std::chrono::seconds(20));
    }

    // A change to a table that is not ours, and the event loop run until the watch has checked
    // after it: every check that the changes before it called for has been made by then.
    void settle() {
        const int before = firewall->checks;
        nft(QStringLiteral("add table ip settle; delete table ip settle"));
        ASSERT_TRUE(waitFor([&] { return firewall->checks > before; }))
            << "the watch did not check after a change";
        QCoreApplication::processEvents();
    }

    std::unique_ptr<test::Netns> ns;
    std::optional<test::NetnsEntered> inside;
    std::unique_ptr<CountingFirewall> firewall;
    std::unique_ptr<platform::FirewallWatch> watch;
    int gone = 0;  // tableGone signals
};

TEST_F(FirewallWatchTest, AFlushedRulesetIsToldOnceAfterOneCheck) {
    // Many tables, so the flush is a long burst of notifications.
    QString tables;
    for (int i = 0; i < 40; ++i)
        tables += QStringLiteral("add table inet other%1; add chain inet other%1 c; ").arg(i);
    nft(tables);
    settle();
    ASSERT_EQ(gone, 0);

    const int before = firewall->checks;
    nft(QStringLiteral("flush ruleset"));
    ASSERT_TRUE(waitFor([&] { return gone > 0; })) << "no tableGone after the flush";
    QCoreApplication::processEvents();
    EXPECT_EQ(firewall->checks - before, 1) << "one check for the whole burst";

    // Told; nothing more until the table is expected again.
    nft(QStringLiteral("add table inet later; delete table inet later"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(firewall->checks - before, 1);
}

TEST_F(FirewallWatchTest, ATableLostAgainRightAfterItIsPutBackIsToldAgain) {
    nft(QStringLiteral("delete table inet vemoipclient"));
    ASSERT_TRUE(waitFor([&] { return gone == 1; })) << "no tableGone after the delete";

    // What the route manager does on tableGone: the policy again, and the watch told so.
    ASSERT_TRUE(firewall->blockIpv6());
    watch->expectTable();
    settle();
    EXPECT_EQ(gone, 1) << "putting it back is no loss";

    // Lost again before the event loop ran once after it was put back: no check ever saw it
    // there, and the loss is still told.
    ASSERT_TRUE(firewall->blockIpv6());
    watch->expectTable();
    nft(QStringLiteral("flush ruleset"));
    ASSERT_TRUE(waitFor([&] { return gone == 2; })) << "the second loss went untold";
}

TEST_F(FirewallWatchTest, ChangesThatLeaveTheTableAreNotTold) {
    nft(QStringLiteral("add table inet other; add chain inet other c; delete table inet other"));
    platform::FirewallPolicy cutOff;
    cutOff.cutOff = true;
    cutOff.serverAddress = QStringLiteral("192.0.2.1");
    ASSERT_TRUE(firewall->applyPolicy(cutOff)) << "our own replacement, in one transaction";
    nft(QStringLiteral("add rule inet vemoipclient output counter"));
    settle();
    EXPECT_EQ(gone, 0);
    EXPECT_GE(firewall->checks, 1) << "the watch did look";
}

TEST_F(FirewallWatchTest, AStoppedWatchSaysNothingAndAStartedOneChecksAtOnce) {
    watch->stop();
    EXPECT_FALSE(watch->running());
    nft(QStringLiteral("flush ruleset"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(firewall->checks, 0);

    // Started while the table is missing (lost between applying and starting): told at once,
    // with no notification to wake it.
    ASSERT_TRUE(watch->start()) << watch->error().toStdString();
    ASSERT_TRUE(waitFor([&] { return gone == 1; })) << "a table missing at the start went untold";

    ASSERT_TRUE(firewall->blockIpv6());
    ASSERT_TRUE(watch->start());
    settle();
    nft(QStringLiteral("delete table inet vemoipclient"));
    EXPECT_TRUE(waitFor([&] { return gone == 2; }));
}

TEST_F(FirewallWatchTest, WithoutCapNetAdminTheWatchSaysWhyItCannotStart) {
    watch->stop();
    test::DroppedCapability noNetAdmin(CAP_NET_ADMIN);
    ASSERT_TRUE(noNetAdmin.ok());
    EXPECT_FALSE(watch->start());
    EXPECT_FALSE(watch->running());
    EXPECT_TRUE(watch->error().contains("nftables notifications")) << watch->error().toStdString();
}

}  // namespace
}  // namespace vemo
