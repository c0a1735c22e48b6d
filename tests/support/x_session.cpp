/*
 * Runs the current test a second time, in a child of the same executable whose environment points
 * at a private Xvfb display. runCurrentTestUnderX() starts the server, passes its display() on in
 * DISPLAY, and returns the child's exit code and output in an XRun. In the child onX() is true, so
 * VEMO_RUN_UNDER_X goes on to the test body instead of starting another child. TrayHost and
 * windowManagerTitle() work on the display of the process that calls them, so they belong in that
 * body.
 */
#include "support/x_session.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cstdlib>

#include "support/main_window_fixture.h"

namespace vemo::test {

namespace {

// Applies to each single wait, so a start with several waits may take longer in total.
constexpr int kStartDeadlineMs = 20000;
constexpr int kChildDeadlineMs = 100000;

// Must be called while a test is running, since current_test_info() is null otherwise. TEST(Suite,
// Name) gives --gtest_filter=Suite.Name.
QString currentTestFilter() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("--gtest_filter=%1.%2")
        .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
}

void stopProcess(QProcess* process) {
    if (process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // The 0 is only_if_exists: the server creates an unknown atom, so XCB_ATOM_NONE here means
    // that the request failed.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name),
        nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

}  // namespace

bool onX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

XvfbServer::XvfbServer() : process_(std::make_unique<QProcess>()) {}

XvfbServer::~XvfbServer() {
    stopProcess(process_.get());
}

bool XvfbServer::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

// Xvfb writes the number of the display it chose to the descriptor -displayfd names: here its
// standard output, so that parallel tests never race for a display number.
bool XvfbServer::start(QString* problem, bool openToEveryone) {
    QStringList arguments{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    if (openToEveryone) arguments << QStringLiteral("-ac");
    process_->start(QStringLiteral("Xvfb"), arguments);
    if (!process_->waitForStarted(kStartDeadlineMs)) {
        *problem = QStringLiteral("Xvfb did not start");
        return false;
    }
    QByteArray number;
    // The number may arrive in pieces, and only the newline shows it is complete: "1" followed by
    // "2\n" is display 12, not 1.
    while (!number.contains('\n') && process_->waitForReadyRead(kStartDeadlineMs))
        number += process_->readAllStandardOutput();
    if (!number.contains('\n')) {
        *problem = QStringLiteral("Xvfb named no display");
        return false;
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

void XvfbServer::kill() {
    process_->kill();
    process_->waitForFinished(5000);
}

XRun runCurrentTestUnderX() {
    XRun run;
    if (!XvfbServer::installed()) {
        run.skipped = true;
        run.reason = QStringLiteral("needs an X server: Xvfb is not installed (package xvfb)");
        return run;
    }
    XvfbServer server;
    // A server that fails to start is a failure, not a skip: exitCode stays -1 and output holds
    // the problem for the assertion message.
    if (!server.start(&run.output)) return run;

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server.display());
    // Makes onX() true in the child, which ends the recursion.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {currentTestFilter()});
    const bool finished = child.waitForFinished(kChildDeadlineMs);
    run.output = QString::fromUtf8(child.readAll());
    // After a timeout or a crash exitCode keeps its -1, so neither can look like a pass.
    if (finished && child.exitStatus() == QProcess::NormalExit) run.exitCode = child.exitCode();
    stopProcess(&child);
    // A child that ran no test (e.g. the filter matched nothing) must not pass for one.
    if (run.exitCode == 0 && !run.output.contains(QLatin1String("[  PASSED  ] 1 test")))
        run.exitCode = -1;
    return run;
}

TrayHost::TrayHost() : process_(std::make_unique<QProcess>()) {}

TrayHost::~TrayHost() {
    stopProcess(process_.get());
}

bool TrayHost::start() {
    process_->start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--SetDockType",
                                               "true", "--height", "24"});
    if (!process_->waitForStarted(kStartDeadlineMs)) return false;
    // A running process does not own the tray yet, so this waits until Qt sees one.
    return waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kStartDeadlineMs);
}

QString windowManagerTitle(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The interface is null when the platform is not xcb; the title is then empty.
    if (!x11) return {};
    // The connection belongs to Qt and must not be closed here.
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->window()->winId());
    // The length 4096 counts 32-bit units, so up to 16384 bytes of title are read.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, id, atom(connection, "_NET_WM_NAME"),
                                                atom(connection, "UTF8_STRING"), 0, 4096),
                               nullptr);
    QString title;
    if (reply) {
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
        free(reply);
    }
    return title;
}

}  // namespace vemo::test
