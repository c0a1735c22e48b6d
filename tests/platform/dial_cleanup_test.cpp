// What a recorded dial left behind is ended and removed, and nothing else is: a process is
// signalled only while its pid, start time and command line are those recorded.
#include "platform/dialer/dial_cleanup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/qt_print.h"
#include "support/stand_in_pppd.h"

namespace vemo {
namespace {

class DialCleanup : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        pppd.kill();
        pppd.waitForFinished(5000);
    }
    // A stand-in pppd that waits to be ended, started without the dialer, and its identity once
    // it has set up its signal handling (it writes its report after that).
    platform::ProcessIdentity startPppd(const QStringList& scenarioLines) {
        test::standInDialerSettings(dir.path());
        const QString report = dir.filePath("report");
        test::StandInScenario scenario(
            dir.path(), QStringList{"outcome=wait", "report=" + report} + scenarioLines);
        // The link name is the same as the name of the entry file that the first test records.
        pppd.start(test::standInPppdPath(), {"linkname", "1215114233"});
        EXPECT_TRUE(pppd.waitForStarted(20000));
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(report) && !deadline.hasExpired()) QThread::msleep(5);
        EXPECT_TRUE(QFile::exists(report));
        // If the process is already gone this gives an empty identity, which the callers catch by
        // asserting isRunning() before they go on.
        return platform::processIdentity(pppd.processId()).value_or(platform::ProcessIdentity{});
    }
    // Creates an empty file in the test's folder and returns its full path; the file is closed on
    // return.
    QString file(const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }

    QTemporaryDir dir;
    QProcess pppd;
};

TEST_F(DialCleanup, EndsTheRecordedPppdAndRemovesTheEntryAndDialFiles) {
    platform::DialRecord record;
    record.child = startPppd({});
    ASSERT_TRUE(platform::isRunning(record.child));
    record.entryFile = file("1215114233");
    record.runtimeFiles = {file("notify-1-ab.sock"), file("xl2tpd-1-ab.conf")};
    // The result tells whether pppd had to be killed: false here, where it ends on the first
    // signal, and true in the test where it ignores that signal.
    EXPECT_FALSE(platform::endRecordedDial(record)) << "pppd ended when asked";
    EXPECT_FALSE(platform::isRunning(record.child));
    EXPECT_TRUE(pppd.waitForFinished(5000));
    EXPECT_EQ(pppd.exitCode(), 5) << "pppd's status for an ending signal";
    EXPECT_TRUE(QDir(dir.path())
                    .entryList({"1215114233", "notify-*", "xl2tpd-*"}, QDir::Files | QDir::System)
                    .isEmpty());
}

TEST_F(DialCleanup, AProcessThatIsNoLongerTheRecordedOneIsLeftAlone) {
    const platform::ProcessIdentity running = startPppd({});
    ASSERT_TRUE(platform::isRunning(running));
    // Each change alters one field and keeps the pid, as when the system has given the pid to
    // another process. One difference must be enough to spare it.
    for (const auto& [what, change] :
         std::vector<std::pair<const char*, void (*)(platform::ProcessIdentity&)>>{
             {"another start time", [](platform::ProcessIdentity& p) { ++p.startTime; }},
             {"another command line",
              [](platform::ProcessIdentity& p) { p.commandLine = "/usr/sbin/pppd\0file\0x"; }}}) {
        platform::DialRecord record;
        // Copied afresh for each case, so that the changes don't add up.
        record.child = running;
        change(record.child);
        EXPECT_FALSE(platform::isRunning(record.child)) << what;
        // False although the process still runs: the result says that nothing was killed, not that
        // the process has ended. The next line therefore checks the unchanged identity.
        EXPECT_FALSE(platform::endRecordedDial(record, 200)) << what;
        EXPECT_TRUE(platform::isRunning(running)) << what << ": a stranger was signalled";
    }
}

TEST_F(DialCleanup, APppdThatDoesNotEndIsKilledAfterTheGrace) {
    platform::DialRecord record;
    record.child = startPppd({"on_term=ignore"});
    ASSERT_TRUE(platform::isRunning(record.child));
    EXPECT_TRUE(platform::endRecordedDial(record, 300));
    EXPECT_FALSE(platform::isRunning(record.child));
    EXPECT_TRUE(pppd.waitForFinished(5000));
    // Qt reports a process ended by a signal as CrashExit, so this tells the kill from an exit of
    // pppd's own.
    EXPECT_EQ(pppd.exitStatus(), QProcess::CrashExit);
}

// A client or helper killed outright leaves its per-dial files in the runtime folder; the next
// dialer removes those of processes that are gone, and nothing else.
TEST(RuntimeFolder, FilesOfDeadProcessesGoAndEverythingElseStays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess gone;
    // A process that has ended and been waited for supplies a pid that no longer runs; the test's
    // own pid serves as the live one.
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(20000));
    const QString dead = QString::number(gone.processId());
    const QString live = QString::number(QCoreApplication::applicationPid());
    const QString tail = QStringLiteral("-00112233445566ff");
    const QStringList removed{"notify-" + dead + tail + ".sock", "xl2tpd-" + dead + tail + ".conf",
                              "xl2tpd-" + dead + tail + ".pid",
                              "xl2tpd-" + dead + tail + ".control"};
    // Each name breaks one condition for removal: the first two belong to a live process, the
    // third has something after its suffix, the fourth lacks the part after the pid, and the last
    // is no per-dial file at all.
    const QStringList kept{"notify-" + live + tail + ".sock", "xl2tpd-" + live + tail + ".conf",
                           "notify-" + dead + tail + ".sock.bak", "notify-" + dead + ".sock",
                           "resolv.conf"};
    for (const QString& name : removed + kept) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    platform::removeRuntimeFilesOfDeadProcesses(dir.path());
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    QStringList expected = kept;
    // Both lists are sorted, so that only their contents count. Comparing the whole folder catches
    // a file left behind as well as one removed wrongly.
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
}

}  // namespace
}  // namespace vemo
