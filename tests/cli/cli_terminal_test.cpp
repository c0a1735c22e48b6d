// The password typed on a terminal: the program's standard input is a pseudo-terminal of the
// test's own, the test types as a user would and reads what the terminal echoed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>

#include "cli_process.h"

namespace vemo {
namespace {

// A pseudo-terminal pair, both ends held by the test for its whole life (a closed far end would
// end the terminal under the child).
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name) slave_ = ::open(name, O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    int slave() const { return slave_; }
    void type(const QByteArray& keys) const {
        ASSERT_EQ(::write(master_, keys.constData(), static_cast<size_t>(keys.size())),
                  keys.size());
    }
    // What the terminal shows so far (its echo), without waiting.
    QByteArray shown() const {
        QByteArray all;
        pollfd ready{master_, POLLIN, 0};
        char buffer[256];
        while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            all.append(buffer, got);
        }
        return all;
    }
    bool echoes() const {
        termios settings{};
        return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO);
    }

  private:
    int master_ = -1;
    int slave_ = -1;
};

// The client asking for demo's password on terminal, stopped at its prompt; false (the child
// stopped) when no prompt came.
class CliTerminalTest : public test::CliTest {
  protected:
    bool startAtPasswordPrompt(QProcess& process, const PseudoTerminal& terminal) {
        process.setProcessEnvironment(env);
        const int slave = terminal.slave();
        process.setChildProcessModifier([slave] { ::dup2(slave, STDIN_FILENO); });
        process.start(test::cliBinary(), {"--language", "en", "login", "demo"});
        if (!process.waitForStarted(30000)) {
            ADD_FAILURE() << process.errorString().toStdString();
            return false;
        }
        process.setReadChannel(QProcess::StandardError);
        const QDeadlineTimer deadline(60000);
        while (!err.contains("Password for demo: ") && process.state() == QProcess::Running &&
               !deadline.hasExpired()) {
            process.waitForReadyRead(1000);
            err += process.readAllStandardError();
        }
        if (err.contains("Password for demo: ")) return true;
        process.kill();
        process.waitForFinished(30000);
        ADD_FAILURE() << "no password prompt came: " << err.toStdString();
        return false;
    }
    bool waitForEnd(QProcess& process, const char* what) {
        if (process.waitForFinished(60000)) return true;
        process.kill();
        process.waitForFinished(30000);
        ADD_FAILURE() << what;
        return false;
    }

    QByteArray err;
};

// Typed after the prompt, the password is not echoed; the terminal echoes again afterwards.
TEST_F(CliTerminalTest, APasswordTypedOnTheTerminalIsNotEchoed) {
    startDemo();
    const PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok()) << "no pseudo-terminal";
    ASSERT_TRUE(terminal.echoes());
    QProcess process;
    ASSERT_TRUE(startAtPasswordPrompt(process, terminal));
    terminal.type("demo123\n");
    ASSERT_TRUE(waitForEnd(process, "the login did not end after the password was typed"));
    EXPECT_EQ(process.exitCode(), 0) << (err + process.readAllStandardError()).toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("Logged in as demo: "));
    const QByteArray shown = terminal.shown();
    EXPECT_FALSE(shown.contains("demo123")) << "echoed: " << shown.toStdString();
    EXPECT_TRUE(terminal.echoes()) << "the terminal was left without echo";
}

// Ctrl-C (or a kill) at the prompt ends the program as the signal would, with the terminal's
// echo back: the user's shell is not left typing blind.
TEST_F(CliTerminalTest, ASignalAtThePromptGivesTheTerminalItsEchoBack) {
    startDemo();
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok()) << "no pseudo-terminal";
        QProcess process;
        err.clear();
        ASSERT_TRUE(startAtPasswordPrompt(process, terminal));
        ASSERT_FALSE(terminal.echoes()) << "echo is off while the password is typed";
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        ASSERT_TRUE(waitForEnd(process, "the signal did not end the login"));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        EXPECT_TRUE(terminal.echoes()) << "the terminal was left without echo";
    }
}

}  // namespace
}  // namespace vemo
