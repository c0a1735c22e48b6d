// connect through the real program: the engine without a window in the foreground, against the
// demo service on loopback, with --demo (nothing on the host changes) or through the privileged
// helper in a network namespace of the test's own with the stand-in pppd bringing the link up.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "cli_process.h"
#include "core/dns_choice.h"
#include "core/stored_names.h"
#include "lines/stored_names.h"
#include "platform/instance/single_instance.h"
#include "platform/registry/hive_registry.h"
#include "settings/preference_values.h"
#include "settings/stored_preferences.h"
#include "support/helper_client.h"
#include "support/helper_fixture.h"
#include "support/netns_fixture.h"

namespace vemo {
namespace {

using test::CliRun;
using test::CliTest;

constexpr int kWaitMs = 60000;

// A connect running in the foreground: its output read as it comes, every wait bounded, and the
// process killed when the test is done with it.
class RunningConnect {
  public:
    RunningConnect(const QProcessEnvironment& env, const QStringList& args) {
        process_.setProcessEnvironment(env);
        process_.start(test::cliBinary(), args);
        started_ = process_.waitForStarted(kWaitMs);
        process_.closeWriteChannel();
    }
    ~RunningConnect() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }

    bool started() const { return started_; }
    // Reads until standard output holds text; false (the program ended or the wait ran out).
    bool saw(const QString& text) {
        QDeadlineTimer deadline(kWaitMs);
        while (!out_.contains(text) && !deadline.hasExpired()) {
            if (process_.state() == QProcess::NotRunning) {
                drain();
                break;
            }
            process_.waitForReadyRead(100);
            drain();
        }
        return out_.contains(text);
    }
    // The signal, then the exit code; -1 when it did not end in time (it is killed then).
    int endWith(int signalNumber) {
        ::kill(static_cast<pid_t>(process_.processId()), signalNumber);
        return waitForExit();
    }
    int waitForExit() {
        if (!process_.waitForFinished(kWaitMs)) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
            drain();
            return -1;
        }
        drain();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QString output() const { return out_ + QStringLiteral("\n--- stderr:\n") + err_; }

  private:
    void drain() {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        err_ += QString::fromUtf8(process_.readAllStandardError());
    }

    QProcess process_;
    bool started_ = false;
    QString out_;
    QString err_;
};

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString hostRoutes() {
    return test::runProgram(QStringLiteral("ip"), {"-4", "route", "show", "table", "all"});
}

class CliConnect : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        startDemo();
        logInDemo();
        QFile resolvConf(dir.filePath("resolv.conf"));
        ASSERT_TRUE(resolvConf.open(QIODevice::WriteOnly));
        resolvConf.write("nameserver 10.53.0.1\n");
        resolvConf.close();
        env.insert("VEMO_RESOLVER", "resolvconf:" + dir.filePath("resolv.conf"));
        // The client's per-user lock, in a folder of the test's own.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("run")));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    }

    // The window's last choice, as its exit saves it: the combos' indexes.
    void saveWindowChoice(const QString& area, const QString& line) {
        platform::HiveRegistry registry(dir.filePath("user.reg"), dir.filePath("machine.reg"));
        ASSERT_TRUE(registry.openKey(stored::machineRoot, stored::machineKey, true));
        ASSERT_TRUE(registry.writeValue(stored::machineRoot, stored::machineKey, stored::lastArea,
                                        platform::RegValue::string(area)));
        ASSERT_TRUE(registry.writeValue(stored::machineRoot, stored::machineKey, stored::lastLine,
                                        platform::RegValue::string(line)));
    }
};

struct ChoiceCase {
    QStringList args;       // after "connect"
    const char* savedArea;  // the window's saved indexes; nullptr: none saved
    const char* savedLine;
    const char* dialed;  // the line text the connect prints
};

// Each way of naming the line dials the line it names, simulated, and a signal ends the run
// with 0 after the exit path; the host's routes and the resolver file stay as they were.
TEST_F(CliConnect, DemoConnectDialsTheLineChosenAndChangesNothing) {
    const ChoiceCase cases[] = {
        {{"Shanghai Telecom 2"}, nullptr, nullptr, "Line:Shanghai Telecom 2"},
        {{"Los Angeles", "--area", "Overseas"}, nullptr, nullptr, "Line:Los Angeles"},
        {{}, "0", "2", "Line:Hangzhou Telecom"},
        {{}, nullptr, nullptr, "Line:Shanghai Telecom 1"},  // as the window's first start
        {{"--area", "East China Telecom"}, "0", "1", "Line:Shanghai Telecom 2"},
        {{"--protocol", "pptp", "Hangzhou Telecom"}, nullptr, nullptr, "Line:Hangzhou Telecom"},
    };
    const QByteArray resolverBefore = fileText(dir.filePath("resolv.conf"));
    const QString routesBefore = hostRoutes();
    int signalNumber = SIGTERM;
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QFile::remove(dir.filePath("machine.reg"));
        if (c.savedArea) saveWindowChoice(c.savedArea, c.savedLine);
        RunningConnect connect(env, QStringList{"--language", "en", "--demo", "connect"} + c.args);
        ASSERT_TRUE(connect.started());
        EXPECT_TRUE(connect.saw(c.dialed)) << connect.output().toStdString();
        EXPECT_TRUE(connect.saw("Connected (simulated dial)")) << connect.output().toStdString();
        EXPECT_EQ(hostRoutes(), routesBefore) << "a simulated dial changed the host's routes";
        EXPECT_EQ(connect.endWith(signalNumber), 0) << connect.output().toStdString();
        signalNumber = signalNumber == SIGTERM ? SIGINT : SIGTERM;
        EXPECT_EQ(fileText(dir.filePath("resolv.conf")), resolverBefore);
    }
    EXPECT_EQ(hostRoutes(), routesBefore);
}

// The demo lines answer on loopback: one latency pass picks one of the area's lines.
TEST_F(CliConnect, FastestDialsALineOfTheArea) {
    RunningConnect connect(
        env, {"--language", "en", "--demo", "connect", "--fastest", "--area", "Overseas"});
    ASSERT_TRUE(connect.started());
    if (!connect.saw("Line:")) {
        const int code = connect.waitForExit();
        if (code == 9) GTEST_SKIP() << "no ICMP socket here: " << connect.output().toStdString();
        FAIL() << "exit " << code << ": " << connect.output().toStdString();
    }
    EXPECT_TRUE(connect.saw("Connected (simulated dial)")) << connect.output().toStdString();
    EXPECT_EQ(connect.endWith(SIGTERM), 0) << connect.output().toStdString();
}

struct RefusalCase {
    QStringList args;
    int exitCode;
    const char* says;
};

// What cannot be dialed ends at once with its code and says why.
TEST_F(CliConnect, ALineOrAreaNotInTheListIsRefused) {
    saveWindowChoice("7", "0");
    const RefusalCase cases[] = {
        {{"No Such Line"}, 5, "No line named 'No Such Line' in the area 'East China Telecom'"},
        {{"Los Angeles"}, 5, "No line named 'Los Angeles' in the area 'East China Telecom'"},
        {{"Shanghai Telecom 1", "--area", "Mars"}, 5, "No area named 'Mars'"},
        {{}, 5, "The window has chosen no line yet"},  // a saved area the list no longer has
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun result = run(QStringList{"--language", "en", "--demo", "connect"} + c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String(c.says))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
    QFile::remove(userHivePath());
    const CliRun noLogin = run({"--language", "en", "--demo", "connect", "Shanghai Telecom 1"});
    EXPECT_EQ(noLogin.exitCode, 2) << noLogin.err.toStdString();
}

// A dial the helper cannot bring up ends with the dial's code; no helper at all is the helper's.
TEST_F(CliConnect, NoHelperIsTheHelpersCode) {
    const CliRun result =
        run({"--language", "en", "--helper-bus", "unix:path=" + dir.filePath("no-helper-bus"),
             "connect", "Shanghai Telecom 1"});
    EXPECT_EQ(result.exitCode, 4) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("privileged helper")) << result.err.toStdString();
}

// The demo service's line list with the first two lines at addresses of the test's own: the
// gateway namespace holds them, beyond the client's gateway, so their host routes show.
QString lineDataWithAddresses(const QString& folder, const QString& first, const QString& second) {
    QByteArray text = fileText(test::DemoService::demoDataPath());
    text.replace("address = 127.0.0.2\n", "address = " + first.toLatin1() + "\n");
    text.replace("address = 127.0.0.3\n", "address = " + second.toLatin1() + "\n");
    QFile data(folder + "/demo-data.ini");
    if (!data.open(QIODevice::WriteOnly) || data.write(text) != text.size()) return {};
    return data.fileName();
}

// One window or connect of a user at a time, as the window's own lock has it: a second demo
// connect is refused with 8 while the first runs, and the first goes on.
TEST_F(CliConnect, ASecondConnectWhileOneRunsIsRefused) {
    RunningConnect first(env, {"--language", "en", "--demo", "connect", "Shanghai Telecom 1"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.saw("Connected (simulated dial)")) << first.output().toStdString();
    const CliRun second = run({"--language", "en", "--demo", "connect", "Shanghai Telecom 2"});
    EXPECT_EQ(second.exitCode, 8) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("Another window or connect owns this machine's network"))
        << second.err.toStdString();
    EXPECT_FALSE(second.out.contains("Connecting")) << second.out.toStdString();
    EXPECT_EQ(first.endWith(SIGTERM), 0) << first.output().toStdString();
}

// As root without a helper bus the connect changes the host itself, as the window does: while
// another client holds the machine hive's lock it is refused with 8 before anything changes.
TEST_F(CliConnect, AsRootAnotherClientHoldingTheMachineHiveRefusesTheConnect) {
    if (geteuid() != 0) GTEST_SKIP() << "only root changes the routes without the helper";
    platform::SingleInstance window(dir.filePath("run"), dir.filePath("machine.reg"));
    ASSERT_TRUE(window.claim()) << window.lockError().toStdString();
    const QString routesBefore = hostRoutes();
    const CliRun result = run({"--language", "en", "connect", "Shanghai Telecom 1"});
    EXPECT_EQ(result.exitCode, 8) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("Another window or connect owns this machine's network"))
        << result.err.toStdString();
    EXPECT_EQ(hostRoutes(), routesBefore);
}

// connect through the helper in a client namespace, with the stand-in pppd's link coming up.
class CliConnectThroughHelper : public test::HelperNamespaceTest {
  protected:
    void SetUp() override {
        HelperNamespaceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scenario.emplace(dir.path(), QStringList{"outcome=up", "interface=tunc0",
                                                 "address=10.64.0.2", "peer=10.64.0.1"});
        ASSERT_TRUE(cliDir.isValid());
        env = test::cliEnvironment(cliDir);
        ASSERT_TRUE(QDir().mkpath(cliDir.filePath("run")));
        env.insert("XDG_RUNTIME_DIR", cliDir.filePath("run"));
        firstServer = QStringLiteral("10.%1.1.1").arg(net->subnet);
        secondServer = QStringLiteral("10.%1.1.2").arg(net->subnet);
        for (const QString& server : {firstServer, secondServer}) {
            bool added = false;
            net->gateway.ip({"addr", "add", server + "/32", "dev", "lo"}, &added);
            ASSERT_TRUE(added) << "no address " << server.toStdString() << " at the gateway";
        }
        const QString data = lineDataWithAddresses(cliDir.path(), firstServer, secondServer);
        ASSERT_FALSE(data.isEmpty());
        QString error;
        ASSERT_TRUE(demo.start({"--data", data}, &error)) << error.toStdString();
        QFile source(test::DemoService::serviceConfigPath());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        text.replace("127.0.0.1:18080", demo.hostPort().toLatin1());
        QFile config(cliDir.filePath("service.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(text);
        config.close();
        env.insert("VEMO_SERVICE_CONFIG", config.fileName());
        const CliRun login = test::runCli(env, {"login", "demo"}, "demo123\n");
        ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
        // The cut-off of the window's settings: the connect reads it from the user hive and
        // keeps a host route to the line's server while the default route is gone.
        {
            platform::HiveRegistry registry(cliDir.filePath("user.reg"),
                                            cliDir.filePath("machine.reg"));
            PreferenceValues values;
            values.cutOffLocalNetwork = true;
            StoredPreferences(&registry, nullptr, nullptr).store(values);
        }
        routesBefore = net->routes();
        resolverBefore = fileText(dir.filePath("resolv.conf"));
    }

    QStringList connectArgs(const QString& lineName) const {
        // PPTP, as the stand-in dials it; L2TP needs an xl2tpd of the test's own.
        return {"--language", "en",     "--helper-bus", bus.address(),
                "connect",    lineName, "--protocol",   "pptp"};
    }
    bool tunnelUp() const { return net->routes().join('\n').contains("tunc0"); }
    // The host route to server through the client's own gateway, as the connect keeps it.
    bool hostRouteTo(const QString& server) const {
        for (const QString& route : net->routes())
            if (route.startsWith(server + " via " + net->gatewayAddress)) return true;
        return false;
    }

    QTemporaryDir cliDir;
    QProcessEnvironment env;
    test::DemoService demo;
    QString firstServer;
    QString secondServer;
    QStringList routesBefore;
    QByteArray resolverBefore;
};

// Up through the helper: the tunnel and the line's routes in the namespace, status says so, a
// second connect is refused with 8 while the first runs, and SIGTERM gives everything back.
TEST_F(CliConnectThroughHelper, ConnectsHoldsTheHelperAndGivesEverythingBackOnSigterm) {
    RunningConnect connect(env, connectArgs("Shanghai Telecom 1"));
    ASSERT_TRUE(connect.started());
    ASSERT_TRUE(connect.saw("Connected"))
        << connect.output().toStdString() << "\nhelper: " << helper->output().toStdString();
    EXPECT_TRUE(test::waitServing([this] { return tunnelUp(); }))
        << net->routes().join('\n').toStdString();
    EXPECT_TRUE(hostRouteTo(firstServer)) << net->routes().join('\n').toStdString();

    const CliRun status =
        test::runCli(env, {"--language", "en", "--helper-bus", bus.address(), "status"});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_TRUE(status.out.startsWith("Connected: line ")) << status.out.toStdString();

    // A second connect of the same user finds the client's lock taken; one of another session
    // (its own runtime folder and hives) gets as far as the helper, which has its owner.
    const CliRun sameUser = test::runCli(env, connectArgs("Shanghai Telecom 2"));
    EXPECT_EQ(sameUser.exitCode, 8) << sameUser.err.toStdString();
    QProcessEnvironment otherSession = env;
    ASSERT_TRUE(QDir().mkpath(cliDir.filePath("other-run")));
    otherSession.insert("XDG_RUNTIME_DIR", cliDir.filePath("other-run"));
    otherSession.insert("VEMO_MACHINE_HIVE", cliDir.filePath("other-machine.reg"));
    const CliRun second = test::runCli(otherSession, connectArgs("Shanghai Telecom 2"));
    EXPECT_EQ(second.exitCode, 8) << second.out.toStdString() << second.err.toStdString();
    EXPECT_TRUE(
        second.err.contains("Another window or connect owns the connection (another "
                            "client is using the helper)"))
        << second.err.toStdString();
    EXPECT_TRUE(tunnelUp()) << "the refused connects left the running one alone";

    EXPECT_EQ(connect.endWith(SIGTERM), 0) << connect.output().toStdString();
    EXPECT_TRUE(test::waitServing([this] { return net->routes() == routesBefore; }))
        << net->routes().join('\n').toStdString();
    EXPECT_EQ(fileText(dir.filePath("resolv.conf")), resolverBefore);
    const CliRun after =
        test::runCli(env, {"--language", "en", "--helper-bus", bus.address(), "status"});
    EXPECT_EQ(after.out, "Not connected\n") << after.err.toStdString();
}

// The running connect on the session bus, driven by the command line's own status, next and
// disconnect: status tells its line and tunnel, next dials the next line of the area (the old
// line's host route goes, the new one's comes), a second connect finds the name taken and is
// refused with 8, and disconnect ends the run with 0 and everything back.
TEST_F(CliConnectThroughHelper, NextAndDisconnectReachTheConnectOnTheSessionBus) {
    test::PrivateBus session;
    ASSERT_TRUE(session.ok()) << session.error().toStdString();
    env.insert("DBUS_SESSION_BUS_ADDRESS", session.address());
    RunningConnect connect(env, connectArgs("Shanghai Telecom 1"));
    ASSERT_TRUE(connect.started());
    ASSERT_TRUE(connect.saw("Connected")) << connect.output().toStdString();
    ASSERT_TRUE(test::waitServing([this] { return hostRouteTo(firstServer); }))
        << net->routes().join('\n').toStdString();

    const QStringList ask{"--language", "en", "--helper-bus", bus.address()};
    const auto statusJson = [&] {
        const CliRun status = test::runCli(env, ask + QStringList{"status", "--json"});
        EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
        return QJsonDocument::fromJson(status.out.toUtf8()).object();
    };
    QJsonObject state = statusJson();
    EXPECT_EQ(state.value("connected"), QJsonValue(true))
        << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(state.value("line").toString(), "Shanghai Telecom 1");
    EXPECT_EQ(state.value("interface").toString(), "tunc0");
    EXPECT_TRUE(QDateTime::fromString(state.value("upSince").toString(), Qt::ISODate).isValid());

    const CliRun second = test::runCli(env, connectArgs("Shanghai Telecom 2"));
    EXPECT_EQ(second.exitCode, 8) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("Another window or connect owns the connection"))
        << second.err.toStdString();

    const CliRun next = test::runCli(env, ask + QStringList{"next"});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(connect.saw("Line:Shanghai Telecom 2")) << connect.output().toStdString();
    EXPECT_TRUE(test::waitServing([this] {
        return hostRouteTo(secondServer) && !hostRouteTo(firstServer) && tunnelUp();
    })) << net->routes().join('\n').toStdString();
    state = statusJson();
    EXPECT_EQ(state.value("line").toString(), "Shanghai Telecom 2");

    const CliRun disconnect = test::runCli(env, ask + QStringList{"disconnect"});
    ASSERT_EQ(disconnect.exitCode, 0) << disconnect.err.toStdString();
    EXPECT_EQ(connect.waitForExit(), 0) << connect.output().toStdString();
    EXPECT_TRUE(test::waitServing([this] { return net->routes() == routesBefore; }))
        << net->routes().join('\n').toStdString();
    EXPECT_EQ(fileText(dir.filePath("resolv.conf")), resolverBefore);
    const CliRun none = test::runCli(env, ask + QStringList{"next"});
    EXPECT_EQ(none.exitCode, 7) << none.err.toStdString();
}

// A window that leaves the host to the helper keeps its last line in the user's own machine
// hive; a connect through the helper without a line reads it there.
TEST_F(CliConnectThroughHelper, WithoutALineTheWindowsLastChoiceThroughTheHelperIsDialed) {
    env.remove("VEMO_MACHINE_HIVE");
    {
        platform::HiveRegistry registry(cliDir.filePath("user.reg"),
                                        cliDir.filePath("config/vemoipclient/machine.reg"));
        ASSERT_TRUE(registry.openKey(stored::machineRoot, stored::machineKey, true));
        ASSERT_TRUE(registry.writeValue(stored::machineRoot, stored::machineKey, stored::lastArea,
                                        platform::RegValue::string("0")));
        ASSERT_TRUE(registry.writeValue(stored::machineRoot, stored::machineKey, stored::lastLine,
                                        platform::RegValue::string("1")));
    }
    RunningConnect connect(
        env, {"--language", "en", "--helper-bus", bus.address(), "connect", "--protocol", "pptp"});
    ASSERT_TRUE(connect.started());
    EXPECT_TRUE(connect.saw("Line:Shanghai Telecom 2")) << connect.output().toStdString();
    EXPECT_TRUE(connect.saw("Connected\n")) << connect.output().toStdString();
    EXPECT_TRUE(test::waitServing([this] { return hostRouteTo(secondServer); }))
        << net->routes().join('\n').toStdString();
    EXPECT_EQ(connect.endWith(SIGINT), 0) << connect.output().toStdString();
}

// The DNS servers chosen in the window's settings serve the tunnel while it is up, as in the
// window; the interrupt's exit path gives the resolver its own servers back.
TEST_F(CliConnectThroughHelper, TheStoredDnsChoiceServesTheTunnelUntilTheExit) {
    {
        platform::HiveRegistry registry(cliDir.filePath("user.reg"),
                                        cliDir.filePath("machine.reg"));
        ASSERT_TRUE(registry.openKey(stored::userRoot, stored::userKey, true));
        ASSERT_TRUE(registry.writeValue(stored::userRoot, stored::userKey, stored::dnsChoiceIndex,
                                        platform::RegValue::string("2")));
        ASSERT_TRUE(registry.writeValue(stored::userRoot, stored::userKey, stored::dnsChoiceValue,
                                        platform::RegValue::string("10.53.0.9")));
    }
    RunningConnect connect(env, connectArgs("Shanghai Telecom 1"));
    ASSERT_TRUE(connect.started());
    ASSERT_TRUE(connect.saw("Connected\n")) << connect.output().toStdString();
    EXPECT_TRUE(test::waitServing([this] {
        return fileText(dir.filePath("resolv.conf")).contains("nameserver 10.53.0.9");
    })) << fileText(dir.filePath("resolv.conf")).toStdString();
    EXPECT_EQ(connect.endWith(SIGTERM), 0) << connect.output().toStdString();
    EXPECT_TRUE(test::waitServing([this] {
        return fileText(dir.filePath("resolv.conf")) == resolverBefore;
    })) << fileText(dir.filePath("resolv.conf")).toStdString();
}

// A link that drops is redialed when the stored preferences ask for it, as in the window, and
// the connect stays; without the redial the connect ends with the dial's code, routes back.
TEST_F(CliConnectThroughHelper, ADroppedLinkIsRedialedOnlyWhenTheSettingsSaySo) {
    for (const bool redial : {false, true}) {
        SCOPED_TRACE(redial ? "redial on" : "redial off");
        {
            platform::HiveRegistry registry(cliDir.filePath("user.reg"),
                                            cliDir.filePath("machine.reg"));
            PreferenceValues values;
            values.cutOffLocalNetwork = true;
            values.redialOn = redial;
            StoredPreferences(&registry, nullptr, nullptr).store(values);
        }
        scenario.emplace(dir.path(),
                         QStringList{"outcome=up", "interface=tunc0", "address=10.64.0.2",
                                     "peer=10.64.0.1", "drop_after_ms=1500"});
        RunningConnect connect(env, connectArgs("Shanghai Telecom 1"));
        ASSERT_TRUE(connect.started());
        ASSERT_TRUE(connect.saw("Connected\n")) << connect.output().toStdString();
        if (redial) {
            EXPECT_TRUE(connect.saw("Connected\nDisconnected\nConnecting...\nConnected\n"))
                << connect.output().toStdString();
            EXPECT_EQ(connect.endWith(SIGTERM), 0) << connect.output().toStdString();
        } else {
            EXPECT_EQ(connect.waitForExit(), 6) << connect.output().toStdString();
        }
        EXPECT_TRUE(test::waitServing([this] { return net->routes() == routesBefore; }))
            << net->routes().join('\n').toStdString();
    }
}

// A link that the helper cannot bring up ends the connect with the dial's code, nothing left.
TEST_F(CliConnectThroughHelper, ADialThatFailsEndsWithTheDialsCode) {
    scenario.emplace(dir.path(), QStringList{"outcome=exit"});
    RunningConnect connect(env, connectArgs("Shanghai Telecom 1"));
    ASSERT_TRUE(connect.started());
    EXPECT_EQ(connect.waitForExit(), 6) << connect.output().toStdString();
    EXPECT_TRUE(test::waitServing([this] { return net->routes() == routesBefore; }))
        << net->routes().join('\n').toStdString();
}

}  // namespace
}  // namespace vemo
