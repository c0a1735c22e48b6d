// The commands through the real program against the demo service on loopback, a keyring on a
// private session bus and the privileged helper on a private bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_process.h"
#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "support/helper_client.h"
#include "support/helper_fixture.h"
#include "support/helper_process.h"
#include "support/private_bus.h"
#include "support/session_keyring.h"
#include "support/stand_in_pppd.h"

namespace vemo {
namespace {

using test::CliRun;
using test::CliTest;

struct LoginCase {
    const char* user;
    QByteArray input;  // standard input: the password, as a script pipes it in
    int exitCode;
    const char* says;  // on standard output for a login, else on standard error
};

// The password comes from standard input, never from the arguments; each reply of the service
// ends with its own code and the window's text for it, and only a login the service accepted is
// remembered, with its password protected.
TEST_F(CliTest, LoginReadsThePasswordFromStandardInput) {
    startDemo();
    const LoginCase cases[] = {
        {"demo", "demo123\n", 0, "Logged in as demo: "},
        {"demo", "demo123", 0, "Logged in as demo: "},         // a last line without its end
        {"demo", "  demo123 \r\n", 0, "Logged in as demo: "},  // trimmed as the window trims
        {"demo", "wrong\n", 2, "The user name or password is incorrect"},
        {"useup", "useup123\n", 2, "free test time has run out"},
        {"demo", "", 2, "No password could be read"},
        {"demo", "\n", 2, "Password cannot be empty"},
        {"demo",
         "demo\x1b"
         "123\n",
         2, "No password could be read"},
        {"demo", QByteArray(2000, 'x') + "\n", 2, "No password could be read"},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.input.left(40).toStdString());
        QFile::remove(userHivePath());
        const CliRun result = run({"--language", "en", "login", c.user}, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? result.out : result.err).contains(QLatin1String(c.says)))
            << result.out.toStdString() << result.err.toStdString();
        const QByteArray hive = userHive();
        EXPECT_FALSE(hive.contains("demo123")) << "a password in clear in the user hive";
        if (c.exitCode == 0) {
            EXPECT_TRUE(hive.contains("\"savepassword\"=dword:00000001")) << hive.toStdString();
            EXPECT_TRUE(hive.contains("\"username\"=\"demo\"")) << hive.toStdString();
            EXPECT_TRUE(hive.contains("\"password\"=\"vemoaes1:")) << hive.toStdString();
        } else {
            EXPECT_FALSE(hive.contains("\"username\"")) << hive.toStdString();
        }
    }
}

// An expired account signs in as in the window, and is told so.
TEST_F(CliTest, AnExpiredAccountLogsInAndIsToldSo) {
    startDemo();
    const CliRun result = run({"--language", "en", "login", "expire"}, "expire123\n");
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("This account has expired")) << result.err.toStdString();
}

TEST_F(CliTest, AServiceThatDoesNotAnswerIsExitCodeThree) {
    useServiceAt(closedPort());
    const CliRun result = run({"--language", "en", "login", "demo"}, "demo123\n");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.err.contains("network quality is poor")) << result.err.toStdString();
}

// Later commands (and a login without a user) sign in with what the login remembered; without
// a remembered login they say how to get one.
TEST_F(CliTest, LaterCommandsUseTheRememberedLogin) {
    startDemo();
    const CliRun none = run({"--language", "en", "lines"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains("No saved login: log in first with 'vemoipclient-cli login'"))
        << none.err.toStdString();
    const CliRun noUser = run({"--language", "en", "login"});
    EXPECT_EQ(noUser.exitCode, 2);
    EXPECT_TRUE(noUser.err.contains("The user name cannot be empty")) << noUser.err.toStdString();

    logInDemo();
    if (HasFatalFailure()) return;
    const CliRun again = run({"--language", "en", "login"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith("Logged in as demo: ")) << again.out.toStdString();
    const CliRun lines = run({"--language", "en", "lines"});
    EXPECT_EQ(lines.exitCode, 0) << lines.err.toStdString();
    EXPECT_TRUE(lines.out.contains("Shanghai Telecom 1")) << lines.out.toStdString();
}

// The keyring keeps the password when one answers, as for the window: the hive holds only the
// keyring's reference, and the next command opens it.
TEST_F(CliTest, TheRememberedPasswordLivesInTheKeyring) {
    const test::SessionKeyring keyring;
    if (!keyring.failure().isEmpty()) GTEST_SKIP() << keyring.failure().toStdString();
    env.insert("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    startDemo();
    logInDemo();
    if (HasFatalFailure()) return;
    const QByteArray hive = userHive();
    EXPECT_TRUE(hive.contains("\"password\"=\"vemokeyring1:")) << hive.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("config/vemoipclient/secret.key")));
    const CliRun lines = run({"--language", "en", "lines", "--area", "Overseas"});
    EXPECT_EQ(lines.exitCode, 0) << lines.err.toStdString();
    EXPECT_TRUE(lines.out.startsWith("Overseas\n")) << lines.out.toStdString();
}

// The list as the window downloads it, area by area in the list's order, each line with its
// address and protocols.
TEST_F(CliTest, LinesListsEveryAreaWithItsLines) {
    startDemo();
    logInDemo();
    if (HasFatalFailure()) return;
    const CliRun result = run({"--language", "en", "lines"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(
        result.out.startsWith("East China Telecom\n"
                              "  Shanghai Telecom 1\t127.0.0.2\tPPTP L2TP\n"
                              "  Shanghai Telecom 2\t127.0.0.3\tPPTP L2TP\n"
                              "  Hangzhou Telecom\t127.0.0.4\tPPTP\n"
                              "North China Unicom\n"))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("\nOverseas\n  Los Angeles\t127.0.0.8\tPPTP L2TP\n"))
        << result.out.toStdString();

    const CliRun traditional = run({"--language", "zh-TW", "lines", "--area", "華東電信"});
    EXPECT_EQ(traditional.exitCode, 0) << traditional.err.toStdString();
    EXPECT_TRUE(traditional.out.startsWith(QStringLiteral("華東電信\n  上海電信1\t127.0.0.2\t")))
        << traditional.out.toStdString();
}

TEST_F(CliTest, LinesJsonHasTheDocumentedShape) {
    startDemo();
    logInDemo();
    if (HasFatalFailure()) return;
    const CliRun result = run({"--language", "en", "lines", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
    const QJsonArray areas = document.object().value("areas").toArray();
    QStringList names;
    for (const QJsonValue& area : areas) names << area.toObject().value("name").toString();
    EXPECT_EQ(names, (QStringList{"East China Telecom", "North China Unicom", "Overseas"}));
    for (const QJsonValue& area : areas)
        for (const QJsonValue& line : area.toObject().value("lines").toArray()) {
            const QJsonObject object = line.toObject();
            EXPECT_TRUE(object.value("name").isString());
            EXPECT_TRUE(object.value("address").isString());
            EXPECT_EQ(object.value("protocols").toArray().first().toString(), "PPTP");
        }
    const QJsonArray east = areas.first().toObject().value("lines").toArray();
    ASSERT_EQ(east.size(), 3);
    EXPECT_EQ(east.at(2).toObject(), (QJsonObject{{"name", "Hangzhou Telecom"},
                                                  {"address", "127.0.0.4"},
                                                  {"protocols", QJsonArray{"PPTP"}}}));
    EXPECT_EQ(east.at(0).toObject().value("protocols").toArray(), (QJsonArray{"PPTP", "L2TP"}));

    const CliRun one = run({"--language", "en", "lines", "--json", "--area", "Overseas"});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    const QJsonArray only =
        QJsonDocument::fromJson(one.out.toUtf8()).object().value("areas").toArray();
    ASSERT_EQ(only.size(), 1);
    EXPECT_EQ(only.first().toObject().value("name").toString(), "Overseas");
}

TEST_F(CliTest, AnUnknownAreaIsExitCodeFive) {
    startDemo();
    logInDemo();
    if (HasFatalFailure()) return;
    for (const char* command : {"lines", "test"}) {
        SCOPED_TRACE(command);
        const CliRun result = run({"--language", "en", command, "--area", "Atlantis"});
        EXPECT_EQ(result.exitCode, 5);
        EXPECT_TRUE(result.err.contains("No area named 'Atlantis' in the line list"))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
}

// The server's texts reach a terminal: an escape sequence in them is shown, not obeyed; a list
// with no area is the window's "unable to update".
TEST_F(CliTest, LinesTakesTheServersTextsAsText) {
    startDemo();
    logInDemo();
    if (HasFatalFailure()) return;
    const QString script = QStringLiteral("/sysadmin/useradmin/vpnlistvemoip81_en.php");
    // An escape sequence, a bell and a right-to-left override (U+202E) in an area's name.
    ASSERT_TRUE(demo.fixed(script, "[Ev\x1b]0;owned\x07il\xe2\x80\xaetxt.exe]\n"));
    const CliRun escaped = run({"--language", "en", "lines"});
    EXPECT_EQ(escaped.exitCode, 0) << escaped.err.toStdString();
    EXPECT_FALSE(escaped.out.contains(QChar(0x1b))) << escaped.out.toStdString();
    EXPECT_FALSE(escaped.out.contains(QChar(0x202e))) << escaped.out.toStdString();
    EXPECT_TRUE(escaped.out.contains(QStringLiteral("Ev\uFFFD]0;owned\uFFFDil\uFFFDtxt.exe\n")))
        << escaped.out.toStdString();

    ASSERT_TRUE(demo.fixed(script, "<html>maintenance</html>"));
    const CliRun empty = run({"--language", "en", "lines"});
    EXPECT_EQ(empty.exitCode, 3);
    EXPECT_TRUE(empty.err.contains("Unable to update the server list")) << empty.err.toStdString();
}

// With no helper anywhere the answer is "not connected", in text and in JSON.
TEST_F(CliTest, StatusWithoutAHelperIsNotConnected) {
    const test::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    useServiceAt(closedPort());
    for (const QString& where : {QString(), bus.address()}) {
        SCOPED_TRACE(where.isEmpty() ? "no system bus" : "a bus without the helper");
        QStringList args{"--language", "en"};
        if (!where.isEmpty()) args << "--helper-bus" << where;
        const CliRun text = run(args + QStringList{"status"});
        EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
        EXPECT_EQ(text.out, "Not connected\n");
        const CliRun json = run(args + QStringList{"status", "--json"});
        EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object(),
                  (QJsonObject{{"connected", false},
                               {"line", ""},
                               {"interface", ""},
                               {"upSince", QJsonValue::Null}}))
            << json.out.toStdString();
    }
}

// A running helper is asked its read-only state: no tunnel says not connected; a caller the
// system's policy refuses is told so with its own code.
TEST_F(CliTest, StatusAsksTheHelper) {
    if (geteuid() != 0) GTEST_SKIP() << "the helper runs as root";
    test::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    test::PolkitStandIn authority(bus.address());
    ASSERT_TRUE(authority.ok());
    {
        QFile resolvConf(dir.filePath("resolv.conf"));
        ASSERT_TRUE(resolvConf.open(QIODevice::WriteOnly));
        resolvConf.write("nameserver 10.53.0.1\n");
    }
    QDBusConnection witness = bus.connect(QStringLiteral("witness"));
    test::HelperProcess helper(bus.address(), dir.path());
    ASSERT_TRUE(helper.start(witness)) << helper.output().toStdString();
    useServiceAt(closedPort());
    const QStringList args{"--language", "en", "--helper-bus", bus.address(), "status"};

    const CliRun answered = run(args);
    EXPECT_EQ(answered.exitCode, 0) << answered.err.toStdString();
    EXPECT_EQ(answered.out, "Not connected\n");

    authority.answer(false);
    const CliRun refused = run(args);
    EXPECT_EQ(refused.exitCode, 4) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains("The privileged helper refused to tell the state"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    // A demo run dials in memory: no helper is asked about it.
    const CliRun demoRun = run(QStringList{"--demo"} + args);
    EXPECT_EQ(demoRun.exitCode, 0) << demoRun.err.toStdString();
    EXPECT_EQ(demoRun.out, "Not connected\n");
    helper.stop();
    test::leaveBus(witness);
}

// A window's dial through the helper, in a network namespace of the test's own, with the
// stand-in pppd bringing its link up.
class CliWithDialingHelper : public test::HelperNamespaceTest {
  protected:
    void SetUp() override {
        HelperNamespaceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scenario.emplace(dir.path(), QStringList{"outcome=up"});
        ASSERT_TRUE(cliDir.isValid());
        env = test::cliEnvironment(cliDir);
        window = std::make_unique<platform::HelperClient>(bus.address());
        dialer = std::make_unique<platform::HelperDialer>(*window);
    }

    void TearDown() override {
        dialer.reset();
        window.reset();
        HelperNamespaceTest::TearDown();
    }

    QTemporaryDir cliDir;
    QProcessEnvironment env;
    std::unique_ptr<platform::HelperClient> window;
    std::unique_ptr<platform::HelperDialer> dialer;
};

// While another client's tunnel is up the helper's state names its line, interface and start,
// and the command line reads it without taking the helper.
TEST_F(CliWithDialingHelper, StatusReportsTheTunnelOfTheWindow) {
    ASSERT_EQ(window->answer(window->owned().PrepareRoutes(net->gatewayAddress, "", 0, false))
                  .reply()
                  .type(),
              QDBusMessage::ReplyMessage)
        << window->lastError().toStdString();
    platform::EntryProperties entry = platform::defaultEntryProperties();
    entry.serverAddress = net->gatewayAddress;
    ASSERT_EQ(dialer->writeEntry("vemo1", entry), platform::RasCode::kSuccess);
    ASSERT_EQ(dialer->writeDialCredentials("vemo1", {"demo", "demo123"}),
              platform::RasCode::kSuccess);
    quint32 handle = 0;
    ASSERT_EQ(dialer->dial("vemo1", &handle), platform::RasCode::kSuccess);
    const platform::ConnectionStatus up = test::waitForDialState(
        *dialer, handle,
        [](quint32 state) {
            return state == platform::RasCode::kConnected ||
                   state >= platform::RasCode::kFirstError;
        },
        test::kHelperWaitMs);
    ASSERT_EQ(up.state, platform::RasCode::kConnected) << "the stand-in's link never came up";

    const QStringList args{"--language", "en", "--helper-bus", bus.address(), "status"};
    const CliRun text = test::runCli(env, args);
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith("Connected: line " + net->gatewayAddress + ", interface " +
                                    up.interfaceName + ", up since "))
        << text.out.toStdString();
    const CliRun json = test::runCli(env, args + QStringList{"--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject state = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(state.value("connected"), QJsonValue(true)) << json.out.toStdString();
    EXPECT_EQ(state.value("line").toString(), net->gatewayAddress);
    EXPECT_EQ(state.value("interface").toString(), up.interfaceName);
    EXPECT_TRUE(QDateTime::fromString(state.value("upSince").toString(), Qt::ISODate).isValid())
        << json.out.toStdString();
    EXPECT_EQ(dialer->hangUp(handle, 3000), platform::RasCode::kSuccess);
}

}  // namespace
}  // namespace vemo
