// The simulated dialer on a test clock: link-up time, traffic, a chosen failure and a drop.
#include <gtest/gtest.h>

#include "platform/dialer/dialer.h"
#include "platform/simulated/simulated_dialer.h"
#include "platform/simulated/simulated_net_tables.h"
#include "support/fake_clock.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

using platform::RasCode;

// Runs the simulated dialer on a fake clock, so link-up, traffic and drops happen as a test
// advances time. A test makes a dialer, dials to get a handle, moves the clock and then reads
// status, counts and tables. The clock and tables are shared with the dialer by pointer and, as
// fixture members, outlive the dialer each test holds locally. Status changes collect in events,
// in the order they were signalled.
class SimulatedDialerTest : public ::testing::Test {
  protected:
    // Zero for failure or dropMs means that the dial does not fail or the link does not drop.
    std::unique_ptr<platform::Dialer> makeDialer(int upMs, quint32 failure, int dropMs) {
        platform::DialerSettings settings;
        settings.simulated = true;
        settings.simulatedLinkUpMs = upMs;
        settings.simulatedFailureCode = failure;
        settings.simulatedDropAfterMs = dropMs;
        settings.simulatedTables = &tables;
        auto dialer = platform::makeDialer(settings, &clock);
        QObject::connect(
            dialer.get(), &platform::Dialer::statusChanged,
            [this](const platform::ConnectionStatus& s) { events.push_back(s.state); });
        return dialer;
    }
    // The entry and its credentials are written before dialling. The checks are EXPECT because
    // ASSERT needs a function returning void.
    quint32 dial(platform::Dialer& dialer) {
        platform::EntryProperties entry = platform::defaultEntryProperties();
        entry.serverAddress = "10.9.8.7";
        EXPECT_EQ(dialer.writeEntry("1215114233", entry), 0u);
        EXPECT_EQ(dialer.writeDialCredentials("1215114233", {"u", "p"}), 0u);
        quint32 handle = 0;
        EXPECT_EQ(dialer.dial("1215114233", &handle), 0u);
        return handle;
    }
    bool tunnelInTables() {
        std::vector<platform::LinkRow> links;
        tables.readLinks(links);
        return std::any_of(links.begin(), links.end(),
                           [](const platform::LinkRow& l) { return l.name == "ppp0"; });
    }

    test::FakeClock clock;
    // Begins with the loopback link alone, so a ppp0 row can only come from the dialer.
    platform::SimulatedNetTables tables{{{1, "lo", {}, 24, {}, true}}, {}, {}};
    std::vector<quint32> events;
};

TEST_F(SimulatedDialerTest, TheLinkComesUpAfterItsTimeAndCountsTraffic) {
    auto dialer = makeDialer(1000, 0, 0);
    EXPECT_TRUE(dialer->simulated());
    const quint32 handle = dial(*dialer);
    clock.advance(999);
    EXPECT_EQ(dialer->currentStatus(handle).state, RasCode::kConnectDevice);
    EXPECT_FALSE(tunnelInTables());
    clock.advance(1);
    const platform::ConnectionStatus up = dialer->currentStatus(handle);
    EXPECT_EQ(up.state, RasCode::kConnected);
    EXPECT_EQ(up.stateText, "Connected/Online");
    EXPECT_EQ(dialer->clientAddress(handle), "10.66.0.2");
    EXPECT_TRUE(tunnelInTables());

    // Counting starts at link-up, not at the dial: 4000 ms gives 4 seconds of traffic although the
    // clock stands at 5000.
    clock.advance(4000);
    const platform::ByteCounts counts = dialer->byteCounts(handle);
    EXPECT_EQ(counts.sent, 4 * platform::SimulatedDialer::kSentPerSecond);
    EXPECT_EQ(counts.received, 4 * platform::SimulatedDialer::kReceivedPerSecond);
    dialer->resetByteCounts();
    EXPECT_EQ(dialer->byteCounts(handle).sent, 0u);

    EXPECT_EQ(dialer->hangUp(handle, 3000), 0u);
    // No time passes, so the tunnel has to be gone at once, not after the 3000 given to hangUp.
    clock.advance(0);
    EXPECT_FALSE(tunnelInTables());
    EXPECT_EQ(events, (std::vector<quint32>{RasCode::kConnectDevice, RasCode::kConnected,
                                            RasCode::kDisconnected}));
}

TEST_F(SimulatedDialerTest, AChosenFailureEndsTheDialWithItsCode) {
    auto dialer = makeDialer(500, 691, 0);
    const quint32 handle = dial(*dialer);
    clock.advance(500);
    EXPECT_EQ(dialer->currentStatus(handle).state, 691u);
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
    EXPECT_FALSE(tunnelInTables());
}

TEST_F(SimulatedDialerTest, AFailureForOneServerEndsOnlyThatServersDials) {
    // Set up by hand because makeDialer has no parameter for failures per server; the address
    // matches the one dial() writes.
    platform::DialerSettings settings;
    settings.simulated = true;
    settings.simulatedLinkUpMs = 500;
    settings.simulatedFailures.insert("10.9.8.7", 720);
    auto dialer = platform::makeDialer(settings, &clock);
    const quint32 failing = dial(*dialer);
    platform::EntryProperties other = platform::defaultEntryProperties();
    other.serverAddress = "10.9.8.8";
    ASSERT_EQ(dialer->writeEntry("1215114234", other), 0u);
    ASSERT_EQ(dialer->writeDialCredentials("1215114234", {"u", "p"}), 0u);
    quint32 working = 0;
    ASSERT_EQ(dialer->dial("1215114234", &working), 0u);
    // Both dials began at time 0, so this one step settles both: 720 for the listed server,
    // connected for the other.
    clock.advance(500);
    EXPECT_EQ(dialer->currentStatus(failing).state, 720u);
    EXPECT_EQ(dialer->currentStatus(working).state, platform::RasCode::kConnected);
}

TEST_F(SimulatedDialerTest, ALinkDropsAfterTheChosenTime) {
    auto dialer = makeDialer(1000, 0, 3000);
    const quint32 handle = dial(*dialer);
    // The drop time runs from link-up: 1000 + 3000 = 4000, so 3999 is the last connected
    // millisecond.
    clock.advance(3999);
    EXPECT_EQ(dialer->currentStatus(handle).state, RasCode::kConnected);
    clock.advance(1);
    EXPECT_EQ(dialer->currentStatus(handle).state, RasCode::kRemoteDisconnected);
    EXPECT_FALSE(tunnelInTables());
    // The 3 seconds of traffic no longer show once the link is down.
    EXPECT_EQ(dialer->byteCounts(handle).sent, 0u);
}

TEST_F(SimulatedDialerTest, EntriesFollowTheSameRulesAsRealOnes) {
    auto dialer = makeDialer(1000, 0, 0);
    platform::EntryProperties entry = platform::defaultEntryProperties();
    entry.serverAddress = "1.2.3.4; reboot";
    EXPECT_EQ(dialer->writeEntry("e", entry), RasCode::kInvalidParameter);
    entry.serverAddress = "vpn.example.test";
    // A result of 0 means the name is still free, so the refused write above stored nothing; after
    // a good write the same call gives 183.
    EXPECT_EQ(dialer->validateEntryName("e"), 0u);
    EXPECT_EQ(dialer->writeEntry("e", entry), 0u);
    EXPECT_EQ(dialer->validateEntryName("e"), 183u);
    quint32 handle = 0;
    EXPECT_EQ(dialer->dial("e", &handle), 0u);
    // The clock has not moved since the first dial, so that one is still pending and a second is
    // refused.
    EXPECT_EQ(dialer->dial("e", &handle), RasCode::kDialAlreadyInProgress);
    // Deleting works even while a dial of the entry is pending.
    EXPECT_EQ(dialer->deleteEntry("e"), 0u);
    EXPECT_EQ(dialer->deleteEntry("e"), RasCode::kCannotFindEntry);
}

}  // namespace
}  // namespace vemo
