#pragma once
// A child program the test's own process answers while it runs (a command line calling back on
// a bus this thread serves): the event loop is served until the child ends, never blocked on it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "support/echo_wait.h"

namespace vemo::test {

struct ServedRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// What an ended child wrote and its exit code; a crash fails the test.
inline ServedRun endedRun(QProcess& process) {
    ServedRun result;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << result.err.toStdString();
    result.exitCode = process.exitCode();
    return result;
}

// A child that does not end within the wait is killed and the test fails; its run is then
// empty with exit code -1.
inline ServedRun runServed(const QString& program, const QStringList& args,
                           const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!waitUntil([&process] { return process.state() == QProcess::NotRunning; })) {
        process.kill();
        process.waitForFinished(30000);
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                      << " did not end";
        return {};
    }
    return endedRun(process);
}

}  // namespace vemo::test
