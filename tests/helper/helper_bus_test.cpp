// The helper as a separate process on a private bus, asked by clients of the test's own. These
// calls change nothing outside the test's folder: entries and credentials go to its phonebook.

#include "helper/helper_bus.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "support/echo_wait.h"
#include "support/helper_client.h"
#include "support/helper_fixture.h"
#include "support/helper_process.h"
#include "support/private_bus.h"
#include "support/shared_copies.h"
#include "support/stand_in_pppd.h"

namespace vemo::test {
namespace {

class HelperOnBus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        ASSERT_TRUE(authority.ok());
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeResolvConf(dir.path(), "10.53.0.1"));
        ASSERT_TRUE(helper.start(first))
            << "the helper never took its name: " << helper.output().toStdString();
    }

    void TearDown() override {
        helper.stop();
        leaveBus(first);
        leaveBus(second);
    }

    static QVariantMap entryAt(const QString& server) {
        return {{"serverAddress", server}, {"protocol", "pptp"}};
    }

    QStringList phonebook() const {
        return QDir(dir.filePath("phonebook")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    PrivateBus bus;
    PolkitStandIn authority{bus.address()};
    QTemporaryDir dir;
    HelperProcess helper{bus.address(), dir.path()};
    QDBusConnection first = bus.connect(QStringLiteral("first-client"));
    QDBusConnection second = bus.connect(QStringLiteral("second-client"));
};

// The user is asked only when the call allows it (the window's claim sets the flag) and would
// make its caller the owner; every later call is still checked, without asking.
TEST_F(HelperOnBus, EveryCallIsCheckedAndOnlyAClaimThatAllowsItMayAskTheUser) {
    const QString asked = first.baseService() + QStringLiteral(" org.vemoipclient.connect");
    ASSERT_EQ(callHelper(first, "ResetByteCounts").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(authority.questions(), QStringList{asked}) << "no flag, no prompt";
    ASSERT_EQ(callHelper(first, "Release").type(), QDBusMessage::ReplyMessage);

    ASSERT_EQ(callHelperAllowingPrompt(first, "Claim").type(), QDBusMessage::ReplyMessage);
    const QDBusMessage reply =
        callHelper(first, "WriteEntry", {QStringLiteral("vemo1"), entryAt("10.0.0.1")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toUInt(), 0u);
    EXPECT_TRUE(phonebook().contains("vemo1")) << phonebook().join(',').toStdString();
    ASSERT_EQ(callHelperAllowingPrompt(first, "ResetByteCounts").type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(authority.questions().mid(2), (QStringList{asked + " asking", asked, asked}))
        << "the owner is never asked again, even when its call allows it";

    EXPECT_EQ(callHelperAllowingPrompt(second, "Claim").errorName(), platform::kHelperErrorBusy);
    EXPECT_FALSE(authority.questions().join('\n').contains(second.baseService()))
        << "a caller that cannot be served is not asked";
}

// Outside the active session polkit wants an administrator's password: given once, at the
// client's first call, it stands for the rest of that connection; a plain no still ends it.
TEST_F(HelperOnBus, AClientThatAuthenticatedOnceIsNotAskedAgainWhileItIsConnected) {
    authority.challengeWhenUserCannotBeAsked(true);
    EXPECT_EQ(callHelper(first, "ResetByteCounts").errorName(), platform::kHelperErrorNotAuthorized)
        << "a call that does not let polkit ask cannot make its caller the owner";
    ASSERT_EQ(callHelperAllowingPrompt(first, "Claim").type(), QDBusMessage::ReplyMessage);
    const QDBusMessage later =
        callHelper(first, "WriteEntry", {QStringLiteral("vemo1"), entryAt("10.0.0.1")});
    EXPECT_EQ(later.type(), QDBusMessage::ReplyMessage) << later.errorMessage().toStdString();
    EXPECT_TRUE(phonebook().contains("vemo1"));

    authority.answer(false);
    const QDBusMessage refused =
        callHelper(first, "WriteEntry", {QStringLiteral("vemo2"), entryAt("10.0.0.2")});
    EXPECT_EQ(refused.errorName(), platform::kHelperErrorNotAuthorized);
    EXPECT_FALSE(phonebook().contains("vemo2"));
}

TEST_F(HelperOnBus, ACallerPolkitRefusesChangesNothing) {
    authority.answer(false);
    const QDBusMessage reply =
        callHelper(first, "WriteEntry", {QStringLiteral("vemo1"), entryAt("10.0.0.1")});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), platform::kHelperErrorNotAuthorized);
    EXPECT_TRUE(phonebook().isEmpty());
    authority.answer(true);
    EXPECT_EQ(
        callHelper(first, "WriteEntry", {QStringLiteral("vemo1"), entryAt("10.0.0.1")}).type(),
        QDBusMessage::ReplyMessage)
        << "a refusal does not make the caller the owner, nor keep it out later";
}

TEST_F(HelperOnBus, ASecondClientIsRefusedUntilTheFirstLeavesTheBus) {
    ASSERT_EQ(
        callHelper(first, "WriteEntry", {QStringLiteral("vemo1"), entryAt("10.0.0.1")}).type(),
        QDBusMessage::ReplyMessage);
    const QDBusMessage busy =
        callHelper(second, "WriteEntry", {QStringLiteral("vemo2"), entryAt("10.0.0.2")});
    EXPECT_EQ(busy.errorName(), platform::kHelperErrorBusy);
    EXPECT_FALSE(phonebook().contains("vemo2"));
    EXPECT_FALSE(authority.questions().join('\n').contains(second.baseService()))
        << "a caller that cannot be served is not asked for a password";

    leaveBus(first);
    EXPECT_TRUE(waitServing([this] {
        return callHelper(second, "WriteEntry", {QStringLiteral("vemo2"), entryAt("10.0.0.2")})
                   .type() == QDBusMessage::ReplyMessage;
    })) << "the helper is free once its client has left the bus";
}

// A client that calls and is gone before the helper watches its name: the helper is held still
// (SIGSTOP) while the call is sent and its sender leaves, so the name's leaving is over before
// the helper reads the call, as when the client leaves while polkit is asked about it.
TEST_F(HelperOnBus, AClientGoneBeforeItsCallIsReadDoesNotKeepTheHelper) {
    const QDBusReply<uint> pid = first.interface()->servicePid(platform::kHelperService);
    ASSERT_TRUE(pid.isValid()) << pid.error().message().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid.value()), SIGSTOP), 0);
    QProcess leaver;
    leaver.setProcessChannelMode(QProcess::MergedChannels);
    leaver.start(QStringLiteral("dbus-send"),
                 {QStringLiteral("--bus=") + bus.address(), QStringLiteral("--type=method_call"),
                  QStringLiteral("--dest=") + platform::kHelperService, platform::kHelperPath,
                  platform::kHelperInterface + QStringLiteral(".ResetByteCounts")});
    const bool sent = leaver.waitForFinished(kHelperWaitMs);
    if (!sent) leaver.kill();
    ::kill(static_cast<pid_t>(pid.value()), SIGCONT);
    ASSERT_TRUE(sent && leaver.exitCode() == 0) << "dbus-send: " << leaver.readAll().toStdString();

    QDBusMessage reply;
    EXPECT_TRUE(waitServing([&] {
        reply = callHelper(second, "WriteEntry", {QStringLiteral("vemo2"), entryAt("10.0.0.2")});
        return reply.type() == QDBusMessage::ReplyMessage;
    })) << "a client that is gone holds the helper: "
        << reply.errorMessage().toStdString();
    EXPECT_TRUE(phonebook().contains("vemo2"));
}

TEST_F(HelperOnBus, AReleaseFreesTheHelperAtOnce) {
    ASSERT_EQ(callHelper(first, "Release").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(
        callHelper(second, "WriteEntry", {QStringLiteral("vemo2"), entryAt("10.0.0.2")}).type(),
        QDBusMessage::ReplyMessage);
}

// polkit's answer is awaited without blocking: while the authority sits on one caller's
// question (its agent never answers), the helper goes on answering the bus.
TEST_F(HelperOnBus, AQuestionPolkitSitsOnHoldsUpNothingButItsOwnCall) {
    authority.withholdAnswersTo(first.baseService());
    const QDBusPendingCall held = sendToHelper(first, "Claim");
    ASSERT_TRUE(waitServing([&] { return !authority.questions().isEmpty(); }))
        << "the helper never asked polkit";
    const QDBusMessage ping = second.call(QDBusMessage::createMethodCall(
        platform::kHelperService, platform::kHelperPath,
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage) << ping.errorMessage().toStdString();
    EXPECT_FALSE(held.isFinished()) << "the withheld question was answered after all";
}

// A caller that leaves while its question is open takes the question with it: polkit is told
// to drop it, and the next call of the same user is checked at once instead of after the limit.
TEST_F(HelperOnBus, ACallerThatLeavesWhileAskedAboutHasItsQuestionCancelled) {
    authority.withholdAnswersTo(first.baseService());
    sendToHelper(first, "Claim");
    ASSERT_TRUE(waitServing([&] { return !authority.questions().isEmpty(); }));
    leaveBus(first);
    ASSERT_TRUE(waitServing([&] {
        return authority.questions().filter(QStringLiteral("cancel ")).size() == 1;
    })) << authority.questions().join('\n').toStdString();
    const QDBusMessage reply =
        callHelper(second, "WriteEntry", {QStringLiteral("vemo2"), entryAt("10.0.0.2")});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// One user's calls wait in one short queue: more cannot pile up behind a question that hangs.
TEST_F(HelperOnBus, AUserCannotPileUpCallsBehindAnOpenQuestion) {
    authority.withholdAnswersTo(first.baseService());
    std::vector<QDBusPendingCall> waiting;
    for (int i = 0; i < helper::HelperBus::kMaxWaitingCallsPerUser; ++i)
        waiting.push_back(sendToHelper(first, "ResetByteCounts"));
    const QDBusMessage refused = callHelper(first, "ResetByteCounts");
    EXPECT_EQ(refused.errorName(), platform::kHelperErrorBusy)
        << refused.errorMessage().toStdString();
    // The helper's question reaches the authority's thread in its own time.
    EXPECT_TRUE(waitUntil([this] { return !authority.questions().isEmpty(); }))
        << "the open question never reached the authority";
    EXPECT_EQ(authority.questions().size(), 1) << "one question at a time per user";
}

// The read-only State call: any allowed caller may read it while another client owns the helper,
// without being asked, and without taking the helper.
TEST_F(HelperOnBus, StateIsReadWithoutClaimingOrAskingWhileAnotherOwnsTheHelper) {
    ASSERT_EQ(callHelperAllowingPrompt(first, "Claim").type(), QDBusMessage::ReplyMessage);
    const QDBusMessage state = callHelperAllowingPrompt(second, "State");
    ASSERT_EQ(state.type(), QDBusMessage::ReplyMessage) << state.errorMessage().toStdString();
    ASSERT_EQ(state.signature(), QStringLiteral("bssx"));
    EXPECT_FALSE(state.arguments().at(0).toBool());
    EXPECT_EQ(state.arguments().at(3).toLongLong(), 0);
    EXPECT_EQ(authority.questions().last(),
              second.baseService() + QStringLiteral(" org.vemoipclient.connect"))
        << "State never asks the user";
    EXPECT_EQ(callHelper(second, "ResetByteCounts").errorName(), platform::kHelperErrorBusy)
        << "reading the state did not take the helper from its owner";
    authority.answer(false);
    EXPECT_EQ(callHelper(second, "State").errorName(), platform::kHelperErrorNotAuthorized);
}

TEST_F(HelperOnBus, HostileArgumentsSentStraightToTheBusAreRefused) {
    ASSERT_EQ(callHelper(first, "WriteEntry", {QStringLiteral("base"), entryAt("10.0.0.1")}).type(),
              QDBusMessage::ReplyMessage);
    const QByteArray hiveBefore = [this] {
        QFile hive(dir.filePath("machine.reg"));
        return hive.open(QIODevice::ReadOnly) ? hive.readAll() : QByteArray();
    }();
    const struct {
        const char* what;
        const char* method;
        QVariantList arguments;
    } cases[] = {
        {"entry name with a path",
         "WriteEntry",
         {QStringLiteral("../../etc/x"), entryAt("10.0.0.1")}},
        {"entry name with an option", "WriteEntry", {QStringLiteral("-x"), entryAt("10.0.0.1")}},
        {"server with a pppd option",
         "WriteEntry",
         {QStringLiteral("evil"), entryAt("10.0.0.1\nplugin /tmp/evil.so")}},
        {"unknown entry option",
         "WriteEntry",
         {QStringLiteral("evil"),
          QVariantMap{{"serverAddress", "10.0.0.1"}, {"pppdOptions", "plugin x"}}}},
        {"password with a line break",
         "WriteDialCredentials",
         {QStringLiteral("base"), QStringLiteral("demo"), QStringLiteral("pw\nplugin x")}},
        {"empty user",
         "WriteDialCredentials",
         {QStringLiteral("base"), QString(), QStringLiteral("pw")}},
        {"dial of a path", "Dial", {QStringLiteral("../phonebook/base")}},
        {"DNS list with a name", "ChooseDnsServers", {QStringLiteral("8.8.8.8,evil.example")}},
        {"DNS list of five",
         "ChooseDnsServers",
         {QStringLiteral("1.1.1.1,2.2.2.2,3.3.3.3,4.4.4.4,5.5.5.5")}},
        {"server route to an option",
         "PrepareRoutes",
         {QStringLiteral("-net"), QString(), 0, false}},
        {"relay with a line break",
         "PrepareRoutes",
         {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2\n"), 0, false}},
        {"negative route mode",
         "PrepareRoutes",
         {QStringLiteral("10.0.0.1"), QString(), -1, false}},
        {"endless hang-up", "HangUp", {1u, 3600000}},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = callHelper(first, QString::fromLatin1(c.method), c.arguments);
        EXPECT_EQ(reply.errorName(), platform::kHelperErrorInvalidArgument)
            << c.what << ": " << reply.errorName().toStdString();
    }
    EXPECT_EQ(phonebook(), QStringList{"base"}) << "no entry or credentials file was written";
    QFile hive(dir.filePath("machine.reg"));
    EXPECT_EQ(hive.open(QIODevice::ReadOnly) ? hive.readAll() : QByteArray(), hiveBefore)
        << "the journal is unchanged";
}

TEST_F(HelperOnBus, CredentialsAreNeverWrittenToTheHelpersOutput) {
    const QString password = QStringLiteral("pw-never-shown-7c1");
    ASSERT_EQ(
        callHelper(first, "WriteEntry", {QStringLiteral("vemo1"), entryAt("10.0.0.1")}).type(),
        QDBusMessage::ReplyMessage);
    ASSERT_EQ(callHelper(first, "WriteDialCredentials",
                         {QStringLiteral("vemo1"), QStringLiteral("demo"), password})
                  .type(),
              QDBusMessage::ReplyMessage);
    callHelper(first, "WriteDialCredentials",
               {QStringLiteral("vemo1"), QStringLiteral("demo\n"), password});
    helper.stop();
    EXPECT_FALSE(helper.output().contains(password));
}

// A dial's status says which entry is dialed, on which interface and how pppd ended: only the
// owner hears it. Another client on the bus that listens for the helper's StatusChanged, as any
// window does, hears nothing of it.
class HelperStatusOnBus : public HelperNamespaceTest {
  protected:
    void TearDown() override {
        ownerDialer.reset();
        bystanderDialer.reset();
        owner.reset();
        bystander.reset();
        HelperNamespaceTest::TearDown();
    }

    std::unique_ptr<platform::HelperClient> owner;
    std::unique_ptr<platform::HelperClient> bystander;
    std::unique_ptr<platform::HelperDialer> ownerDialer;
    std::unique_ptr<platform::HelperDialer> bystanderDialer;
};

TEST_F(HelperStatusOnBus, OnlyTheOwnerHearsItsDialsStatus) {
    owner = std::make_unique<platform::HelperClient>(bus.address());
    bystander = std::make_unique<platform::HelperClient>(bus.address());
    ownerDialer = std::make_unique<platform::HelperDialer>(*owner);
    bystanderDialer = std::make_unique<platform::HelperDialer>(*bystander);
    std::vector<quint32> ownerHeard;
    std::vector<quint32> bystanderHeard;
    QObject::connect(ownerDialer.get(), &platform::Dialer::statusChanged,
                     [&ownerHeard](const platform::ConnectionStatus& status) {
                         ownerHeard.push_back(status.state);
                     });
    QObject::connect(bystanderDialer.get(), &platform::Dialer::statusChanged,
                     [&bystanderHeard](const platform::ConnectionStatus& status) {
                         bystanderHeard.push_back(status.state);
                     });

    platform::EntryProperties entry = platform::defaultEntryProperties();
    entry.serverAddress = net->gatewayAddress;
    ASSERT_EQ(ownerDialer->writeEntry("vemo1", entry), platform::RasCode::kSuccess);
    ASSERT_EQ(ownerDialer->writeDialCredentials("vemo1", {"demo", "demo123"}),
              platform::RasCode::kSuccess);
    quint32 handle = 0;
    ASSERT_EQ(ownerDialer->dial("vemo1", &handle), platform::RasCode::kSuccess);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(ownerDialer->hangUp(handle, 3000), platform::RasCode::kSuccess);
    EXPECT_TRUE(waitServing([&ownerHeard] {
        return std::find(ownerHeard.begin(), ownerHeard.end(), platform::RasCode::kDisconnected) !=
               ownerHeard.end();
    })) << "the owner hears its dial end";

    // A round trip on the bystander's connection comes back after anything the bus had sent it
    // before; its events are then served, so a broadcast status would have arrived by now.
    ASSERT_TRUE(bystander->bus().interface()->isServiceRegistered(platform::kHelperService));
    QCoreApplication::processEvents();
    EXPECT_TRUE(bystanderHeard.empty())
        << bystanderHeard.size() << " status changes reached a client that does not own the helper";
}

// What anyone allowed may read of the tunnel, through the proxy, without taking the helper.
TEST_F(HelperStatusOnBus, AnotherClientReadsTheTunnelsStateWithoutTakingTheHelper) {
    scenario.emplace(dir.path(), QStringList{"outcome=up"});
    owner = std::make_unique<platform::HelperClient>(bus.address());
    bystander = std::make_unique<platform::HelperClient>(bus.address());
    ownerDialer = std::make_unique<platform::HelperDialer>(*owner);
    ASSERT_EQ(
        owner->answer(owner->owned().PrepareRoutes(net->gatewayAddress, {}, 1, false)).isValid(),
        true)
        << owner->lastError().toStdString();
    platform::EntryProperties entry = platform::defaultEntryProperties();
    entry.serverAddress = net->gatewayAddress;
    ASSERT_EQ(ownerDialer->writeEntry("vemo1", entry), platform::RasCode::kSuccess);
    ASSERT_EQ(ownerDialer->writeDialCredentials("vemo1", {"demo", "demo123"}),
              platform::RasCode::kSuccess);
    quint32 handle = 0;
    ASSERT_EQ(ownerDialer->dial("vemo1", &handle), platform::RasCode::kSuccess);
    ASSERT_TRUE(waitServing([&] {
        return ownerDialer->currentStatus(handle).state == platform::RasCode::kConnected;
    })) << "the stand-in's link never came up";

    const QDBusPendingReply<bool, QString, QString, qlonglong> up =
        bystander->answer(bystander->proxy().State());
    ASSERT_TRUE(up.isValid()) << bystander->lastError().toStdString();
    EXPECT_TRUE(up.argumentAt<0>());
    EXPECT_EQ(up.argumentAt<1>(), net->gatewayAddress);
    EXPECT_EQ(up.argumentAt<2>(), ownerDialer->currentStatus(handle).interfaceName);
    EXPECT_GT(up.argumentAt<3>(), 0);
    EXPECT_EQ(bystander->answer(bystander->proxy().ResetByteCounts()).error().name(),
              platform::kHelperErrorBusy)
        << "the owner still owns the helper";

    ASSERT_EQ(ownerDialer->hangUp(handle, 3000), platform::RasCode::kSuccess);
    const QDBusPendingReply<bool, QString, QString, qlonglong> down =
        bystander->answer(bystander->proxy().State());
    ASSERT_TRUE(down.isValid());
    EXPECT_FALSE(down.argumentAt<0>());
    EXPECT_EQ(down.argumentAt<3>(), 0);
}

// The bus policy the package installs lets only root own the helper's name: the helper run as
// nobody gets a connection but not the name, and says so.
TEST(HelperBusPolicy, OnlyRootMayOwnTheHelpersName) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    openToEveryone(dir.path());
    ASSERT_TRUE(writeResolvConf(dir.path(), "10.53.0.1"));
    // The checkout may be out of nobody's reach: nobody runs a copy of the helper.
    SharedCopies copies;
    const QString program = copies.add(helperProgram());
    ASSERT_FALSE(program.isEmpty()) << copies.error().toStdString();
    QProcess nobody;
    nobody.setProcessChannelMode(QProcess::MergedChannels);
    nobody.start(QStringLiteral("setpriv"),
                 {"--reuid=65534", "--regid=65534", "--clear-groups", program, "--bus",
                  bus.address(), "--machine-hive", dir.filePath("machine.reg"), "--resolver",
                  "resolvconf:" + dir.filePath("resolv.conf"), "--dial-folder", dir.path()});
    ASSERT_TRUE(nobody.waitForFinished(kHelperWaitMs));
    const QString output = QString::fromUtf8(nobody.readAll());
    EXPECT_NE(nobody.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("cannot own org.vemoipclient.Helper1")))
        << output.toStdString();
}

}  // namespace
}  // namespace vemo::test
