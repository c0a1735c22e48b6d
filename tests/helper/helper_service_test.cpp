// The helper in a client network namespace of the test's own, asked over a private bus: what a
// client leaves changed is put back when it leaves, and a helper killed outright has its next
// start put it back.

#include "helper/helper_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

#include "helper/helper_bus.h"
#include "net/host_journal.h"
#include "platform/dialer/dialer.h"
#include "platform/registry/hive_registry.h"
#include "support/helper_fixture.h"

namespace vemo::test {
namespace {

class HelperInNamespace : public HelperNamespaceTest {
  protected:
    void TearDown() override {
        leaveBus(client);
        HelperNamespaceTest::TearDown();
    }

    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
        return callHelper(client, method, arguments);
    }

    // Cuts the local network off for a line at the gateway, as a connect with the preference on.
    void cutOff() {
        ASSERT_TRUE(call("ReadLocalDns").arguments().value(0).toBool());
        const QDBusMessage prepared =
            call("PrepareRoutes", {net->gatewayAddress, QString(), 0, true});
        ASSERT_EQ(prepared.type(), QDBusMessage::ReplyMessage)
            << prepared.errorMessage().toStdString();
        ASSERT_FALSE(hasDefaultRoute()) << net->routes().join('\n').toStdString();
    }

    QDBusConnection client = bus.connect(QStringLiteral("window"));
};

TEST_F(HelperInNamespace, TheCutOffIsUndoneWhenTheClientLeavesTheBus) {
    cutOff();
    if (HasFatalFailure()) return;
    leaveBus(client);
    EXPECT_TRUE(waitServing([this] { return hasDefaultRoute(); }))
        << net->routes().join('\n').toStdString();
}

// The helper's own request checks, on the namespace's own networks: a server or relay that
// stands for more than one host is refused before any route is touched, and a loopback relay
// is taken without a host route.
TEST_F(HelperInNamespace, AServerOrRelayStandingForMoreThanOneHostIsRefused) {
    const QString gateway = net->gatewayAddress;
    const QString network = QStringLiteral("10.%1.0.0").arg(net->subnet);
    const struct {
        const char* what;
        QString server, relay;
        bool refused;
    } cases[] = {
        {"relay at the connected network's address", gateway, network, true},
        {"relay 0.0.0.0", gateway, QStringLiteral("0.0.0.0"), true},
        {"server 0.0.0.0", QStringLiteral("0.0.0.0"), QString(), true},
        {"relay at a multicast address", gateway, QStringLiteral("224.0.0.251"), true},
        {"relay on loopback", gateway, QStringLiteral("127.0.0.1"), false},
    };
    const QStringList before = net->routes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool cutOffTheNetwork : {false, true}) {
            const QDBusMessage prepared =
                call("PrepareRoutes", {c.server, c.relay, 0, cutOffTheNetwork});
            if (c.refused) {
                EXPECT_EQ(prepared.type(), QDBusMessage::ErrorMessage);
                EXPECT_EQ(net->routes(), before);
            } else {
                EXPECT_EQ(prepared.type(), QDBusMessage::ReplyMessage)
                    << prepared.errorMessage().toStdString();
            }
            EXPECT_EQ(call("ExitRoutes").type(), QDBusMessage::ReplyMessage);
            EXPECT_EQ(net->routes(), before);
        }
    }
}

TEST_F(HelperInNamespace, ADialEndsWhenTheClientLeavesTheBus) {
    const QVariantMap entry{{"serverAddress", net->gatewayAddress}, {"protocol", "pptp"}};
    ASSERT_EQ(call("WriteEntry", {QStringLiteral("vemo1"), entry}).arguments().value(0).toUInt(),
              0u);
    ASSERT_EQ(call("WriteDialCredentials",
                   {QStringLiteral("vemo1"), QStringLiteral("demo"), QStringLiteral("demo123")})
                  .arguments()
                  .value(0)
                  .toUInt(),
              0u);
    const QDBusMessage dialed = call("Dial", {QStringLiteral("vemo1")});
    ASSERT_EQ(dialed.arguments().value(0).toUInt(), 0u) << dialed.errorMessage().toStdString();
    const uint handle = dialed.arguments().value(1).toUInt();
    ASSERT_NE(handle, 0u);
    EXPECT_LT(call("Status", {handle}).arguments().value(0).toUInt(),
              platform::RasCode::kFirstError)
        << "dialing";

    leaveBus(client);
    client = bus.connect(QStringLiteral("next-window"));
    EXPECT_TRUE(waitServing([this, handle] {
        const QDBusMessage status = call("Status", {handle});
        return status.type() == QDBusMessage::ReplyMessage &&
               status.arguments().value(0).toUInt() == platform::RasCode::kDisconnected;
    })) << "the dial of the client that left is hung up and forgotten";
}

TEST_F(HelperInNamespace, AHelperKilledOutrightHasItsNextStartPutTheRoutesBack) {
    cutOff();
    if (HasFatalFailure()) return;
    helper->kill();  // SIGKILL: nothing of the helper's own runs
    helper.reset();
    ASSERT_FALSE(hasDefaultRoute()) << "the cut-off outlived the helper";
    startHelper();
    EXPECT_TRUE(waitServing([this] { return hasDefaultRoute(); }))
        << net->routes().join('\n').toStdString();
}

// Each client starts from a first start's route state: the relay route of the client before,
// added and put back, does not keep the next client's relay route out.
TEST_F(HelperInNamespace, TheNextClientGetsItsOwnRelayRoute) {
    const auto relayRouted = [this](const QString& relay) {
        return net->routes().join('\n').contains(relay);
    };
    for (const char* relayText : {"10.77.0.7", "10.77.0.8"}) {
        const QString relay = QString::fromLatin1(relayText);
        SCOPED_TRACE(relay.toStdString());
        ASSERT_TRUE(call("ReadLocalDns").arguments().value(0).toBool());
        const QDBusMessage prepared = call("PrepareRoutes", {net->gatewayAddress, relay, 0, false});
        ASSERT_EQ(prepared.type(), QDBusMessage::ReplyMessage)
            << prepared.errorMessage().toStdString();
        EXPECT_TRUE(relayRouted(relay)) << net->routes().join('\n').toStdString();
        leaveBus(client);
        EXPECT_TRUE(waitServing([&] { return !relayRouted(relay); }))
            << net->routes().join('\n').toStdString();
        client = bus.connect(QStringLiteral("window-after-") + relay);
    }
}

// The entries and credentials a client wrote are its own: deleted with their files when it
// leaves, so the next client can neither check, dial nor delete them; and a client holds a few
// at most.
TEST_F(HelperInNamespace, EntriesAreTheirWritersAloneAndFew) {
    const QVariantMap entry{{"serverAddress", net->gatewayAddress}, {"protocol", "pptp"}};
    const auto code = [this](const QString& method, const QVariantList& arguments) {
        const QDBusMessage reply = call(method, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).toUInt();
    };
    const QString phonebook = dir.filePath("phonebook");
    for (int i = 1; i <= helper::HelperService::kMaxEntriesPerClient; ++i)
        ASSERT_EQ(code("WriteEntry", {QStringLiteral("vemo%1").arg(i), entry}), 0u) << i;
    EXPECT_EQ(code("WriteEntry", {QStringLiteral("vemo9"), entry}),
              platform::RasCode::kCannotWritePhonebook);
    EXPECT_EQ(code("WriteEntry", {QStringLiteral("vemo1"), entry}), 0u) << "rewriting one's own";
    ASSERT_EQ(code("WriteDialCredentials",
                   {QStringLiteral("vemo1"), QStringLiteral("demo"), QStringLiteral("demo123")}),
              0u);
    ASSERT_FALSE(QDir(phonebook).entryList(QDir::Files).isEmpty());

    leaveBus(client);
    client = bus.connect(QStringLiteral("another-window"));
    EXPECT_TRUE(waitServing([&] { return QDir(phonebook).entryList(QDir::Files).isEmpty(); }))
        << QDir(phonebook).entryList(QDir::Files).join(' ').toStdString();
    for (const char* method : {"CheckDialCredentials", "Dial", "DeleteEntry"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(code(method, {QStringLiteral("vemo1")}), platform::RasCode::kCannotFindEntry);
    }
    EXPECT_EQ(code("WriteDialCredentials",
                   {QStringLiteral("vemo1"), QStringLiteral("other"), QStringLiteral("x")}),
              platform::RasCode::kCannotFindEntry);
}

// In process: a client that writes and deletes entry after entry, as one connect after another
// does, leaves the journal, the machine hive and the phonebook as they were after its first.
// Each entry's record goes with the entry; none piles up.
TEST(HelperServiceEntries, WriteAndDeleteCyclesLeaveTheJournalAtItsSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString machineHive = dir.filePath("machine.reg");
    platform::HiveRegistry registry(dir.filePath("helper-user.reg"), machineHive);
    helper::HelperService::Layers layers;
    layers.registry = &registry;
    layers.dialer = standInDialerSettings(dir.path());
    helper::HelperService service(layers);
    ASSERT_TRUE(service.claim(QStringLiteral(":1.7")));
    platform::EntryProperties entry = platform::defaultEntryProperties();
    entry.serverAddress = QStringLiteral("10.0.0.1");
    const QString phonebook = layers.dialer.phonebookFolder;
    qint64 hiveSize = -1;
    for (int cycle = 1; cycle <= 3 * helper::HelperService::kMaxEntriesPerClient; ++cycle) {
        SCOPED_TRACE(cycle);
        const QString name = QStringLiteral("vemo%1").arg(cycle);
        ASSERT_EQ(service.writeEntry(name, entry), 0u);
        ASSERT_EQ(
            service.writeDialCredentials(name, {QStringLiteral("demo"), QStringLiteral("demo123")}),
            0u);
        EXPECT_FALSE(HostJournal(&registry).isEmpty()) << "the entry is recorded while it is";
        ASSERT_EQ(service.deleteEntry(name), 0u);
        EXPECT_TRUE(HostJournal(&registry).isEmpty());
        EXPECT_TRUE(
            QDir(phonebook).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        if (cycle == 1) hiveSize = QFileInfo(machineHive).size();
        EXPECT_EQ(QFileInfo(machineHive).size(), hiveSize);
    }
}

}  // namespace
}  // namespace vemo::test
