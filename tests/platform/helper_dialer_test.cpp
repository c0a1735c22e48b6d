// The dialer a window uses when the privileged helper dials: the helper runs as its own process
// in a client network namespace, on a private bus, with the stand-in pppd. What keeps a command
// from the helper's answer (polkit's refusal, no helper, another error) becomes its code.

#include "platform/helperbus/helper_dialer.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/helperbus/helper_client.h"
#include "support/helper_client.h"
#include "support/helper_fixture.h"
#include "support/private_bus.h"

namespace vemo::test {
namespace {

using platform::RasCode;

// The fixture's dialer sends its commands through a client of its own on the private bus, so each
// test sees what a window would see. The base fixture supplies the bus, the namespace and the
// running helper.
class HelperDialerTest : public HelperNamespaceTest {
  protected:
    void SetUp() override {
        HelperNamespaceTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check the client would be built on a bus that may not have come up.
        if (IsSkipped() || HasFatalFailure()) return;
        client = std::make_unique<platform::HelperClient>(bus.address());
        dialer = std::make_unique<platform::HelperDialer>(*client);
    }

    void TearDown() override {
        // Reverse order of SetUp: the dialer was built on a reference to the client, and both must
        // be gone before the base takes the bus down.
        dialer.reset();
        client.reset();
        HelperNamespaceTest::TearDown();
    }

    // An entry to the gateway with credentials, as the connect writes it.
    void writeEntry() {
        // The assertions return from this function and not from the test, so a test that goes on
        // to use the entry checks HasFatalFailure() after calling it.
        platform::EntryProperties entry = platform::defaultEntryProperties();
        entry.serverAddress = net->gatewayAddress;
        ASSERT_EQ(dialer->writeEntry("vemo1", entry), RasCode::kSuccess);
        ASSERT_EQ(dialer->writeDialCredentials("vemo1", {"demo", "demo123"}), RasCode::kSuccess);
        ASSERT_EQ(dialer->checkDialCredentials("vemo1"), RasCode::kSuccess);
    }

    std::unique_ptr<platform::HelperClient> client;
    std::unique_ptr<platform::HelperDialer> dialer;
};

TEST_F(HelperDialerTest, ADialRunsInTheHelperAndItsEndArrivesAsAStatusChange) {
    writeEntry();
    if (HasFatalFailure()) return;
    // The name is valid but taken, which shows that the helper kept the entry written a moment
    // ago.
    EXPECT_EQ(dialer->validateEntryName("vemo1"), RasCode::kAlreadyExists);
    std::vector<quint32> states;
    QObject::connect(
        dialer.get(), &platform::Dialer::statusChanged,
        [&states](const platform::ConnectionStatus& status) { states.push_back(status.state); });
    // Starting from 0 lets the check after the dial prove that a handle was filled in.
    quint32 handle = 0;
    ASSERT_EQ(dialer->dial("vemo1", &handle), RasCode::kSuccess);
    ASSERT_NE(handle, 0u);
    // The dial has only just begun and the step it has reached depends on timing, so the state is
    // held only to be below the first error code.
    EXPECT_LT(dialer->currentStatus(handle).state, RasCode::kFirstError);
    const std::optional<platform::ActiveConnection> active = dialer->firstActiveConnection();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->handle, handle);
    EXPECT_EQ(active->entryName, "vemo1");

    EXPECT_EQ(dialer->hangUp(handle, 3000), RasCode::kSuccess);
    // The hang-up's return and the status change travel separately, so the state may arrive later.
    // The whole list is searched because other states can be recorded around it.
    EXPECT_TRUE(waitServing([&states] {
        return std::find(states.begin(), states.end(), RasCode::kDisconnected) != states.end();
    })) << "the hang-up's end comes over the bus";
    // The ended handle can still be asked about and answers disconnected, while the list of active
    // connections no longer offers it.
    EXPECT_EQ(dialer->currentStatus(handle).state, RasCode::kDisconnected);
    EXPECT_FALSE(dialer->firstActiveConnection());
}

TEST_F(HelperDialerTest, AnArgumentTheHelperRefusesFailsAsADialerFails) {
    platform::EntryProperties hostile = platform::defaultEntryProperties();
    // The line break would turn one address into two lines, the second reading as a pppd plugin
    // option. The helper has to refuse the argument itself, and the caller gets the ordinary
    // phonebook failure with the reason in lastError().
    hostile.serverAddress = QStringLiteral("10.0.0.1\nplugin /tmp/x.so");
    EXPECT_EQ(dialer->writeEntry("vemo1", hostile), RasCode::kCannotWritePhonebook);
    EXPECT_FALSE(client->lastError().isEmpty());
}

TEST_F(HelperDialerTest, AHelperBusyWithAnotherClientIsNeitherARefusalNorAMissingHelper) {
    // A second connection makes the first call, which ties the helper to that window before the
    // fixture's dialer has sent anything.
    QDBusConnection other = bus.connect(QStringLiteral("other-window"));
    ASSERT_EQ(callHelper(other, QStringLiteral("FirstActiveConnection")).type(),
              QDBusMessage::ReplyMessage)
        << "the other window owns the helper now";
    // A non-zero start value, so that the 0 expected below proves a failed dial clears the handle.
    quint32 handle = 7;
    // Being busy keeps the code of the command that failed: port not available for a dial, cannot
    // write the phonebook for an entry.
    EXPECT_EQ(dialer->dial("vemo1", &handle), RasCode::kPortNotAvailable);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(dialer->writeEntry("vemo1", platform::defaultEntryProperties()),
              RasCode::kCannotWritePhonebook);
    leaveBus(other);
}

TEST_F(HelperDialerTest, EveryCommandPolkitRefusesGetsTheNotAuthorisedCode) {
    authority.answer(false);
    platform::EntryProperties entry = platform::defaultEntryProperties();
    entry.serverAddress = net->gatewayAddress;
    EXPECT_EQ(dialer->writeEntry("vemo1", entry), RasCode::kHelperNotAuthorized);
    EXPECT_EQ(dialer->writeDialCredentials("vemo1", {"demo", "demo123"}),
              RasCode::kHelperNotAuthorized);
    EXPECT_EQ(dialer->checkDialCredentials("vemo1"), RasCode::kHelperNotAuthorized);
    EXPECT_EQ(dialer->validateEntryName("vemo1"), RasCode::kHelperNotAuthorized);
    quint32 handle = 7;
    EXPECT_EQ(dialer->dial("vemo1", &handle), RasCode::kHelperNotAuthorized);
    EXPECT_EQ(handle, 0u);
    // Handle 1 was not dialled here. The refusal still has to come back, not a complaint about the
    // handle.
    EXPECT_EQ(dialer->hangUp(1, 0), RasCode::kHelperNotAuthorized);
    EXPECT_EQ(dialer->deleteEntry("vemo1"), RasCode::kHelperNotAuthorized);
    EXPECT_FALSE(QFile::exists(dir.filePath("phonebook/vemo1"))) << "nothing was written";

    authority.answer(true);
    writeEntry();  // the same window, once allowed, is served
}

TEST_F(HelperDialerTest, WithTheHelperGoneEveryCommandGetsTheUnreachableCode) {
    writeEntry();
    if (HasFatalFailure()) return;
    // Stopped after the entry was written, so the missing helper is what makes the commands below
    // fail.
    helper->stop();
    quint32 handle = 7;
    EXPECT_EQ(dialer->dial("vemo1", &handle), RasCode::kHelperUnreachable);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(dialer->writeEntry("vemo1", platform::defaultEntryProperties()),
              RasCode::kHelperUnreachable);
    EXPECT_EQ(dialer->checkDialCredentials("vemo1"), RasCode::kHelperUnreachable);
    EXPECT_EQ(dialer->hangUp(1, 0), RasCode::kHelperUnreachable);
    // These two queries return data and no code, so without a helper they fall back to a
    // disconnected state and zero bytes.
    EXPECT_EQ(dialer->currentStatus(1).state, RasCode::kDisconnected);
    EXPECT_EQ(dialer->byteCounts(1).sent, 0u);
    EXPECT_FALSE(client->reachable()) << "no helper runs and none can be started on this bus";
}

// Without the fixture's helper: a bus where nothing owns the helper's name (none installed), and
// an address where no bus listens at all.
TEST(HelperDialerWithoutHelper, ADialGetsTheUnreachableCode) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The first address reaches a bus without a helper, the second fails at connecting. Both must
    // end in the same code.
    for (const QString& address :
         {bus.address(), QStringLiteral("unix:path=") + dir.filePath("no-bus")}) {
        // A new client and dialer for each address, so nothing learnt from the first bus carries
        // over to the second.
        platform::HelperClient client(address);
        platform::HelperDialer dialer(client);
        quint32 handle = 7;
        EXPECT_EQ(dialer.dial("vemo1", &handle), RasCode::kHelperUnreachable)
            << address.toStdString();
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(dialer.writeEntry("vemo1", platform::defaultEntryProperties()),
                  RasCode::kHelperUnreachable);
        EXPECT_FALSE(client.reachable());
    }
}

}  // namespace
}  // namespace vemo::test
