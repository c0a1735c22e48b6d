// The demo service itself: its command line, its refusal of non-loopback addresses, and plain
// answers to bad requests without going down.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "account/exchanges.h"
#include "core/held_text.h"
#include "platform/http/form_post.h"
#include "platform/http/http_request.h"
#include "support/protocol_fixture.h"

namespace vemo::test {
namespace {

// Applies to each wait separately, so a hung run can take up to twice this long: once to finish
// and once more after the kill.
constexpr int kProcessDeadlineMs = 30000;

struct DemoRun {
    // Stays -1 when the program did not start, did not finish in time or crashed, so it cannot be
    // mistaken for the exit codes 0, 1 and 2 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

DemoRun runDemo(const QStringList& args) {
    QProcess process;
    process.start(DemoService::binaryPath(), args);
    DemoRun run;
    // Also false when the program could not be started, not only on a timeout; both return the
    // default result with empty output.
    if (!process.waitForFinished(kProcessDeadlineMs)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // program is still running.
        process.waitForFinished(kProcessDeadlineMs);
        return run;
    }
    // Qt's exit code is only meaningful after a normal exit, hence the check of the exit status
    // first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(DemoServiceCommandLine, HelpDocumentsEveryOption) {
    const DemoRun run = runDemo({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--listen", "--service-config", "--data", "--port-file", "--stall", "--fixed", "--fail",
          "--redirect", "--announce-version", "--update-mode", "--record-requests", "/__admin/"}) {
        EXPECT_TRUE(run.out.contains(option)) << option;
    }
}

TEST(DemoServiceCommandLine, RefusesAddressesOutsideLoopback) {
    for (const char* listen : {"0.0.0.0:0", "192.168.1.1:0", "example.com:80", "::1:0"}) {
        // The configuration and data paths are the regular ones, which leaves the listen address
        // as the reason for the refusal.
        const DemoRun run =
            runDemo({"--listen", listen, "--service-config", DemoService::serviceConfigPath(),
                     "--data", DemoService::demoDataPath()});
        EXPECT_NE(run.exitCode, 0) << listen;
        // Needed beside the exit code check: a run that hung or never started also has a code
        // other than 0, but its error text is empty and fails here.
        EXPECT_TRUE(run.err.contains("loopback")) << listen << ": " << run.err.toStdString();
    }
}

TEST(DemoServiceCommandLine, BadArgumentsAreReported) {
    // Valid arguments to which each run adds one bad one. A value the service cannot use ends with
    // code 1, an unknown option with code 2.
    const QStringList base{"--listen", "127.0.0.1:0", "--service-config",
                           DemoService::serviceConfigPath()};
    EXPECT_EQ(runDemo(base + QStringList{"--data", "/nonexistent/demo.ini"}).exitCode, 1);
    EXPECT_EQ(runDemo({"--service-config", "/nonexistent/service.ini"}).exitCode, 1);
    EXPECT_EQ(runDemo(base + QStringList{"--stall", "nopath"}).exitCode, 1);
    EXPECT_EQ(runDemo(base + QStringList{"--fail", "/x=abc"}).exitCode, 1);
    EXPECT_EQ(runDemo(base + QStringList{"--no-such-option"}).exitCode, 2);
}

TEST(DemoServiceCommandLine, PortFileAndStartupBehaviours) {
    // Declared before the service, so it is destroyed after it and the directory outlives the
    // process that writes the port file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString portFile = dir.filePath("port");
    DemoService demo;
    QString error;
    // The doubled backslash passes a backslash and an "n" on the command line; the service turns
    // them into the line break expected in the body below.
    ASSERT_TRUE(demo.start({"--port-file", portFile, "--announce-version", "8.2", "--update-mode",
                            "3", "--fixed", "/fixed=two\\nlines", "--fail", "/broken=503"},
                           &error))
        << error.toStdString();
    QFile file(portFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Trimmed because the file may end in a line break. Text that is not a number would convert to
    // 0 and fail the comparison.
    EXPECT_EQ(file.readAll().trimmed().toUInt(), demo.port());

    const QString answer = netCheck(demo.hostPort());
    // The leading "|" ties the match to the start of the version piece, where the announced
    // version is followed by the update mode.
    EXPECT_TRUE(answer.contains("|8.2-3-")) << answer.toStdString();
    const platform::FormPostResponse fixed =
        platform::postFormBody(demo.url("/fixed").toUtf8(), "", 5000);
    EXPECT_EQ(fixed.body, "two\nlines");
    EXPECT_EQ(platform::postFormBody(demo.url("/broken").toUtf8(), "", 5000).status, 503);
}

class DemoServiceRequests : public ProtocolTest {};

TEST_F(DemoServiceRequests, BadRequestsGetPlainRepliesAndTheServiceStaysUp) {
    const QByteArray usercheckUrl = demo().url(kScripts + "usercheckvemoip81.php").toUtf8();
    // Covers a missing field, the right fields in the wrong order, a malformed escape, and "%FF",
    // which decodes to a byte that is not valid UTF-8. The body ten bytes over 1 MiB gets 413
    // instead of 400, and unknown paths get 404 inside and outside the script directory.
    struct Case {
        QByteArray url;
        QByteArray body;
        long status;
    } const cases[] = {
        {usercheckUrl, "UserID=demo", 400},
        {usercheckUrl, "Upassword=demo123&UserID=demo", 400},
        {usercheckUrl, "UserID=%ZZ&Upassword=x", 400},
        {usercheckUrl, "UserID=%FF&Upassword=x", 400},
        {usercheckUrl, QByteArray(1024 * 1024 + 10, 'a'), 413},
        {demo().url(kScripts + "ipcheckvemoip81.php").toUtf8(), "", 400},
        {demo().url(kScripts + "statuscheckvemoip81.php").toUtf8(), "serverip=1", 400},
        {demo().url(kScripts + "user_self_new_savevemoip81.php").toUtf8(), "UserID=x", 400},
        {demo().url(kScripts + "nosuchvemoip81.php").toUtf8(), "", 404},
        {demo().url("/elsewhere").toUtf8(), "", 404},
    };
    for (const Case& c : cases) {
        const platform::FormPostResponse response = platform::postFormBody(c.url, c.body, 10000);
        // Only the first 40 bytes of the body are printed, or a failure of the oversized case
        // would dump a megabyte.
        EXPECT_EQ(response.status, c.status)
            << c.url.toStdString() << " " << c.body.left(40).toStdString();
        EXPECT_FALSE(response.ok);
    }
    // The same bad escape in the query of a GET; the fetch returns only text, so the refusal shows
    // as an empty result.
    const QString badQuery = HeldText().fetch(
        demo().url(kScripts + "vpnlistvemoip81.php?viewstr=%ZZ&&viewuser=demo"), false);
    EXPECT_TRUE(badQuery.isEmpty());
    // A valid login after all the bad requests proves that the service is still answering.
    EXPECT_EQ(checkUser("demo", "demo123").reply, UsercheckReply::Accepted);
}

// Recorded bodies carry passwords: a service started without asking for it keeps none.
TEST(DemoServiceCommandLine, HandsOutNoRequestsUnlessStartedToRecordThem) {
    DemoService demo;
    QString error;
    ASSERT_TRUE(demo.start({}, &error)) << error.toStdString();
    const QByteArray usercheckUrl = demo.url(kScripts + "usercheckvemoip81.php").toUtf8();
    // Sent first so that there is a password to find; without it the checks below would pass on an
    // empty record.
    EXPECT_TRUE(platform::postFormBody(usercheckUrl, "UserID=demo&Upassword=demo123", 5000).ok);
    const platform::HttpResponse recorded =
        platform::performHttpGet(demo.url("/__admin/requests"), 5000);
    EXPECT_EQ(recorded.status, 404);
    // The error page must not repeat the password either.
    EXPECT_FALSE(recorded.body.contains("demo123"));
}

TEST_F(DemoServiceRequests, RecordsTheRequestsItReceived) {
    checkUser("demo", "demo123");
    netCheck(demo().hostPort());
    const auto all = demo().requests();
    // Exactly one request per call and in the order sent, which the indexes below rely on; ASSERT
    // stops the test before they could run past the end.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].path(), kScripts.toUtf8() + "usercheckvemoip81.php");
    EXPECT_EQ(all[1].method, "GET");
    EXPECT_TRUE(all[1].header("REMOTE_ADDR").isEmpty()) << "only headers that were on the wire";
    ASSERT_TRUE(demo().clear());
    EXPECT_TRUE(demo().requests().empty());
}

}  // namespace
}  // namespace vemo::test
