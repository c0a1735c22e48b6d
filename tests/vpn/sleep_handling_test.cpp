// Suspend and resume with the engine as the demo run builds it (the simulated dialer, routes in
// memory) and a stand-in logind on a bus of the test's own: the delay lock follows the dial, a
// sleep hangs the line up as the user's disconnect does and lets the lock go, and the resume
// dials the line again only with redial on.
#include "vpn/sleep_handling.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

#include "platform/netlink/net_tables.h"
#include "platform/simulated/simulated_net_tables.h"
#include "platform/sleep/sleep_watch.h"
#include "support/demo_dial_fixture.h"
#include "support/echo_wait.h"
#include "support/logind_stand_in.h"
#include "support/private_bus.h"
#include "vpn/vpn_engine.h"

namespace vemo::test {
namespace {

const QString kLine = QStringLiteral("上海电信1");
const QString kConnectedText = QStringLiteral("连接成功（模拟拨号）");
const QString kDisconnectedText = QStringLiteral("连接已经断开");

// Serves events until done, for at most 20 s of waiting.
bool serveUntil(const std::function<bool()>& done) {
    return waitUntil(done, std::chrono::seconds(20));
}

class SleepOverDemoDial : public DemoDial {
  protected:
    void SetUp() override {
        DemoDial::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        logind = std::make_unique<LogindStandIn>(bus.address());
        ASSERT_TRUE(logind->ok()) << "the stand-in logind did not come up";
        watch = new platform::SleepWatch(bus.address(), built.connection);
        ASSERT_TRUE(watch->watching()) << watch->problem().toStdString();
        built.connection->watchSleep(watch);
        // Counted after the engine's own handlers: once the count moves, the engine is done.
        QObject::connect(watch, &platform::SleepWatch::sleepComing, [this] { ++sleeps; });
        QObject::connect(watch, &platform::SleepWatch::resumed, [this] { ++resumes; });
        signIn();
    }
    void TearDown() override {
        DemoDial::TearDown();
        logind.reset();
    }

    // The links and routes of the tables in memory, one line each.
    QString tables() const {
        std::vector<platform::LinkRow> links;
        std::vector<platform::ForwardRow> rows;
        layers.simulatedTables()->readLinks(links);
        layers.simulatedTables()->readRoutes(rows);
        QStringList text;
        for (const platform::LinkRow& link : links)
            text << QStringLiteral("link %1 %2").arg(link.index).arg(link.name);
        for (const platform::ForwardRow& row : rows)
            text << QStringLiteral("%1/%2 via %3 dev %4")
                        .arg(row.dest)
                        .arg(row.mask)
                        .arg(row.nextHop)
                        .arg(row.interfaceIndex);
        return text.join(u'\n');
    }

    void dial(bool waitForLink) {
        chooseLine(kLine);
        frm->connectButton->click();
        ASSERT_NE(connection.handle, 0u) << frm->statusLabel->text().toStdString();
        if (!waitForLink) return;
        clock.advance(2000);  // the simulated link comes up after a second
        ASSERT_TRUE(connection.connected) << frm->statusLabel->text().toStdString();
        ASSERT_EQ(frm->statusLabel->text(), kConnectedText);
    }

    void sleep() {
        const int before = sleeps;
        ASSERT_TRUE(logind->prepareForSleep(true));
        ASSERT_TRUE(serveUntil([&] { return sleeps > before; })) << "no PrepareForSleep(true)";
    }

    void resume() {
        const int before = resumes;
        ASSERT_TRUE(logind->prepareForSleep(false));
        ASSERT_TRUE(serveUntil([&] { return resumes > before; })) << "no PrepareForSleep(false)";
    }

    bool locksSettleAt(int held) const {
        return serveUntil([&] { return logind->heldLocks() == held; });
    }

    PrivateBus bus;
    std::unique_ptr<LogindStandIn> logind;
    platform::SleepWatch* watch = nullptr;  // the engine's child
    int sleeps = 0;
    int resumes = 0;
};

struct SleepCase {
    const char* name;
    bool linkUp;    // connected when the sleep comes, or still dialing
    bool redialOn;  // the preference
};

class SleepWithALine : public SleepOverDemoDial, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepWithALine, HangsUpBeforeSleepAndRedialsAfterOnlyWithRedialOn) {
    const SleepCase& c = GetParam();
    built.preferences->redialOn = c.redialOn;
    const QString tablesBefore = tables();
    EXPECT_TRUE(logind->inhibits().isEmpty()) << "no lock while there is no dial";
    ASSERT_NO_FATAL_FAILURE(dial(c.linkUp));
    EXPECT_TRUE(locksSettleAt(1)) << "the dial holds no sleep lock";
    if (c.linkUp) {
        EXPECT_NE(tables(), tablesBefore) << "the link shows nowhere: the check is void";
    }

    ASSERT_NO_FATAL_FAILURE(sleep());
    EXPECT_FALSE(connection.connected);
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_FALSE(dialer->firstActiveConnection().has_value()) << "the link outlives the sleep";
    EXPECT_EQ(frm->statusLabel->text(), kDisconnectedText);
    EXPECT_EQ(tables(), tablesBefore) << "the tunnel or its routes stay over the sleep";
    EXPECT_FALSE(watch->holdingSleep());
    EXPECT_TRUE(locksSettleAt(0)) << "logind is kept waiting after the hang-up";
    // Time passes asleep: no poll of the old dial decides anything.
    clock.advance(20000);
    EXPECT_EQ(frm->statusLabel->text(), kDisconnectedText);
    EXPECT_EQ(connection.handle, 0u);

    ASSERT_NO_FATAL_FAILURE(resume());
    EXPECT_FALSE(built.connection->sleep().redialPending());
    if (!c.redialOn) {
        clock.advance(2000);
        EXPECT_EQ(connection.handle, 0u) << "dialed again with redial off";
        EXPECT_FALSE(connection.connected);
        EXPECT_EQ(frm->statusLabel->text(), kDisconnectedText);
        EXPECT_EQ(logind->inhibits().size(), 1);
        return;
    }
    ASSERT_NE(connection.handle, 0u) << frm->statusLabel->text().toStdString();
    clock.advance(2000);
    EXPECT_TRUE(connection.connected);
    EXPECT_EQ(frm->statusLabel->text(), kConnectedText);
    EXPECT_TRUE(locksSettleAt(1)) << "the new dial holds no sleep lock";
    EXPECT_EQ(logind->inhibits().size(), 2);
    // A second resume (logind says so twice) dials nothing more.
    const quint64 handle = connection.handle;
    ASSERT_NO_FATAL_FAILURE(resume());
    EXPECT_EQ(connection.handle, handle);
}

INSTANTIATE_TEST_SUITE_P(LinkAndRedial, SleepWithALine,
                         ::testing::Values(SleepCase{"ConnectedRedialOn", true, true},
                                           SleepCase{"ConnectedRedialOff", true, false},
                                           SleepCase{"DialingRedialOn", false, true},
                                           SleepCase{"DialingRedialOff", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SleepOverDemoDial, AnIdleWindowTakesNoLockAndDialsNothingOnResume) {
    built.preferences->redialOn = true;
    ASSERT_NO_FATAL_FAILURE(sleep());
    ASSERT_NO_FATAL_FAILURE(resume());
    clock.advance(2000);
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_TRUE(logind->inhibits().isEmpty());
    // Nor does a line the user hung up before the sleep.
    ASSERT_NO_FATAL_FAILURE(dial(true));
    EXPECT_TRUE(locksSettleAt(1));
    frm->disconnectButton->click();
    EXPECT_TRUE(locksSettleAt(0)) << "the user's disconnect keeps the sleep lock";
    ASSERT_NO_FATAL_FAILURE(sleep());
    ASSERT_NO_FATAL_FAILURE(resume());
    clock.advance(2000);
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_FALSE(connection.connected);
}

// A logind that refuses the lock costs the dial nothing; the sleep still hangs up.
TEST_F(SleepOverDemoDial, ARefusedLockStillDialsAndHangsUpBeforeSleep) {
    built.preferences->redialOn = true;
    logind->answer(LogindStandIn::Answer::Refuse);
    ASSERT_NO_FATAL_FAILURE(dial(true));
    EXPECT_EQ(logind->inhibits().size(), 1);
    EXPECT_EQ(logind->heldLocks(), 0);
    ASSERT_NO_FATAL_FAILURE(sleep());
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_FALSE(connection.connected);
    ASSERT_NO_FATAL_FAILURE(resume());
    clock.advance(2000);
    EXPECT_EQ(frm->statusLabel->text(), kConnectedText);
}

}  // namespace
}  // namespace vemo::test
