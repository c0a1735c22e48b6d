// Suspend and resume with a stand-in logind on a bus of the test's own. With the engine as the
// demo run builds it (the simulated dialer, routes in memory): the delay lock follows the dial, a
// sleep hangs the line up as the user's disconnect does and lets the lock go, and the resume
// dials the line again only with redial on. With the engine in a client namespace of the test's
// own dialing the stand-in pppd: the redial after resume waits for the namespace's default
// gateway, is made once it is back, tried again at the network's next change when it fails, and
// given up after a while or when the user dials or hangs up meanwhile.
#include "vpn/sleep_handling.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <set>

#include "platform/netlink/net_tables.h"
#include "platform/simulated/simulated_net_tables.h"
#include "platform/sleep/sleep_watch.h"
#include "support/demo_engine_fixture.h"
#include "support/echo_wait.h"
#include "support/engine_fixture.h"
#include "support/logind_stand_in.h"
#include "support/private_bus.h"
#include "vpn/gateway_watch.h"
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

class SleepOverDemoDial : public DemoEngineTest {
  protected:
    void SetUp() override {
        DemoEngineTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        logind = std::make_unique<LogindStandIn>(bus.address());
        ASSERT_TRUE(logind->ok()) << "the stand-in logind did not come up";
        watch = new platform::SleepWatch(bus.address(), engine);
        ASSERT_TRUE(watch->watching()) << watch->problem().toStdString();
        engine->watchSleep(watch);
        // Counted after the engine's own handlers: once the count moves, the engine is done.
        QObject::connect(watch, &platform::SleepWatch::sleepComing, [this] { ++sleeps; });
        QObject::connect(watch, &platform::SleepWatch::resumed, [this] { ++resumes; });
        signIn();
    }
    void TearDown() override {
        DemoEngineTest::TearDown();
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
        connectChosen();
        ASSERT_NE(connection.handle, 0u) << status().toStdString();
        if (!waitForLink) return;
        clock.advance(2000);  // the simulated link comes up after a second
        ASSERT_TRUE(connection.connected) << status().toStdString();
        ASSERT_EQ(status(), kConnectedText);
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
    preferences.redialOn = c.redialOn;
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
    EXPECT_EQ(status(), kDisconnectedText);
    EXPECT_EQ(tables(), tablesBefore) << "the tunnel or its routes stay over the sleep";
    EXPECT_FALSE(watch->holdingSleep());
    EXPECT_TRUE(locksSettleAt(0)) << "logind is kept waiting after the hang-up";
    // Time passes asleep: no poll of the old dial decides anything.
    clock.advance(20000);
    EXPECT_EQ(status(), kDisconnectedText);
    EXPECT_EQ(connection.handle, 0u);

    ASSERT_NO_FATAL_FAILURE(resume());
    EXPECT_FALSE(engine->sleep().redialPending());
    if (!c.redialOn) {
        clock.advance(2000);
        EXPECT_EQ(connection.handle, 0u) << "dialed again with redial off";
        EXPECT_FALSE(connection.connected);
        EXPECT_EQ(status(), kDisconnectedText);
        EXPECT_EQ(logind->inhibits().size(), 1);
        return;
    }
    ASSERT_NE(connection.handle, 0u) << status().toStdString();
    clock.advance(2000);
    EXPECT_TRUE(connection.connected);
    EXPECT_EQ(status(), kConnectedText);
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
    preferences.redialOn = true;
    ASSERT_NO_FATAL_FAILURE(sleep());
    ASSERT_NO_FATAL_FAILURE(resume());
    clock.advance(2000);
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_TRUE(logind->inhibits().isEmpty());
    // Nor does a line the user hung up before the sleep.
    ASSERT_NO_FATAL_FAILURE(dial(true));
    EXPECT_TRUE(locksSettleAt(1));
    engine->disconnectByUser();
    EXPECT_TRUE(locksSettleAt(0)) << "the user's disconnect keeps the sleep lock";
    ASSERT_NO_FATAL_FAILURE(sleep());
    ASSERT_NO_FATAL_FAILURE(resume());
    clock.advance(2000);
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_FALSE(connection.connected);
}

// A logind that refuses the lock costs the dial nothing; the sleep still hangs up.
TEST_F(SleepOverDemoDial, ARefusedLockStillDialsAndHangsUpBeforeSleep) {
    preferences.redialOn = true;
    logind->answer(LogindStandIn::Answer::Refuse);
    ASSERT_NO_FATAL_FAILURE(dial(true));
    EXPECT_EQ(logind->inhibits().size(), 1);
    EXPECT_EQ(logind->heldLocks(), 0);
    ASSERT_NO_FATAL_FAILURE(sleep());
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_FALSE(connection.connected);
    ASSERT_NO_FATAL_FAILURE(resume());
    clock.advance(2000);
    EXPECT_EQ(status(), kConnectedText);
}

// The engine in a client namespace wired to a gateway namespace, dialing the stand-in pppd; the
// network goes and comes back over the sleep as a laptop's Wi-Fi does: the network manager takes
// the link's address and the link down before the sleep, and after the resume the link comes up
// first and its lease (address and default route) a little later.
class ResumeOnANetwork : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        logind = std::make_unique<LogindStandIn>(bus.address());
        ASSERT_TRUE(logind->ok()) << "the stand-in logind did not come up";
        watch = new platform::SleepWatch(bus.address(), engine);
        ASSERT_TRUE(watch->watching()) << watch->problem().toStdString();
        engine->watchSleep(watch);
        QObject::connect(watch, &platform::SleepWatch::sleepComing, [this] { ++sleeps; });
        QObject::connect(watch, &platform::SleepWatch::resumed, [this] { ++resumes; });
        QObject::connect(dialer.get(), &platform::Dialer::statusChanged, engine,
                         [this](const platform::ConnectionStatus& status) {
                             if (status.handle != 0) dials.insert(status.handle);
                         });
        ASSERT_TRUE(engine->gateway().watching()) << "the engine does not follow the network";
        preferences.redialOn = true;
        signIn();
    }
    void TearDown() override {
        EngineTest::TearDown();
        logind.reset();
    }

    // Every dial the engine started: the ones the dialer reported and the ones seen meanwhile.
    int dialCount() {
        if (connection.handle != 0) dials.insert(connection.handle);
        return static_cast<int>(dials.size());
    }
    // Serves events for ms and fails when a dial starts meanwhile.
    void expectNoDialFor(int ms, const char* why) {
        const int before = dialCount();
        serveUntil([&] { return dialCount() != before; }, ms);
        EXPECT_EQ(dialCount(), before) << why;
    }

    void ip(const QStringList& args) {
        bool ok = false;
        net->client.ip(args, &ok);
        ASSERT_TRUE(ok) << "ip " << args.join(' ').toStdString();
    }
    bool gatewayBack() { return engine->gateway().gatewayBack(preferences.cutOffLocalNetwork); }

    void dialUp() {
        useScenario({"outcome=up", "interface=tunr0"});
        ASSERT_NO_FATAL_FAILURE(connectUp(kLine));
        ASSERT_TRUE(serveUntil([this] { return logind->heldLocks() == 1; }))
            << "the link holds no sleep lock";
    }
    // The sleep hangs the line up; then the network manager takes the link down.
    void sleepAndLoseTheNetwork() {
        const int before = sleeps;
        ASSERT_TRUE(logind->prepareForSleep(true));
        ASSERT_TRUE(serveUntil([&] { return sleeps > before; })) << "no PrepareForSleep(true)";
        ASSERT_EQ(connection.handle, 0u) << "the sleep did not hang up";
        ASSERT_NO_FATAL_FAILURE(ip({"addr", "flush", "dev", net->lan}));
        ASSERT_NO_FATAL_FAILURE(ip({"link", "set", net->lan, "down"}));
        addressBack = false;
        ASSERT_TRUE(serveUntil([this] { return !gatewayBack(); }))
            << "the engine still sees a way out without the link";
    }
    void resume() {
        const int before = resumes;
        ASSERT_TRUE(logind->prepareForSleep(false));
        ASSERT_TRUE(serveUntil([&] { return resumes > before; })) << "no PrepareForSleep(false)";
    }
    // The link up without its lease yet (with the cut-off) or with its address but no default
    // route yet (without): no way out either way.
    void linkUpWithoutAWayOut() {
        // Seen by a watch of the test's own: the engine's has the same news by then.
        platform::NetWatch seen;
        ASSERT_TRUE(seen.start()) << seen.errorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(ip({"link", "set", net->lan, "up"}));
        if (!preferences.cutOffLocalNetwork) {
            ASSERT_NO_FATAL_FAILURE(addAddress());
        }
        const int index = static_cast<int>(interfaceIndex(net->lan));
        ASSERT_TRUE(serveUntil([&] {
            return seen.linkUp(index) && seen.linkReaches(index, 0) == addressBack;
        })) << "the link did not come up";
    }
    // The lease: the address (when the link has none) and the default route via the gateway.
    void leaseBack() {
        ASSERT_NO_FATAL_FAILURE(ip({"link", "set", net->lan, "up"}));
        if (!addressBack) {
            ASSERT_NO_FATAL_FAILURE(addAddress());
        }
        ASSERT_NO_FATAL_FAILURE(
            ip({"route", "add", "default", "via", net->gatewayAddress, "dev", net->lan}));
    }
    void addAddress() {
        ASSERT_NO_FATAL_FAILURE(ip({"addr", "add", net->clientAddress + "/24", "dev", net->lan}));
        addressBack = true;
    }

    PrivateBus bus;
    std::unique_ptr<LogindStandIn> logind;
    platform::SleepWatch* watch = nullptr;  // the engine's child
    int sleeps = 0;
    int resumes = 0;
    std::set<quint64> dials;
    bool addressBack = true;  // the LAN link has its address
};

struct ResumeCase {
    const char* name;
    bool cutOff;       // the preference: the local network is cut off while dialing
    bool networkGoes;  // the link goes down over the sleep and comes back after the resume
};

class ResumeAndTheGateway : public ResumeOnANetwork,
                            public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeAndTheGateway, TheRedialIsMadeOnceAsSoonAsTheGatewayIsBack) {
    const ResumeCase& c = GetParam();
    preferences.cutOffLocalNetwork = c.cutOff;
    ASSERT_NO_FATAL_FAILURE(dialUp());
    const int before = dialCount();
    useScenario({"outcome=up", "interface=tunr1"});
    if (c.networkGoes) {
        ASSERT_NO_FATAL_FAILURE(sleepAndLoseTheNetwork());
    } else {
        ASSERT_TRUE(logind->prepareForSleep(true));
        ASSERT_TRUE(serveUntil([&] { return sleeps > 0; })) << "no PrepareForSleep(true)";
        ASSERT_EQ(connection.handle, 0u) << "the sleep did not hang up";
    }
    ASSERT_NO_FATAL_FAILURE(resume());
    if (!c.networkGoes) {
        EXPECT_NE(connection.handle, 0u) << "the gateway is there: the redial is due at once";
    } else {
        EXPECT_EQ(connection.handle, 0u) << "dialed with no way out";
        EXPECT_TRUE(engine->sleep().redialPending());
        expectNoDialFor(1500, "dialed before the link came back");
        ASSERT_NO_FATAL_FAILURE(linkUpWithoutAWayOut());
        expectNoDialFor(1500, "dialed before the default route came back");
        ASSERT_NO_FATAL_FAILURE(leaseBack());
        ASSERT_TRUE(serveUntil([this] { return connection.handle != 0; }))
            << "no redial once the default route came back";
    }
    ASSERT_TRUE(serveUntil([this] { return connection.connected; })) << status().toStdString();
    EXPECT_FALSE(engine->sleep().redialPending());
    EXPECT_EQ(dialCount(), before + 1) << "the line was dialed more than once";
    const auto lanDefault = [this] {
        return net->client.ip({"-4", "route", "show", "default", "dev", net->lan}).trimmed();
    };
    if (c.cutOff) {
        EXPECT_TRUE(serveUntil([&] { return lanDefault().isEmpty(); }))
            << "the default route that came back outlives the cut-off: "
            << lanDefault().toStdString();
    }
    // The network's further news dials nothing more.
    ASSERT_NO_FATAL_FAILURE(
        ip({"route", "replace", "default", "via", net->gatewayAddress, "dev", net->lan}));
    expectNoDialFor(500, "a later change of the network dialed again");
}

INSTANTIATE_TEST_SUITE_P(GatewayOverTheSleep, ResumeAndTheGateway,
                         ::testing::Values(ResumeCase{"BackAtResume", false, false},
                                           ResumeCase{"BackAtResumeUnderTheCutOff", true, false},
                                           ResumeCase{"BackLater", false, true},
                                           ResumeCase{"BackLaterUnderTheCutOff", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The network stays away: changes that bring no way out dial nothing, and once the wait after
// the resume is over the redial is given up, so the network's return dials nothing either.
TEST_F(ResumeOnANetwork, WithoutTheGatewayTheRedialIsGivenUpAfterAWhile) {
    preferences.cutOffLocalNetwork = true;
    ASSERT_NO_FATAL_FAILURE(dialUp());
    const int before = dialCount();
    useScenario({"outcome=up", "interface=tunr1"});
    ASSERT_NO_FATAL_FAILURE(sleepAndLoseTheNetwork());
    ASSERT_NO_FATAL_FAILURE(resume());
    // Another link comes and goes, and the LAN link comes up without a lease.
    ASSERT_NO_FATAL_FAILURE(ip({"link", "add", "x21", "type", "veth", "peer", "name", "x22"}));
    ASSERT_NO_FATAL_FAILURE(ip({"link", "set", "x21", "up"}));
    for (const char* state : {"up", "down", "up", "down"})
        ASSERT_NO_FATAL_FAILURE(ip({"link", "set", "x22", state}));
    ASSERT_NO_FATAL_FAILURE(linkUpWithoutAWayOut());
    expectNoDialFor(1000, "dialed with no way out");
    EXPECT_TRUE(engine->sleep().redialPending());
    clock.advance(kResumeRedialWindowMs);
    EXPECT_FALSE(engine->sleep().redialPending()) << "the redial is still due after the wait";
    ASSERT_NO_FATAL_FAILURE(leaseBack());
    ASSERT_TRUE(serveUntil([this] { return gatewayBack(); })) << "the way out did not come back";
    expectNoDialFor(1000, "dialed after the wait was over");
    EXPECT_EQ(dialCount(), before);
    EXPECT_EQ(connection.handle, 0u);
}

// The user's own connect or disconnect while the redial waits for the network: the network's
// return dials nothing more.
TEST_F(ResumeOnANetwork, TheUsersDialOrDisconnectMeanwhileEndsTheWait) {
    for (const bool userDials : {true, false}) {
        SCOPED_TRACE(userDials ? "the user dials" : "the user disconnects");
        ASSERT_NO_FATAL_FAILURE(dialUp());
        useScenario({"outcome=up", "interface=tunr1"});
        ASSERT_NO_FATAL_FAILURE(sleepAndLoseTheNetwork());
        ASSERT_NO_FATAL_FAILURE(resume());
        ASSERT_TRUE(engine->sleep().redialPending());
        quint64 usersLine = 0;
        if (userDials) {
            connectChosen();
            usersLine = connection.handle;
            ASSERT_NE(usersLine, 0u) << status().toStdString();
        } else {
            engine->disconnectByUser();  // the tray's disconnect
        }
        EXPECT_FALSE(engine->sleep().redialPending());
        const int before = dialCount();
        ASSERT_NO_FATAL_FAILURE(ip({"link", "set", net->lan, "up"}));
        ASSERT_NO_FATAL_FAILURE(leaseBack());
        ASSERT_TRUE(serveUntil([this] { return gatewayBack(); }));
        expectNoDialFor(1000, "a second dial after the user's");
        EXPECT_EQ(dialCount(), before);
        EXPECT_EQ(connection.handle, usersLine);
        engine->disconnectByUser();
        ASSERT_TRUE(serveUntil([this] { return connection.handle == 0; }));
    }
}

// A redial that fails (the network was not ready after all) is tried again at the network's
// next word of its gateway (a DHCP renewal here), and only then: what the client's own dials do
// to the host (their tunnels coming and going with their addresses, host routes) is no such word.
TEST_F(ResumeOnANetwork, AFailedRedialIsTriedAgainAtTheNextChangeOfTheNetwork) {
    ASSERT_NO_FATAL_FAILURE(dialUp());
    const int before = dialCount();
    // pppd's status for a connect script that could not reach the server.
    useScenario({"outcome=exit", "exit_status=8"});
    ASSERT_TRUE(logind->prepareForSleep(true));
    ASSERT_TRUE(serveUntil([&] { return sleeps > 0; })) << "no PrepareForSleep(true)";
    ASSERT_NO_FATAL_FAILURE(resume());
    ASSERT_NE(connection.handle, 0u) << "the gateway is there: the redial is due at once";
    ASSERT_TRUE(serveUntil([this] { return connection.handle == 0; }))
        << "the failed redial did not end";
    EXPECT_TRUE(engine->sleep().redialPending());
    // A tunnel's link with its address comes and goes, and a host route, as a dial's do.
    for (const QStringList& step :
         {QStringList{"link", "add", "tunr8", "type", "veth", "peer", "name", "tunr8p"},
          QStringList{"addr", "add", "10.64.0.2/32", "peer", "10.64.0.1", "dev", "tunr8"},
          QStringList{"link", "set", "tunr8p", "up"}, QStringList{"link", "set", "tunr8", "up"},
          QStringList{"route", "add", "192.0.2.77/32", "via", net->gatewayAddress},
          QStringList{"route", "del", "192.0.2.77/32"}, QStringList{"link", "del", "tunr8"}})
        ASSERT_NO_FATAL_FAILURE(ip(step));
    expectNoDialFor(1500, "dialed again with no word of the gateway");
    EXPECT_EQ(dialCount(), before + 1);
    useScenario({"outcome=up", "interface=tunr2"});
    ASSERT_NO_FATAL_FAILURE(ip({"route", "del", "default"}));
    ASSERT_NO_FATAL_FAILURE(ip(
        {"route", "add", "default", "via", net->gatewayAddress, "dev", net->lan, "proto", "dhcp"}));
    ASSERT_TRUE(serveUntil([this] { return connection.connected; }))
        << "no second redial after the renewal: " << status().toStdString();
    EXPECT_EQ(dialCount(), before + 2);
    EXPECT_FALSE(engine->sleep().redialPending());
}

// The network changes while the redial is still dialing, and that dial then fails (its
// deadline): the change is not lost, the line is dialed again at once.
TEST_F(ResumeOnANetwork, AChangeWhileTheRedialDialsCountsOnceItFails) {
    ASSERT_NO_FATAL_FAILURE(dialUp());
    const int before = dialCount();
    useScenario({"outcome=wait"});
    ASSERT_TRUE(logind->prepareForSleep(true));
    ASSERT_TRUE(serveUntil([&] { return sleeps > 0; })) << "no PrepareForSleep(true)";
    ASSERT_NO_FATAL_FAILURE(resume());
    ASSERT_NE(connection.handle, 0u) << "the gateway is there: the redial is due at once";
    ASSERT_NO_FATAL_FAILURE(ip({"addr", "add", "10.250.0.2/24", "dev", net->lan}));
    expectNoDialFor(1000, "a second dial while the first was under way");
    useScenario({"outcome=up", "interface=tunr2"});
    clock.advance(14000);  // the dial's deadline
    ASSERT_TRUE(serveUntil([this] { return connection.connected; }))
        << "no redial after the failed one: " << status().toStdString();
    EXPECT_EQ(dialCount(), before + 2);
    EXPECT_FALSE(engine->sleep().redialPending());
}

}  // namespace
}  // namespace vemo::test
