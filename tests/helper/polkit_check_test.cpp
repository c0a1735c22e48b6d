// The helper against the real polkitd on a bus set up as the system bus is, with callers that
// run as real accounts of the machine (see support/real_polkit.h): what polkit answers for a
// user is what its rules say, not what a stand-in is told. The helper runs in a network
// namespace of the test's own and dials with the stand-in pppd, which writes down what it got.

#include "helper/polkit_check.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <climits>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dialer/dialer.h"
#include "support/helper_client.h"
#include "support/helper_process.h"
#include "support/netns_fixture.h"
#include "support/real_polkit.h"
#include "support/shared_copies.h"
#include "support/stand_in_pppd.h"

namespace vemo::test {
namespace {

using platform::RasCode;
using U = PolkitTestUsers;

// Texts are compared as std::string: a failure then prints them as text.
const std::string kNotAuthorized = platform::kHelperErrorNotAuthorized.toStdString();
const std::string kBusy = platform::kHelperErrorBusy.toStdString();
const std::string kInvalidArgument = platform::kHelperErrorInvalidArgument.toStdString();

std::string errorOf(const BusAnswer& answer) {
    return answer.errorName.toStdString();
}

std::string fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class HelperWithRealPolkit : public ::testing::Test {
  protected:
    void SetUp() override {
        QString reason = realPolkitUnavailableReason();
        if (reason.isEmpty()) reason = netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        witness = bus.connect(QStringLiteral("witness"));
        ASSERT_TRUE(witness.isConnected());
        // What went over the bus, for a test that fails.
        monitor.setProcessChannelMode(QProcess::MergedChannels);
        monitor.setStandardOutputFile(dir.filePath("bus-monitor.log"));
        monitor.start(QStringLiteral("dbus-monitor"), {"--address", bus.address()});
        polkit = std::make_unique<RealPolkit>(bus.address());
        QString error;
        ASSERT_TRUE(polkit->start(witness, &error)) << error.toStdString();
        net = std::make_unique<GatewayNet>(QStringLiteral("pk"));
        ASSERT_TRUE(net->ok()) << net->error().toStdString();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeResolvConf(dir.path(), net->gatewayAddress));
        QDir().mkpath(dir.filePath("pid"));
        scenario.emplace(dir.path(), QStringList{"outcome=wait", "report=" + reportPath()});
        helper = std::make_unique<HelperProcess>(bus.address(), dir.path(), net->client.name());
        ASSERT_TRUE(helper->start(witness)) << helper->output().toStdString();
        callerProgram = copies.add(busCallerProgram());
        ASSERT_FALSE(callerProgram.isEmpty()) << copies.error().toStdString();
    }

    void TearDown() override {
        callers.clear();
        if (polkit) polkit->resume();
        if (HasFailure()) {
            if (helper) std::cerr << "helper: " << helper->output().toStdString() << '\n';
            if (polkit) std::cerr << "polkitd: " << polkit->log().toStdString() << '\n';
            const QStringList seen =
                QString::fromStdString(fileText(dir.filePath("bus-monitor.log")))
                    .split('\n', Qt::SkipEmptyParts);
            std::cerr << "the bus, last lines:\n"
                      << seen.mid(qMax(0, int(seen.size()) - 200)).join('\n').toStdString() << '\n';
        }
        helper.reset();
        polkit.reset();
        if (monitor.state() != QProcess::NotRunning) {
            monitor.kill();
            monitor.waitForFinished(5000);
        }
        leaveBus(witness);
        scenario.reset();
        net.reset();
    }

    // A caller of the helper as user, connected; nullptr (and a failure) when it is not.
    BusCaller* startCaller(const QString& user) {
        auto caller = std::make_unique<BusCaller>(callerProgram, bus.address(), user);
        QString error;
        if (!caller->start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        callers.push_back(std::move(caller));
        return callers.back().get();
    }

    QVariantMap entry() const {
        return {{"serverAddress", net->gatewayAddress}, {"protocol", "pptp"}};
    }

    QString reportPath() const { return dir.filePath("pppd-report"); }

    QStringList phonebook() const {
        return QDir(dir.filePath("phonebook")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Every entry file's text, one after the other.
    std::string phonebookText() const {
        std::string text;
        for (const QString& name : phonebook()) text += fileText(dir.filePath("phonebook/" + name));
        return text;
    }

    // Every route of the helper's namespace, whole rows of every table.
    std::string allRoutes() const {
        return net->client.ip({"-4", "route", "show", "table", "all"}).toStdString();
    }

    // The namespace's IPv4 addresses (its IPv6 link-local ones come and go by themselves).
    std::string addresses() const {
        return net->client.ip({"-4", "-o", "address", "show"}).toStdString();
    }

    QString connectedNetwork() const {
        return net->gatewayAddress.section('.', 0, 2) + QStringLiteral(".0");
    }

    QString connectedBroadcast() const {
        return net->gatewayAddress.section('.', 0, 2) + QStringLiteral(".255");
    }

    SystemLikeBus bus;
    QDBusConnection witness{QStringLiteral("no witness")};
    QTemporaryDir dir;
    QProcess monitor;
    std::unique_ptr<RealPolkit> polkit;
    std::unique_ptr<GatewayNet> net;
    std::optional<StandInScenario> scenario;
    std::unique_ptr<HelperProcess> helper;
    SharedCopies copies;
    QString callerProgram;
    std::vector<std::unique_ptr<BusCaller>> callers;
};

// The helper's methods with arguments it accepts.
struct MethodCall {
    const char* method;
    QVariantList arguments;
};

std::vector<MethodCall> everyMethod(const QVariantMap& entry, const QString& server) {
    return {
        {"Claim", {}},
        {"State", {}},
        {"WriteEntry", {QStringLiteral("e1"), entry}},
        {"WriteDialCredentials", {QStringLiteral("e1"), QStringLiteral("u"), QStringLiteral("p")}},
        {"CheckDialCredentials", {QStringLiteral("e1")}},
        {"ValidateEntryName", {QStringLiteral("e1")}},
        {"Dial", {QStringLiteral("e1")}},
        {"HangUp", {1u, 0}},
        {"DeleteEntry", {QStringLiteral("e1")}},
        {"Status", {1u}},
        {"ByteCounts", {1u}},
        {"ResetByteCounts", {}},
        {"FirstActiveConnection", {}},
        {"ClientAddress", {1u}},
        {"ReadLocalDns", {}},
        {"ChooseDnsServers", {QString()}},
        {"PrepareRoutes", {server, QString(), 0, false}},
        {"ConnectedRoutes", {}},
        {"ReleaseRoutes", {}},
        {"ExitRoutes", {}},
        {"Release", {}},
    };
}

// polkit says no for this user: every method, asked with or without leave to ask the user, is
// refused, and the refused caller holds nothing that keeps the next one out.
TEST_F(HelperWithRealPolkit, AUserPolkitRefusesIsRefusedEveryMethodAndHoldsNothing) {
    BusCaller* refused = startCaller(U::kRefused);
    ASSERT_NE(refused, nullptr);
    for (const bool interactive : {false, true}) {
        for (const MethodCall& call : everyMethod(entry(), net->gatewayAddress)) {
            const BusAnswer answer = refused->call(call.method, call.arguments, interactive);
            EXPECT_EQ(errorOf(answer), kNotAuthorized)
                << call.method << (interactive ? " (interactive)" : "") << ": "
                << answer.describe();
        }
    }
    EXPECT_TRUE(phonebook().isEmpty()) << phonebook().join(',').toStdString();
    EXPECT_FALSE(QFile::exists(reportPath())) << "pppd was started for a refused user";

    BusCaller* allowed = startCaller(U::kAllowed);
    ASSERT_NE(allowed, nullptr);
    const BusAnswer served = allowed->call("WriteEntry", {QStringLiteral("e1"), entry()});
    EXPECT_TRUE(served.replied()) << served.describe();
    EXPECT_EQ(served.code(), RasCode::kSuccess);
}

// A client that calls and is gone a moment later, while polkit is still being asked about it:
// its name's leaving may come before the helper has watched it. Whoever comes next, of the
// same user or of another, is served, and nothing the gone client wrote stays behind.
TEST_F(HelperWithRealPolkit, AClientGoneRightAfterItsFirstCallNeverHoldsTheHelper) {
    const int delaysUs[] = {0, 1000, 0, 500, 1000, 0};
    for (const int delayUs : delaysUs) {
        SCOPED_TRACE(testing::Message() << "left " << delayUs << " us after its call");
        BusCaller* leaver = startCaller(U::kAllowed);
        ASSERT_NE(leaver, nullptr);
        QString error;
        ASSERT_TRUE(
            leaver->callAndLeave("WriteEntry", {QStringLiteral("e1"), entry()}, delayUs, &error))
            << error.toStdString();

        BusCaller* sameUser = startCaller(U::kAllowed);
        ASSERT_NE(sameUser, nullptr);
        BusAnswer served = sameUser->callOnceFree("ValidateEntryName", {QStringLiteral("e2")});
        ASSERT_TRUE(served.replied()) << "the gone client holds the helper: " << served.describe();
        EXPECT_FALSE(phonebook().contains("e1")) << "the gone client's entry stayed";
        sameUser->stop();

        BusCaller* otherUser = startCaller(U::kAlsoAllowed);
        ASSERT_NE(otherUser, nullptr);
        served = otherUser->callOnceFree("ValidateEntryName", {QStringLiteral("e2")});
        ASSERT_TRUE(served.replied()) << "a gone client holds the helper: " << served.describe();
        callers.clear();
    }
}

// An entry and its credentials are their writer's: a second allowed user is refused while the
// first is on, and once the first has gone finds neither its entry nor its credentials, even
// under the same name; pppd never gets the first user's name or password for it.
TEST_F(HelperWithRealPolkit, AnotherUserNeverReachesTheFirstUsersEntryOrCredentials) {
    const QString firstName = QStringLiteral("first-user-name");
    const QString firstSecret = QStringLiteral("first-secret-5d2");
    BusCaller* first = startCaller(U::kAllowed);
    ASSERT_NE(first, nullptr);
    BusAnswer answer = first->call("WriteEntry", {QStringLiteral("e1"), entry()});
    ASSERT_TRUE(answer.replied() && answer.code() == RasCode::kSuccess) << answer.describe();
    answer = first->call("WriteDialCredentials", {QStringLiteral("e1"), firstName, firstSecret});
    ASSERT_TRUE(answer.replied() && answer.code() == RasCode::kSuccess) << answer.describe();

    BusCaller* second = startCaller(U::kAlsoAllowed);
    ASSERT_NE(second, nullptr);
    const char* onEntry[] = {"ValidateEntryName", "CheckDialCredentials", "Dial", "DeleteEntry"};
    for (const char* method : onEntry) {
        answer = second->call(method, {QStringLiteral("e1")});
        EXPECT_EQ(errorOf(answer), kBusy)
            << method << " while the first is on: " << answer.describe();
    }
    EXPECT_TRUE(phonebook().contains("e1")) << "the first user's entry is still its own";

    first->stop();
    answer = second->callOnceFree("CheckDialCredentials", {QStringLiteral("e1")});
    ASSERT_TRUE(answer.replied()) << "the first user's leaving was never seen: "
                                  << answer.describe();
    EXPECT_EQ(answer.code(), RasCode::kCannotFindEntry);
    answer = second->call("Dial", {QStringLiteral("e1")});
    EXPECT_TRUE(answer.replied()) << answer.describe();
    EXPECT_EQ(answer.code(), RasCode::kCannotFindEntry);
    EXPECT_EQ(answer.arguments.value(1).toUInt(), 0u) << "a handle for a dial that did not start";
    answer = second->call("DeleteEntry", {QStringLiteral("e1")});
    EXPECT_TRUE(answer.replied()) << answer.describe();
    EXPECT_EQ(answer.code(), RasCode::kCannotFindEntry);
    answer = second->call("ValidateEntryName", {QStringLiteral("e1")});
    EXPECT_TRUE(answer.replied()) << answer.describe();
    EXPECT_NE(answer.code(), RasCode::kAlreadyExists) << "another user's entry shows through";
    EXPECT_FALSE(QFile::exists(reportPath())) << "pppd was started: " << fileText(reportPath());
    EXPECT_EQ(phonebookText().find(firstSecret.toStdString()), std::string::npos)
        << "the first user's password stayed";

    // The same name written anew is the second's own, and has no credentials until it gives
    // some: its dial carries nothing of the first's.
    answer = second->call("WriteEntry", {QStringLiteral("e1"), entry()});
    ASSERT_TRUE(answer.replied() && answer.code() == RasCode::kSuccess) << answer.describe();
    answer = second->call("CheckDialCredentials", {QStringLiteral("e1")});
    EXPECT_EQ(answer.code(), RasCode::kCannotFindEntry) << "the first user's credentials came back";
    answer = second->call("Dial", {QStringLiteral("e1")});
    ASSERT_TRUE(answer.replied() && answer.code() == RasCode::kSuccess) << answer.describe();
    const uint handle = answer.arguments.value(1).toUInt();
    ASSERT_TRUE(waitServing([this] { return QFile::exists(reportPath()); }))
        << "the stand-in pppd never started";
    const std::string report = fileText(reportPath());
    EXPECT_EQ(report.find(firstName.toStdString()), std::string::npos) << report;
    EXPECT_EQ(report.find(firstSecret.toStdString()), std::string::npos) << report;
    answer = second->call("HangUp", {handle, 3000});
    EXPECT_TRUE(answer.replied()) << answer.describe();
}

// 0.0.0.0, the broadcast and multicast addresses and the namespace's own network and broadcast
// addresses are no server and no relay: each request is refused before any route is looked at,
// and every route row of the namespace stays as it was.
TEST_F(HelperWithRealPolkit, RouteRequestsToNoSingleHostAreRefusedAndTouchNoRoute) {
    BusCaller* caller = startCaller(U::kAllowed);
    ASSERT_NE(caller, nullptr);
    const QString server = net->gatewayAddress;
    const QStringList noHosts = {QStringLiteral("0.0.0.0"),   QStringLiteral("255.255.255.255"),
                                 QStringLiteral("224.0.0.1"), QStringLiteral("239.255.255.250"),
                                 connectedNetwork(),          connectedBroadcast()};
    const std::string before = allRoutes();
    ASSERT_FALSE(before.empty());
    for (const QString& address : noHosts) {
        for (const bool asRelay : {false, true}) {
            // The local network's default routes would go first when this went through.
            const QVariantList arguments = {asRelay ? server : address,
                                            asRelay ? address : QString(), 0, true};
            const BusAnswer answer = caller->call("PrepareRoutes", arguments);
            EXPECT_EQ(errorOf(answer), kInvalidArgument)
                << address.toStdString() << (asRelay ? " as relay: " : " as server: ")
                << answer.describe();
            EXPECT_EQ(allRoutes(), before) << address.toStdString();
        }
    }
    const BusAnswer accepted = caller->call("PrepareRoutes", {server, QString(), 0, false});
    EXPECT_TRUE(accepted.replied()) << "a host server is refused too: " << accepted.describe();
    caller->call("ExitRoutes");
}

// What a caller that talks to the bus itself may send: names with paths, line breaks and
// options, values of the wrong type, credentials that would add pppd options, waits out of
// range, handles of dials no one made. Each is answered with an error or a code that refuses,
// the helper serves on, and nothing of the namespace or the helper's files changes.
TEST_F(HelperWithRealPolkit, HostileArgumentsToEveryMethodAreRefusedAndChangeNothing) {
    BusCaller* caller = startCaller(U::kAllowed);
    ASSERT_NE(caller, nullptr);
    BusAnswer answer = caller->call("WriteEntry", {QStringLiteral("base"), entry()});
    ASSERT_TRUE(answer.replied() && answer.code() == RasCode::kSuccess) << answer.describe();
    const std::string baseBefore = fileText(dir.filePath("phonebook/base"));
    const std::string hiveBefore = fileText(dir.filePath("machine.reg"));
    const std::string resolverBefore = fileText(dir.filePath("resolv.conf"));
    const std::string routesBefore = allRoutes();
    const std::string addressesBefore = addresses();

    enum class Expect {
        InvalidArgument,  // the helper's own refusal
        BusError,         // the call does not fit the method: the bus layer refuses it
        Code,             // a reply whose first value is the code given
        Nothing,          // a reply of zeros and empty texts only
    };
    struct Hostile {
        const char* what;
        const char* method;
        QVariantList arguments;
        Expect expect;
        uint code = 0;
    };
    const QString longText(100000, QLatin1Char('a'));
    const QString longName(65, QLatin1Char('e'));
    const QString server = net->gatewayAddress;
    std::vector<Hostile> cases;
    const QStringList badNames = {QStringLiteral("../base"),
                                  QStringLiteral("a/b"),
                                  QStringLiteral(".."),
                                  QStringLiteral("."),
                                  QStringLiteral("e\n1"),
                                  QStringLiteral("-x"),
                                  QString(),
                                  longName,
                                  longText};
    for (const QString& name : badNames) {
        cases.push_back({"bad entry name", "WriteEntry", {name, entry()}, Expect::InvalidArgument});
        cases.push_back({"bad entry name",
                         "WriteDialCredentials",
                         {name, QStringLiteral("u"), QStringLiteral("p")},
                         Expect::InvalidArgument});
        cases.push_back(
            {"bad entry name", "CheckDialCredentials", {name}, Expect::InvalidArgument});
        cases.push_back(
            {"bad entry name", "ValidateEntryName", {name}, Expect::Code, RasCode::kInvalidName});
        cases.push_back({"bad entry name", "Dial", {name}, Expect::InvalidArgument});
        cases.push_back({"bad entry name", "DeleteEntry", {name}, Expect::InvalidArgument});
    }
    const QVariantMap badOptions[] = {
        {},
        {{"serverAddress", 5}},
        {{"serverAddress", QStringList{server}}},
        {{"serverAddress", QVariantMap{{"serverAddress", server}}}},
        {{"serverAddress", server + "\nplugin /tmp/x.so"}},
        {{"serverAddress", longText}},
        {{"serverAddress", server}, {"pppdOptions", "plugin /tmp/x.so"}},
        {{"serverAddress", server}, {"allowPap", "yes"}},
        {{"serverAddress", server}, {"protocol", "ssh"}},
        {{"serverAddress", server}, {"protocol", 1}},
        {{"serverAddress", server}, {"deviceName", "ppp0\nplugin /tmp/x.so"}},
        {{"serverAddress", server}, {"encryption", 128}},
    };
    for (const QVariantMap& options : badOptions)
        cases.push_back({"bad entry options",
                         "WriteEntry",
                         {QStringLiteral("e2"), options},
                         Expect::InvalidArgument});
    const QString badCredentials[][2] = {
        {QStringLiteral("demo\nplugin x"), QStringLiteral("pw")},
        {QStringLiteral("demo"), QStringLiteral("pw\nplugin /tmp/x.so")},
        {QStringLiteral("demo"), QStringLiteral("pw\rx")},
        // The bus carries a text up to its first NUL: this password arrives empty.
        {QStringLiteral("demo"), QString(QChar(0)) + QStringLiteral("plugin x")},
        {QString(QChar(0)) + QStringLiteral("demo"), QStringLiteral("pw")},
        {QString(), QStringLiteral("pw")},
        {QString(257, QLatin1Char('u')), QStringLiteral("pw")},
        {QStringLiteral("demo"), longText},
    };
    for (const auto& credentials : badCredentials)
        cases.push_back({"bad credentials",
                         "WriteDialCredentials",
                         {QStringLiteral("base"), credentials[0], credentials[1]},
                         Expect::InvalidArgument});
    cases.push_back({"nobody's entry",
                     "CheckDialCredentials",
                     {QStringLiteral("ghost")},
                     Expect::Code,
                     RasCode::kCannotFindEntry});
    cases.push_back({"nobody's entry",
                     "Dial",
                     {QStringLiteral("ghost")},
                     Expect::Code,
                     RasCode::kCannotFindEntry});
    cases.push_back({"nobody's entry",
                     "DeleteEntry",
                     {QStringLiteral("ghost")},
                     Expect::Code,
                     RasCode::kCannotFindEntry});
    cases.push_back({"nobody's entry",
                     "WriteDialCredentials",
                     {QStringLiteral("ghost"), QStringLiteral("u"), QStringLiteral("p")},
                     Expect::Code,
                     RasCode::kCannotFindEntry});
    for (const int waitMs : {-1, INT_MIN, INT_MAX, 15001})
        cases.push_back(
            {"hang-up wait out of range", "HangUp", {1u, waitMs}, Expect::InvalidArgument});
    for (const uint handle : {0u, 4242u, UINT_MAX}) {
        cases.push_back(
            {"nobody's dial", "HangUp", {handle, 0}, Expect::Code, RasCode::kInvalidHandle});
        cases.push_back(
            {"nobody's dial", "Status", {handle}, Expect::Code, RasCode::kDisconnected});
        cases.push_back({"nobody's dial", "ByteCounts", {handle}, Expect::Nothing});
        cases.push_back({"nobody's dial", "ClientAddress", {handle}, Expect::Nothing});
    }
    const QStringList badDnsLists = {QStringLiteral("8.8.8.8\nnameserver 6.6.6.6"),
                                     QStringLiteral("8.8.8.8,evil.example"),
                                     QStringLiteral("0.0.0.0"),
                                     QStringLiteral("224.0.0.1"),
                                     QStringLiteral("255.255.255.255"),
                                     connectedNetwork(),
                                     QStringLiteral("1.1.1.1,,2.2.2.2"),
                                     QStringLiteral("1.1.1.1,2.2.2.2,3.3.3.3,4.4.4.4,5.5.5.5"),
                                     longText};
    for (const QString& servers : badDnsLists)
        cases.push_back(
            {"bad DNS servers", "ChooseDnsServers", {servers}, Expect::InvalidArgument});
    const QVariantList badRoutes[] = {
        {QStringLiteral("-net"), QString(), 0, false},
        {server + "\n", QString(), 0, false},
        {QString(), QString(), 0, false},
        {QString(300, QLatin1Char('h')), QString(), 0, false},
        {longText, QString(), 0, false},
        {server, QStringLiteral("-net"), 0, false},
        {server, QString(), -1, false},
        {server, QString(), INT_MIN, false},
    };
    for (const QVariantList& arguments : badRoutes)
        cases.push_back({"bad route request", "PrepareRoutes", arguments, Expect::InvalidArgument});
    // Calls that fit no method: a value too many, or of the wrong type.
    for (const MethodCall& call : everyMethod(entry(), server)) {
        cases.push_back({"one argument too many", call.method,
                         call.arguments + QVariantList{QStringLiteral("extra")}, Expect::BusError});
        if (!call.arguments.isEmpty())
            cases.push_back({"arguments of the wrong type", call.method,
                             QVariantList(call.arguments.size(), QVariant::fromValue(1.5)),
                             Expect::BusError});
    }
    cases.push_back(
        {"no such method", "RunCommand", {QStringLiteral("/bin/sh")}, Expect::BusError});

    for (const Hostile& hostile : cases) {
        answer = caller->call(hostile.method, hostile.arguments);
        const std::string what =
            std::string(hostile.what) + " to " + hostile.method + ": " + answer.describe();
        switch (hostile.expect) {
            case Expect::InvalidArgument:
                EXPECT_EQ(errorOf(answer), kInvalidArgument) << what;
                break;
            case Expect::BusError:
                EXPECT_TRUE(
                    answer.errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.")))
                    << what;
                break;
            case Expect::Code:
                EXPECT_TRUE(answer.replied()) << what;
                EXPECT_EQ(answer.code(), hostile.code) << what;
                break;
            case Expect::Nothing:
                EXPECT_TRUE(answer.replied()) << what;
                for (const QVariant& value : answer.arguments)
                    EXPECT_TRUE(value.toString().isEmpty() || value.toString() == "0") << what;
                break;
        }
    }

    answer = caller->call("ValidateEntryName", {QStringLiteral("fresh")});
    EXPECT_TRUE(answer.replied()) << "the helper no longer serves: " << answer.describe();
    EXPECT_EQ(answer.code(), RasCode::kSuccess);
    EXPECT_EQ(phonebook().join(',').toStdString(), "base");
    EXPECT_EQ(fileText(dir.filePath("phonebook/base")), baseBefore) << "the entry was rewritten";
    EXPECT_EQ(fileText(dir.filePath("machine.reg")), hiveBefore) << "the journal changed";
    EXPECT_EQ(fileText(dir.filePath("resolv.conf")), resolverBefore) << "the DNS servers changed";
    EXPECT_EQ(allRoutes(), routesBefore);
    EXPECT_EQ(addresses(), addressesBefore);
    EXPECT_FALSE(QFile::exists(reportPath())) << "pppd was started: " << fileText(reportPath());
}

// A user whose rule wants it to authenticate as itself, with an agent of its own that never
// answers (a prompt no one types into). Only a call that allows it may ask the user, and then
// only the caller's own check waits for the agent: another allowed user is served meanwhile,
// and the waiting caller is refused once polkit has not answered in time.
TEST_F(HelperWithRealPolkit, AnAgentThatNeverAnswersHoldsUpOnlyItsOwnCaller) {
    BusCaller* prompted = startCaller(U::kMustAuthenticate);
    ASSERT_NE(prompted, nullptr);
    QString error;
    ASSERT_TRUE(prompted->registerAgent(&error)) << error.toStdString();

    const BusAnswer unasked = prompted->call("Claim");
    EXPECT_EQ(errorOf(unasked), kNotAuthorized)
        << "a call that does not allow it cannot have the user asked: " << unasked.describe();
    EXPECT_FALSE(prompted->agentAsked(0)) << "the user was asked for a call that did not allow it";

    const int claim = prompted->send("Claim", {}, /*interactive=*/true);
    ASSERT_TRUE(prompted->agentAsked(kHelperWaitMs))
        << "polkit never asked the caller's agent: " << prompted->errors().toStdString();

    BusCaller* allowed = startCaller(U::kAllowed);
    ASSERT_NE(allowed, nullptr);
    BusAnswer served = allowed->call("WriteEntry", {QStringLiteral("e1"), entry()});
    EXPECT_TRUE(served.replied()) << "the allowed user waited for another's agent: "
                                  << served.describe();
    EXPECT_FALSE(prompted->answered(claim))
        << "the prompted caller was answered before its agent could: the check did not wait";
    served = allowed->call("ResetByteCounts");
    EXPECT_TRUE(served.replied()) << served.describe();

    const BusAnswer ended = prompted->answer(claim, 60000);
    EXPECT_EQ(ended.kind, BusAnswer::Kind::Error)
        << "the prompted caller was left without an answer: " << ended.describe();
    EXPECT_TRUE(errorOf(ended) == kNotAuthorized || errorOf(ended) == kBusy) << ended.describe();
    EXPECT_TRUE(prompted->agentCancelled(kHelperWaitMs))
        << "the prompt of a refused call stays open: a password typed now would count";
    served = allowed->call("ValidateEntryName", {QStringLiteral("e2")});
    EXPECT_TRUE(served.replied()) << "the allowed user lost the helper: " << served.describe();
}

// polkitd stopped (SIGSTOP) takes the caller's question and answers nothing: the caller is
// refused when the helper stops waiting, and polkitd's late answer, once it runs again, makes no
// one the owner, so the next user is served.
TEST_F(HelperWithRealPolkit, AStoppedPolkitRefusesItsCallerAndItsLateAnswerHoldsNothing) {
    BusCaller* first = startCaller(U::kAllowed);
    BusCaller* second = startCaller(U::kAlsoAllowed);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(polkit->pause());
    const int id = first->send("WriteEntry", {QStringLiteral("e1"), entry()});
    const BusAnswer refused = first->answer(id, 60000);
    ASSERT_TRUE(polkit->resume());
    EXPECT_EQ(errorOf(refused), kNotAuthorized)
        << "a caller polkit never answered: " << refused.describe();
    EXPECT_FALSE(phonebook().contains("e1"));

    ASSERT_TRUE(polkit->drained(witness)) << "polkitd does not answer once it runs again";
    const BusAnswer served = second->call("WriteEntry", {QStringLiteral("e2"), entry()});
    EXPECT_TRUE(served.replied()) << "polkit's late answer made the refused caller the owner: "
                                  << served.describe();
    EXPECT_TRUE(phonebook().contains("e2"));
    EXPECT_FALSE(phonebook().contains("e1"));
}

}  // namespace
}  // namespace vemo::test
