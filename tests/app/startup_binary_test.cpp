#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "net/host_journal.h"
#include "platform/registry/hive_registry.h"
#include "support/helper_client.h"
#include "support/helper_process.h"
#include "support/main_window_fixture.h"
#include "support/private_bus.h"

namespace vemo {
namespace {

QString clientBinary() {
    const QString dir = qEnvironmentVariable("VEMO_BINARY_DIR", QStringLiteral(VEMO_BINARY_DIR));
    return dir + QStringLiteral("/src/vemoipclient");
}

struct ClientRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

QProcessEnvironment sandboxEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("VEMO_USER_HIVE", dir.filePath("user.reg"));
    env.insert("VEMO_MACHINE_HIVE", dir.filePath("machine.reg"));
    env.insert("VEMO_PROGRAM_DIR", dir.path());
    env.remove("VEMO_SERVICE_CONFIG");
    QDir(dir.path()).mkdir("runtime");
    QFile::setPermissions(dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    return env;
}

ClientRun runProgram(const QString& program, const QStringList& args,
                     const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ClientRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("<timed out>");
        return run;
    }
    run.exitCode = process.exitCode();
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

ClientRun runClient(const QStringList& args, const QProcessEnvironment& env) {
    return runProgram(clientBinary(), args, env);
}

// The repository's service settings with every server on a closed loopback port.
QString writeServiceConfig(const QTemporaryDir& dir, const QString& name) {
    QFile source(QStringLiteral(VEMO_SOURCE_DIR "/config/service.ini"));
    source.open(QIODevice::ReadOnly);
    QByteArray text = source.readAll();
    text.replace("127.0.0.1:18080", "127.0.0.1:9");
    const QString path = dir.filePath(name);
    QFile target(path);
    target.open(QIODevice::WriteOnly);
    target.write(text);
    return path;
}

QString writeBrokenConfig(const QTemporaryDir& dir, const QString& name) {
    const QString path = writeServiceConfig(dir, name);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    file.close();
    text.replace("user_salt = vm4s", "user_salt = toolongsalt");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    return path;
}

int lineOf(const QString& path, const QByteArray& needle) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        if (file.readLine().contains(needle)) return line;
    }
    return -1;
}

class ClientBinary : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test command builds the client: without it this fails, never skips.
        ASSERT_TRUE(QFile::exists(clientBinary()))
            << "client not built: " << clientBinary().toStdString();
        ASSERT_TRUE(dir.isValid());
        env = sandboxEnvironment(dir);
    }
    void startClientWithAJournal(QProcess& client);

    QTemporaryDir dir;
    QProcessEnvironment env;
};

TEST_F(ClientBinary, VersionAndHelp) {
    const ClientRun version = runClient({"--version"}, env);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("Vemo IP Client v8.1\n"));

    const ClientRun help = runClient({"--help"}, env);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--service-config", "--user-hive", "--machine-hive", "--demo", "--version"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
}

TEST_F(ClientBinary, UnknownOptionIsAUsageError) {
    const ClientRun run = runClient({"--no-such-option"}, env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("no-such-option")) << run.err.toStdString();
}

TEST_F(ClientBinary, BadServiceSettingsNameFileAndLine) {
    const QString broken = writeBrokenConfig(dir, "broken.ini");
    const QString lineMark = QStringLiteral(":%1:").arg(lineOf(broken, "user_salt"));
    const struct {
        QStringList args;
        bool viaEnvironment;
    } cases[] = {{{"--service-config", broken}, false}, {{}, true}};
    for (const auto& c : cases) {
        QProcessEnvironment runEnv = env;
        if (c.viaEnvironment) runEnv.insert("VEMO_SERVICE_CONFIG", broken);
        const ClientRun run = runClient(c.args, runEnv);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("broken.ini")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(lineMark)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
}

TEST_F(ClientBinary, MissingServiceSettingsNameTheFile) {
    const ClientRun run = runClient({"--service-config", dir.filePath("absent.ini")}, env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("absent.ini")) << run.err.toStdString();
}

bool catchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    // /proc files report size 0: read them whole instead of testing for their end.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
        return mask & (1ull << (SIGTERM - 1));
    }
    return false;
}

// The login dialog is up; SIGTERM must end the client through its exit path (which removes
// the route scripts from the program folder) with exit code 0. The command line wins over a
// broken setting in the environment.
TEST_F(ClientBinary, TerminationRunsTheExitPathWithCodeZero) {
    QFile(dir.filePath("delroute.bat")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("route.bat")).open(QIODevice::WriteOnly);
    env.insert("VEMO_SERVICE_CONFIG", writeBrokenConfig(dir, "broken.ini"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(clientBinary(), {"--service-config", writeServiceConfig(dir, "service.ini")});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(test::waitUntil(
        [&] { return process.state() != QProcess::Running || catchesSigterm(process.processId()); },
        60000));
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("delroute.bat")));
    EXPECT_FALSE(QFile::exists(dir.filePath("route.bat")));
}

// A journal entry that any undo removes at once (its adapter does not exist), so a test can see
// whether a start undid the journal.
void addJournalEntry(const QTemporaryDir& dir) {
    platform::HiveRegistry registry(dir.filePath("user.reg"), dir.filePath("machine.reg"));
    ASSERT_TRUE(HostJournal(&registry).recordDns("vemo-no-such-adapter", "10.53.0.9", ""));
}

bool journalEmpty(const QTemporaryDir& dir) {
    platform::HiveRegistry registry(dir.filePath("user.reg"), dir.filePath("machine.reg"));
    return HostJournal(&registry).isEmpty();
}

// Starts the machine's one client, waits until it answers later starts, and gives the journal
// it holds an entry.
void ClientBinary::startClientWithAJournal(QProcess& client) {
    env.insert("VEMO_RESOLVER", "resolvconf:" + dir.filePath("resolv.conf"));
    env.insert("VEMO_SERVICE_CONFIG", writeServiceConfig(dir, "service.ini"));
    client.setProcessEnvironment(env);
    client.start(clientBinary(), {});
    ASSERT_TRUE(client.waitForStarted(30000));
    const QString socket = dir.filePath("runtime/vemoipclient.socket");
    ASSERT_TRUE(test::waitUntil(
        [&] { return client.state() != QProcess::Running || QFile::exists(socket); }, 60000));
    ASSERT_EQ(client.state(), QProcess::Running) << client.readAllStandardError().toStdString();
    addJournalEntry(dir);
}

// While a client runs, a second start brings its window forward and goes; neither it nor a
// --restore-network touches the journal of the running client.
TEST_F(ClientBinary, ASecondStartLeavesTheRunningClientAlone) {
    QProcess first;
    startClientWithAJournal(first);
    if (HasFatalFailure()) return;

    const ClientRun second = runClient({}, env);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("already running")) << second.out.toStdString();
    const ClientRun restore = runClient({"--restore-network"}, env);
    EXPECT_EQ(restore.exitCode, 3);
    EXPECT_TRUE(restore.err.contains("a client is running")) << restore.err.toStdString();
    EXPECT_FALSE(journalEmpty(dir));
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    // Once it is gone, the next start is the one client again and may undo.
    const ClientRun after = runClient({"--restore-network"}, env);
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_TRUE(journalEmpty(dir));
}

// The journal of the machine hive is its one live owner's. While a client that changes the
// host itself runs, the helper undoes nothing of it, neither at boot nor started by the bus,
// and does not start; once the client is gone, the helper's undo runs.
TEST_F(ClientBinary, TheHelperLeavesTheJournalOfARunningClientAlone) {
    QProcess first;
    startClientWithAJournal(first);
    if (HasFatalFailure()) return;

    const QStringList hive{"--machine-hive", dir.filePath("machine.reg"), "--resolver",
                           "resolvconf:" + dir.filePath("resolv.conf")};
    const struct {
        const char* what;
        QStringList args;
    } starts[] = {
        {"the boot-time undo", {"--restore-network"}},
        {"started by the bus", {"--bus", "unix:path=/nonexistent/bus"}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        const ClientRun run = runProgram(test::helperProgram(), hive + start.args, env);
        EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("nothing undone")) << run.err.toStdString();
        EXPECT_TRUE(
            run.err.contains(QStringLiteral("vemoipclient (pid %1)").arg(first.processId())))
            << run.err.toStdString();
        EXPECT_FALSE(journalEmpty(dir));
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    const ClientRun after = runProgram(test::helperProgram(), hive + starts[0].args, env);
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_TRUE(journalEmpty(dir));
}

// The other way round: while the helper runs, the journal is its own for the helper's whole
// life. A client that would change the host itself does not start beside it (it says how to go
// through the helper instead), and its --restore-network undoes nothing.
TEST_F(ClientBinary, AClientLeavesTheJournalOfARunningHelperAlone) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    {
        QFile resolvConf(dir.filePath("resolv.conf"));
        ASSERT_TRUE(resolvConf.open(QIODevice::WriteOnly));
        resolvConf.write("nameserver 10.53.0.1\n");
    }
    QDBusConnection witness = bus.connect(QStringLiteral("witness"));
    test::HelperProcess helper(bus.address(), dir.path());
    ASSERT_TRUE(helper.start(witness)) << helper.output().toStdString();
    addJournalEntry(dir);
    if (HasFatalFailure()) return;
    env.insert("VEMO_RESOLVER", "resolvconf:" + dir.filePath("resolv.conf"));
    env.insert("VEMO_SERVICE_CONFIG", writeServiceConfig(dir, "service.ini"));

    const ClientRun window = runClient({}, env);
    EXPECT_EQ(window.exitCode, 3) << window.err.toStdString();
    EXPECT_TRUE(window.err.contains("vemoipclient-helper (pid")) << window.err.toStdString();
    EXPECT_TRUE(window.err.contains("--helper-bus")) << window.err.toStdString();
    const ClientRun restore = runClient({"--restore-network"}, env);
    EXPECT_EQ(restore.exitCode, 3) << restore.err.toStdString();
    EXPECT_TRUE(restore.err.contains("vemoipclient-helper (pid")) << restore.err.toStdString();
    EXPECT_FALSE(journalEmpty(dir));
    EXPECT_TRUE(helper.running());

    helper.stop();
    const ClientRun after = runClient({"--restore-network"}, env);
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_TRUE(journalEmpty(dir));
    test::leaveBus(witness);
}

// The boot-time undo runs before anyone logs in: no display, no Qt platform chosen.
TEST_F(ClientBinary, RestoreNetworkNeedsNoDisplay) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    env.insert("VEMO_RESOLVER", "resolvconf:" + dir.filePath("resolv.conf"));
    addJournalEntry(dir);
    if (HasFatalFailure()) return;
    const ClientRun run = runClient({"--restore-network"}, env);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "vemoipclient: network settings restored\n");
    EXPECT_TRUE(journalEmpty(dir));
}

// A copy of the build tree's install scripts in mirror that reads the built files where they
// are but includes its own copies and writes its install manifest there, so installing from it
// changes nothing in the build tree that other tests share.
bool copyInstallScripts(const QString& binaryDir, const QString& mirror) {
    QDirIterator scripts(binaryDir, {"cmake_install.cmake"}, QDir::Files,
                         QDirIterator::Subdirectories);
    bool any = false;
    while (scripts.hasNext()) {
        const QString path = scripts.next();
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) return false;
        QString text = QString::fromUtf8(in.readAll());
        text.replace("include(\"" + binaryDir + "/", "include(\"" + mirror + "/");
        text.replace("file(WRITE \"" + binaryDir + "/", "file(WRITE \"" + mirror + "/");
        const QString copy = mirror + path.mid(binaryDir.size());
        QDir().mkpath(QFileInfo(copy).path());
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) return false;
        any = true;
    }
    return any;
}

// Installing puts the client, its settings, the helper with its bus, polkit and systemd files
// and the boot unit in place, and the unit's command works as it stands.
TEST_F(ClientBinary, InstallPutsTheClientAndItsBootUnitInPlace) {
    const QString cmake = QStandardPaths::findExecutable("cmake");
    ASSERT_FALSE(cmake.isEmpty()) << "the test command installs cmake";
    const QString prefix = dir.filePath("usr");
    const QString binaryDir =
        QDir(qEnvironmentVariable("VEMO_BINARY_DIR", QStringLiteral(VEMO_BINARY_DIR)))
            .canonicalPath();
    const QString scripts = dir.filePath("install-scripts");
    ASSERT_TRUE(copyInstallScripts(binaryDir, scripts));
    const QFileInfo manifest(binaryDir + "/install_manifest.txt");
    const QDateTime manifestBefore = manifest.exists() ? manifest.lastModified() : QDateTime();
    QProcess install;
    install.start(cmake,
                  {"-DCMAKE_INSTALL_PREFIX=" + prefix, "-P", scripts + "/cmake_install.cmake"});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(scripts + "/install_manifest.txt"));
    const QFileInfo manifestAfter(binaryDir + "/install_manifest.txt");
    EXPECT_EQ(manifestAfter.exists() ? manifestAfter.lastModified() : QDateTime(), manifestBefore)
        << "the shared build tree was written to";
    EXPECT_TRUE(QFileInfo(prefix + "/bin/vemoipclient").isExecutable());
    EXPECT_TRUE(QFileInfo(prefix + "/libexec/vemoipclient-helper").isExecutable());
    for (const char* file : {"/lib/systemd/system/vemoipclient-helper.service",
                             "/share/dbus-1/system-services/org.vemoipclient.Helper1.service",
                             "/share/dbus-1/system.d/org.vemoipclient.Helper1.conf",
                             "/share/polkit-1/actions/org.vemoipclient.policy"})
        EXPECT_TRUE(QFile::exists(prefix + file)) << file;
    EXPECT_TRUE(QFile::exists(prefix + "/share/vemoipclient/service.ini"));

    QFile unit(prefix + "/lib/systemd/system/vemoipclient-restore-network.service");
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    EXPECT_TRUE(
        text.contains(QRegularExpression("^Type=oneshot$", QRegularExpression::MultilineOption)));
    EXPECT_TRUE(text.contains("Before=systemd-user-sessions.service"));
    const QRegularExpressionMatch exec =
        QRegularExpression("^ExecStart=(.*)$", QRegularExpression::MultilineOption).match(text);
    ASSERT_TRUE(exec.hasMatch()) << text.toStdString();
    QStringList command = QProcess::splitCommand(exec.captured(1));
    EXPECT_EQ(command, (QStringList{prefix + "/libexec/vemoipclient-helper", "--restore-network"}));

    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    env.insert("VEMO_RESOLVER", "resolvconf:" + dir.filePath("resolv.conf"));
    addJournalEntry(dir);
    if (HasFatalFailure()) return;
    QProcess boot;
    boot.setProcessEnvironment(env);
    boot.start(command.takeFirst(), command);
    ASSERT_TRUE(boot.waitForFinished(60000));
    EXPECT_EQ(boot.exitCode(), 0) << boot.readAllStandardError().toStdString();
    EXPECT_TRUE(journalEmpty(dir));
}

}  // namespace
}  // namespace vemo
