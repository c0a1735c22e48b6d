// The connect against the demo service and the stand-in pppd: the credentials each line kind
// dials with, the refusals before any dial, a hostile address or credential never reaching
// pppd, a dial that cannot start (no PPP in the kernel among them), a helper that refuses the
// window or is missing, and the automatic line change armed by the user's connect.
#include "vpn/connect_procedure.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "support/engine_fixture.h"
#include "support/helper_client.h"
#include "support/helper_process.h"
#include "support/private_bus.h"

namespace vemo::test {
namespace {

using platform::RasCode;

class ConnectProcedureTest : public EngineTest {
  protected:
    QStringList reportWords() const {
        QFile file(dir.filePath("report"));
        // No file yet reads as no words, which lets waitForReport poll and lets other tests
        // conclude that pppd never ran.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The option words pppd read after "key".
    QString reportedValue(const QString& key) const {
        const QStringList words = reportWords();
        // The last occurrence counts. A key that is missing, or that is the last word, gives an
        // empty string, so the comparison in the test fails without reading past the list.
        const qsizetype at = words.lastIndexOf(key);
        return at >= 0 && at + 1 < words.size() ? words[at + 1] : QString();
    }
    void waitForReport() {
        QDeadlineTimer deadline(20000);
        while (reportWords().isEmpty() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
};

// One line of the demo list with the credentials its dial must use. The user name is the plain
// one, before any escaping for pppd.
struct KindCase {
    const char* line;
    const char* user;
    const char* password;
    // False only in the row where both the name and the password are issued; an issued name with
    // the account's own password still counts as own.
    bool ownCredentials;
};

class CredentialsByKind : public ConnectProcedureTest,
                          public ::testing::WithParamInterface<KindCase> {};

TEST_P(CredentialsByKind, TheDialGetsTheCredentialsOfTheLinesKind) {
    // With outcome=wait the link never comes up or fails by itself, so the dial stays pending
    // while the timers and the look are checked.
    useScenario({"outcome=wait", "report=" + dir.filePath("report")});
    signIn();
    chooseLine(QString::fromUtf8(GetParam().line));
    connectChosen();
    // A handle of 0 means that nothing was dialed. The test stops here then, because the checks
    // below describe a running dial.
    ASSERT_NE(handle(), 0u) << status().toStdString();
    EXPECT_EQ(connection.dialUser, QString::fromUtf8(GetParam().user));
    EXPECT_EQ(connection.dialPassword, QString::fromUtf8(GetParam().password));
    EXPECT_EQ(connection.ownCredentials, GetParam().ownCredentials);
    waitForReport();
    // pppd reads the name as one quoted word, its backslash escaped.
    EXPECT_EQ(reportedValue("user"), QString::fromUtf8(GetParam().user).replace("\\", "\\\\"))
        << "what pppd was given";
    // The timers that watch the dial and those for the connected state run from the start of the
    // dial, before the link is up.
    EXPECT_TRUE(engine->timers().dialStatus->enabled());
    EXPECT_TRUE(engine->timers().dialDeadline->enabled());
    EXPECT_TRUE(engine->timers().connectedNotice->enabled());
    EXPECT_TRUE(engine->timers().traffic->enabled());
    EXPECT_TRUE(view().connectLocked());
    EXPECT_EQ(view().look(), ConnectionLook::Dialing) << "only disconnect usable";
}

// The doubled backslash in these literals is one character. The test doubles it again for the
// report, so radiusyun03\demo is expected there as radiusyun03\\demo.
INSTANTIATE_TEST_SUITE_P(
    DemoLines, CredentialsByKind,
    ::testing::Values(KindCase{"上海电信1", "demo", "demo123", true},              // kind 1
                      KindCase{"杭州电信", "radiusyun03\\demo", "demo123", true},  // kind 3
                      KindCase{"香港", "radiusyun07\\demo", "demo123", true},      // kind 7
                      KindCase{"上海电信2", "vpnsh2", "Dial+Pw&2", false},  // ipcheck: both issued
                      KindCase{"北京联通1", "vpnbj1", "demo123", true},     // ipcheck: user issued
                      KindCase{"天津联通", "demo", "demo123", true}));      // ipcheck: own

TEST_F(ConnectProcedureTest, AnIpcheckReplyWithoutAUserNameEndsWithTheLineInformationMessage) {
    signIn();
    chooseLine(QStringLiteral("新加坡"));
    connectChosen();
    EXPECT_EQ(handle(), 0u);
    // Must hold before last() is called, which isn't allowed on an empty list.
    ASSERT_FALSE(prompts.texts().isEmpty());
    EXPECT_EQ(prompts.texts().last(),
              QStringLiteral("无法向服务器查询线路信息，请重新尝试连接或稍后再试."));
    EXPECT_EQ(view().look(), ConnectionLook::Idle);
    EXPECT_FALSE(view().connectLocked()) << "back to the idle look";
    // The folder may be missing or empty; either shows that no entry was left behind.
    EXPECT_FALSE(QDir(dialerSettings.phonebookFolder).exists() &&
                 !QDir(dialerSettings.phonebookFolder).isEmpty());
}

TEST_F(ConnectProcedureTest, AnEmptyIpcheckReplyDisconnectsThenShowsTheNetworkQualityText) {
    signIn();
    // Set after signing in and before the line is chosen, so the connect is what meets the empty
    // body.
    ASSERT_TRUE(demo.fixed("/sysadmin/useradmin/ipcheckvemoip81.php", ""));
    chooseLine(QStringLiteral("上海电信2"));
    connectChosen();
    EXPECT_EQ(handle(), 0u);
    // Unlike a reply that lacks only the user name, this case shows its text in the status line
    // and opens no prompt.
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("服务器繁忙或此时网络质量差，请更换线路或稍后再试"));
    EXPECT_EQ(view().text(ConnectionField::Panel0), QStringLiteral("连接已断开"));
}

TEST_F(ConnectProcedureTest, AConnectWithoutALineAsksForOneAndDialsNothing) {
    useScenario({"outcome=wait", "report=" + dir.filePath("report")});
    signIn();
    // Makes sure of the starting point: signing in alone must not have chosen a line, or the
    // connect would have one to dial.
    ASSERT_TRUE(view().chosenLine().line.isEmpty());
    connectChosen();
    EXPECT_EQ(view().askedForLine(), 1);
    EXPECT_EQ(handle(), 0u);
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_TRUE(view().looks().isEmpty()) << "the view stays as it was";
    EXPECT_TRUE(reportWords().isEmpty()) << "pppd never ran";
}

TEST_F(ConnectProcedureTest, KindsThatNeedNoQuestionNeverContactTheAccountServer) {
    useScenario({"outcome=wait"});
    signIn();
    demo.clear();
    // Three lines are dialed in turn, and the request log is checked once after the loop, so a
    // question asked for any of them fails the test.
    for (const char* line : {"上海电信1", "北京联通2", "美国洛杉矶"}) {
        chooseLine(QString::fromUtf8(line));
        connectChosen();
        EXPECT_NE(handle(), 0u) << line << ": dialed";
        // Ends this dial before the next line is tried; a handle left over from it could otherwise
        // pass for the next line's own.
        engine->disconnectByUser();
    }
    EXPECT_TRUE(demo.requestsTo("/sysadmin/useradmin/ipcheckvemoip81.php").empty());
}

// The name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores, so the address itself can't serve for that.
struct HostileAddress {
    const char* name;
    const char* address;
};

class HostileServerAddress : public ConnectProcedureTest,
                             public ::testing::WithParamInterface<HostileAddress> {};

// A line whose address would add a shell command or a pppd option (a newline at either end
// included) never reaches the routes, an entry file or pppd's command line.
TEST_P(HostileServerAddress, IsRefusedBeforeRoutesEntryOrPppd) {
    useScenario({"outcome=wait", "report=" + dir.filePath("report")});
    // Signs in with a line list of the test's own, holding the single line "evil". Its address is
    // encoded with the service's schedule like a genuine one, so the refusal has to come from a
    // check on the decoded text.
    signIn(QStringLiteral("[test]\nevil=") +
           demo::encodeAddress(demo::bytesAsText(QString::fromLatin1(GetParam().address)),
                               service.addressSchedule) +
           ",98%,1,1\n");
    // Taken after signing in and just before the connect, so a difference can only come from the
    // connect.
    const QStringList routesBefore = net->routes();
    chooseLine(QStringLiteral("evil"));
    connectChosen();
    EXPECT_EQ(handle(), 0u);
    // value(0) gives an empty string when there was no prompt, so the check fails in the normal
    // way instead of reading outside the list.
    EXPECT_EQ(prompts.texts().value(0),
              QStringLiteral("无法向服务器查询线路信息，请重新尝试连接或稍后再试."));
    EXPECT_EQ(net->routes(), routesBefore);
    EXPECT_TRUE(reportWords().isEmpty()) << "pppd never ran";
    EXPECT_TRUE(!QDir(dialerSettings.phonebookFolder).exists() ||
                QDir(dialerSettings.phonebookFolder).isEmpty())
        << "no entry file was written";
    EXPECT_EQ(view().look(), ConnectionLook::Idle);
    EXPECT_FALSE(view().connectLocked());
}

INSTANTIATE_TEST_SUITE_P(
    DemoLine, HostileServerAddress,
    ::testing::Values(HostileAddress{"SecondCommand", "1.2.3.4;touch /tmp/x"},
                      HostileAddress{"FinalNewline", "203.0.113.7\n"},
                      HostileAddress{"NewlineThenOption", "203.0.113.7\n--nolaunchpppd"},
                      HostileAddress{"LeadingNewline", "\n203.0.113.7"},
                      HostileAddress{"FinalCarriageReturn", "203.0.113.7\r"},
                      HostileAddress{"HostNameAndNewline", "vpn.example.test\n"},
                      HostileAddress{"CommandSubstitution", "$(touch /tmp/x)"},
                      HostileAddress{"LeadingDash", "-oProxyCommand=x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectProcedureTest, AHostileUserNameReachesPppdAsOneQuotedWord) {
    useScenario({"outcome=wait", "report=" + dir.filePath("report")});
    signIn();
    // Changed only after signing in, so the sign-in itself uses the usual name. Written raw into
    // an options file, the newline would end the user line and make "plugin /tmp/evil.so" an
    // option of its own.
    account.userName = QStringLiteral("x\nplugin /tmp/evil.so");
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    ASSERT_NE(handle(), 0u);
    waitForReport();
    // The literal holds a backslash and the digits 012, octal for 10, which is the newline. The
    // blank before the path stays inside the word.
    EXPECT_EQ(reportedValue("user"), QStringLiteral("x\\012plugin /tmp/evil.so"));
    // As a word of its own, "plugin" would mean that the name had broken out of its quotes.
    EXPECT_FALSE(reportWords().contains("plugin"));
}

TEST_F(ConnectProcedureTest, AnExpiredAccountIsRefusedByTheUsersConnectButDialedByTheTwin) {
    useScenario({"outcome=wait"});
    signIn();
    // Set after the sign-in, so it is the connect that meets the expired account.
    account.accountExpired = true;
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    EXPECT_EQ(handle(), 0u);
    EXPECT_EQ(prompts.texts().value(0), QStringLiteral("你的账户已过期，请充值后重新登录连接"));
    // The same line and the same expired account, but through the line change, which dials without
    // refusing. The first attempt left the handle at 0, so a handle now comes from this call.
    engine->connecter().connectForLineChange(view().chosenLine());
    EXPECT_NE(handle(), 0u);
}

TEST_F(ConnectProcedureTest, ADialThatCannotStartShowsItsCodeAndResetsTheWindow) {
    // The path names a program that doesn't exist, so the dial fails at its start. The setting is
    // changed before rebuildEngine so that the new engine is built with it.
    dialerSettings.pppdProgram = dir.filePath("no-such-pppd");
    rebuildEngine();
    signIn();
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    EXPECT_EQ(handle(), 0u);
    // Only the code and the dash are fixed; the wording behind them is left open.
    EXPECT_TRUE(status().startsWith(QStringLiteral("错误代码633-"))) << status().toStdString();
    EXPECT_FALSE(view().connectLocked());
    // A dial that was tried and failed ends in the Failed look, whereas a refusal before dialing
    // goes back to Idle.
    EXPECT_EQ(view().look(), ConnectionLook::Failed) << "disconnect no longer usable";
    EXPECT_FALSE(engine->timers().dialStatus->enabled());
    EXPECT_FALSE(QFile::exists(entryPath())) << "the entry goes with the failed dial";
}

TEST_F(ConnectProcedureTest, ADialOnAKernelWithoutPppSaysSoInsteadOfTheDialersText) {
    useScenario({"outcome=wait", "report=" + dir.filePath("report")});
    // A path that doesn't exist plays the missing device, so the result doesn't depend on the
    // kernel the test runs on. The message still names /dev/ppp, not this path.
    dialerSettings.pppDevice = dir.filePath("no-ppp");
    rebuildEngine();
    signIn();
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    EXPECT_EQ(handle(), 0u);
    EXPECT_EQ(status(),
              QStringLiteral("错误代码20001-系统内核不支持PPP（缺少/dev/ppp），请加载PPP模块或"
                             "向管理员求助"));
    EXPECT_TRUE(prompts.texts().isEmpty());
    // The pppd program itself is usable in this test, so an empty report shows that the device was
    // checked before pppd was started.
    EXPECT_TRUE(reportWords().isEmpty()) << "pppd never ran";
    EXPECT_EQ(view().look(), ConnectionLook::Failed);
    EXPECT_FALSE(view().connectLocked());
    EXPECT_FALSE(engine->timers().dialStatus->enabled());
}

// One way for the helper to fail the client, with the exact prompt the user must see for it.
struct HelperCase {
    const char* name;
    bool helperRuns;  // else nothing owns the helper's name on the bus
    const char* message;
};

// The engine dials through the privileged helper on a bus of the test's own: a helper (in the
// client namespace) that the stand-in polkit does not authorise the client for, or no helper.
class DialThroughHelper : public ConnectProcedureTest,
                          public ::testing::WithParamInterface<HelperCase> {
  protected:
    void SetUp() override {
        // The base class prepares the network, the demo service and the settings that the lines
        // below use.
        ConnectProcedureTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        ASSERT_TRUE(authority.ok());
        // Settled before the helper starts, so that even its first question gets a refusal.
        authority.answer(false);
        if (GetParam().helperRuns) {
            // A folder of its own: the engine's folder holds the test's machine hive.
            ASSERT_TRUE(helperDir.isValid());
            ASSERT_TRUE(test::writeResolvConf(helperDir.path(), net->gatewayAddress));
            helper = std::make_unique<HelperProcess>(bus.address(), helperDir.path(),
                                                     net->client.name());
            ASSERT_TRUE(helper->start(witness)) << helper->output().toStdString();
        }
        // Made in both cases: without a helper the client is still there, and it is the call to
        // the missing service that has to fail.
        client = std::make_unique<platform::HelperClient>(bus.address());
        // Replaces the engine of the base SetUp by one that dials through the helper client.
        rebuildEngine(std::make_unique<platform::HelperDialer>(*client));
    }

    void TearDown() override {
        // Taken down from user to used: the engine's parts and the dialer go before the client the
        // dialer was built on, then the helper, and only then the test's own bus connection. Left
        // to the destructors, the base class members would outlive the client.
        composed.reset();
        dialer.reset();
        client.reset();
        helper.reset();
        leaveBus(witness);
        ConnectProcedureTest::TearDown();
    }

    // Has to stay the first member: authority and witness are initialised from it, and members are
    // built in the order of their declaration.
    PrivateBus bus;
    PolkitStandIn authority{bus.address()};
    QDBusConnection witness = bus.connect(QStringLiteral("witness"));
    QTemporaryDir helperDir;
    std::unique_ptr<HelperProcess> helper;
    std::unique_ptr<platform::HelperClient> client;
};

TEST_P(DialThroughHelper, EndsWithWhatToDoInsteadOfTheTroubleshootingSteps) {
    signIn();
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    EXPECT_EQ(handle(), 0u);
    // Exactly one prompt: a second one would mean that the general troubleshooting text was shown
    // as well.
    ASSERT_EQ(prompts.texts().size(), 1) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(prompts.texts().first(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(prompts.shown().first().kind, ShownPrompt::Kind::Message);
    // Idle and not Failed, although a dialer was asked: a helper that refuses or is missing is
    // treated as a dial that never began.
    EXPECT_EQ(view().look(), ConnectionLook::Idle);
    EXPECT_FALSE(view().connectLocked()) << "back to the idle look";
    EXPECT_FALSE(engine->timers().dialStatus->enabled());
    // Null in the case without a helper, where there is neither a polkit question nor a helper
    // folder to look at.
    if (helper) {
        // Without this check, a helper that failed for some other reason before asking could pass
        // for a refusal.
        EXPECT_FALSE(authority.questions().isEmpty()) << "the helper asked polkit";
        EXPECT_FALSE(QFile::exists(helperDir.filePath("phonebook/") + connection.entryName))
            << "the helper wrote no entry";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RefusedOrMissing, DialThroughHelper,
    ::testing::Values(
        HelperCase{"NotAuthorised", true,
                   "您的账户无权更改网络设置，请直接在本机登录（不要远程登录），"
                   "或请管理员为您授权"},
        HelperCase{"NoHelper", false,
                   "系统服务 vemoipclient-helper 未安装或未运行，请重新安装客户端或向管理员求助"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectProcedureTest, OnlyTheUsersConnectArmsTheLineChangeFromThirtySeconds) {
    useScenario({"outcome=wait"});
    signIn();
    preferences.lineChangeOn = true;
    chooseLine(QStringLiteral("上海电信1"));
    // One second below the limit, so even the user's connect must leave the timer off.
    preferences.lineChangeInterval = std::chrono::seconds(29);
    connectChosen();
    EXPECT_FALSE(engine->timers().lineChange->enabled());
    engine->disconnectByUser();
    // Exactly the limit. The interval is now long enough, so a timer that stays off after the next
    // call is due to the way of connecting alone.
    preferences.lineChangeInterval = std::chrono::seconds(30);
    engine->connecter().connectForLineChange(view().chosenLine());
    EXPECT_FALSE(engine->timers().lineChange->enabled()) << "the twin never arms it";
    // The dial of the line change is ended first, so the connect below starts afresh with the same
    // preferences.
    engine->disconnectByUser();
    connectChosen();
    EXPECT_TRUE(engine->timers().lineChange->enabled());
    // In milliseconds: the 30 seconds of the preference give 40000, ten seconds more than was set.
    EXPECT_EQ(engine->timers().lineChange->interval(), 40000);
}

TEST_F(ConnectProcedureTest, StrongEncryptionIsRequiredOnlyForPptp) {
    useScenario({"outcome=wait", "report=" + dir.filePath("report")});
    signIn();
    chooseLine(QStringLiteral("上海电信1"));
    // A copy of the chosen line is changed and chosen again, so protocol and encryption differ
    // while the line stays the same.
    LineChoice choice = view().chosenLine();
    choice.protocol = platform::TunnelProtocol::Pptp;
    choice.encryption = true;
    view().choose(choice);
    connectChosen();
    waitForReport();
    // The encryption choice has to reach pppd as two options: one demands 128-bit MPPE, the other
    // rules out PAP, which yields no keys for MPPE.
    EXPECT_TRUE(reportWords().contains("require-mppe-128"));
    EXPECT_TRUE(reportWords().contains("refuse-pap"));
}

TEST_F(ConnectProcedureTest, TheEntryNameAndConnectionIdFollowTheirTimeFormats) {
    // All the parts are below ten, so the expected text shows which ones are padded: month and day
    // give 0307, while hour, minute and second appear as a bare 9, 5 and 4.
    const QDateTime time(QDate(2024, 3, 7), QTime(9, 5, 4, 7));
    EXPECT_EQ(entryNameAt(time),
              "0307954"
              "07");
    const QString id = connectionIdAt(time);
    EXPECT_TRUE(
        id.startsWith("20240307954"
                      "07"));
    // The time part is 13 characters here, 8 for the date, 3 for the time of day and the closing
    // 07. Eight more follow, and only their number is checked.
    EXPECT_EQ(id.size(), 13 + 8);
}

}  // namespace
}  // namespace vemo::test
