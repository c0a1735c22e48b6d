#pragma once
// Tests that need a real X server: the test runs again in a child process of the same test
// executable on a private Xvfb display with the xcb platform, and the parent reports its result.
// Inside the child a tray host (trayer) can be started and stopped, and the title the window
// manager would show can be read back.
//
//     TEST(Suite, Name) {
//         VEMO_RUN_UNDER_X();
//         ... the test on the X display ...
//     }

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <memory>

class QWidget;

namespace vemo::test {

// Whether this process draws on an X server through the xcb platform.
bool onX();

// A private Xvfb server (local connections only) for as long as the object lives.
class XvfbServer {
  public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    static bool installed();
    // Starts the server; openToEveryone lets any local user draw on it (a client started as
    // another user than the test's). On failure problem says why.
    bool start(QString* problem, bool openToEveryone = false);
    // ":N" once started.
    const QString& display() const { return display_; }
    // Ends the server at once (SIGKILL), as a display that goes away.
    void kill();

  private:
    std::unique_ptr<QProcess> process_;
    QString display_;
};

struct XRun {
    bool skipped = false;
    QString reason;  // why the run was skipped
    int exitCode = -1;
    QString output;  // the child's output, for the failure message
};
// Starts Xvfb and runs the current test in a child on it.
XRun runCurrentTestUnderX();

// A system tray host on the current display for as long as the object lives.
class TrayHost {
  public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;
    // false when the host did not start or did not take the tray within a generous deadline.
    bool start();

  private:
    std::unique_ptr<QProcess> process_;
};

// _NET_WM_NAME of the widget's top-level X window, as the platform set it.
QString windowManagerTitle(QWidget* window);

}  // namespace vemo::test

#define VEMO_RUN_UNDER_X()                                                       \
    do {                                                                         \
        if (!::vemo::test::onX()) {                                              \
            const ::vemo::test::XRun run = ::vemo::test::runCurrentTestUnderX(); \
            if (run.skipped) GTEST_SKIP() << run.reason.toStdString();           \
            ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();              \
            return;                                                              \
        }                                                                        \
    } while (false)
