#pragma once
// vemoipclient-cli as the child of a test: the build's binary run with an argument vector and no
// display, its hives, key file and service settings in a folder of the test's own, no keyring
// and no system bus unless the test gives them, and standard input as the test writes it.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include "support/demo_service.h"
#include "support/served_process.h"

namespace vemo::test {

using CliRun = ServedRun;

inline QString cliBinary() {
    return qEnvironmentVariable("VEMO_BINARY_DIR", QStringLiteral(VEMO_BINARY_DIR)) +
           QStringLiteral("/src/vemoipclient-cli");
}

// The program's environment: no display, hives and key file in dir, and neither the tester's
// keyring nor the machine's helper (the buses named do not exist).
inline QProcessEnvironment cliEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VEMO_SERVICE_CONFIG",
                             "VEMO_HELPER_BUS"})
        env.remove(QString::fromLatin1(name));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("VEMO_USER_HIVE", dir.filePath("user.reg"));
    env.insert("VEMO_MACHINE_HIVE", dir.filePath("machine.reg"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-session-bus"));
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no-system-bus"));
    return env;
}

// Runs the program with args, input written to its standard input and then closed.
inline CliRun runCli(const QProcessEnvironment& env, const QStringList& args,
                     const QByteArray& input = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(cliBinary(), args);
    CliRun result;
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "vemoipclient-cli did not start: " << process.errorString().toStdString();
        return result;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished(30000);
        ADD_FAILURE() << "vemoipclient-cli " << args.join(' ').toStdString()
                      << " did not end within 90 s";
        return result;
    }
    return endedRun(process);
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        env = cliEnvironment(dir);
    }

    // Starts the demo service and points the program's service settings at it.
    void startDemo(const QStringList& args = {}) {
        QString error;
        ASSERT_TRUE(demo.start(args, &error)) << error.toStdString();
        useServiceAt(demo.hostPort());
    }

    // Service settings with every server at hostPort.
    void useServiceAt(const QString& hostPort) {
        QFile source(DemoService::serviceConfigPath());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        text.replace("127.0.0.1:18080", hostPort.toLatin1());
        QFile config(dir.filePath("service.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(text);
        env.insert("VEMO_SERVICE_CONFIG", config.fileName());
    }

    // A loopback port nothing listens on.
    static QString closedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    }

    CliRun run(const QStringList& args, const QByteArray& input = {}) {
        return runCli(env, args, input);
    }

    // Logs demo in with its password on standard input; the test fails when that does not work.
    void logInDemo() {
        const CliRun login = run({"login", "demo"}, "demo123\n");
        ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
    }

    QString userHivePath() const { return dir.filePath("user.reg"); }
    QByteArray userHive() const {
        QFile hive(userHivePath());
        return hive.open(QIODevice::ReadOnly) ? hive.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
    DemoService demo;
};

}  // namespace vemo::test
