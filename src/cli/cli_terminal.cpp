#include "cli/cli_terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <iterator>

namespace vemo::cli {

namespace {

// The settings to put back when a signal ends the program while echo is off. A signal handler
// can reach nothing else; only the one EchoOff alive (there is one prompt at a time) sets it.
struct EchoRestore {
    int fd = -1;
    termios saved{};
};
EchoRestore echoRestore;
volatile sig_atomic_t echoRestoreArmed = 0;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// Ctrl-C (or Ctrl-Z) at the prompt: the terminal gets its echo back before the signal takes its
// default course, or the user's shell would be left typing blind.
extern "C" void restoreEchoAndRaise(int signalNumber) {
    if (echoRestoreArmed) tcsetattr(echoRestore.fd, TCSAFLUSH, &echoRestore.saved);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Echo off for the life of the guard; the terminal's settings come back however the read ends,
// a signal that ends the program included.
class EchoOff {
  public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        echoRestore = {fd_, saved_};
        echoRestoreArmed = 1;
        struct sigaction action {};
        action.sa_handler = restoreEchoAndRaise;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            sigaction(kEndSignals[i], &action, &previous_[i]);
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
        if (!echoRestoreArmed) return;
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            sigaction(kEndSignals[i], &previous_[i], nullptr);
        echoRestoreArmed = 0;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int fd_;
    termios saved_{};
    struct sigaction previous_[std::size(kEndSignals)]{};
    bool active_ = false;
};

// Bytes up to the line end, one read at a time so nothing after the line is taken from a pipe
// another reader may share; none when the input ends first or the line is too long.
std::optional<QByteArray> readLineBytes(int fd) {
    QByteArray line;
    // Room for the longest line up front: no growth leaves copies of a password behind.
    line.reserve(kMaxInputBytes + 1);
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (line.isEmpty()) return std::nullopt;
            return line;  // a last line without its line end
        }
        if (byte == '\n') return line;
        if (line.size() >= kMaxInputBytes) return std::nullopt;
        line.append(byte);
    }
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

}  // namespace

bool standardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

std::optional<QString> readInputLine(const QString& prompt, bool hidden) {
    const bool terminal = standardInputIsTerminal();
    std::optional<QByteArray> bytes;
    {
        // Echo goes off before the prompt shows: nothing typed after it is ever echoed.
        std::optional<EchoOff> quiet;
        if (terminal && hidden) quiet.emplace(STDIN_FILENO);
        if (terminal) {
            std::fputs(prompt.toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
        }
        bytes = readLineBytes(STDIN_FILENO);
    }
    if (!bytes) return std::nullopt;
    if (bytes->endsWith('\r')) bytes->chop(1);
    QString text = QString::fromUtf8(*bytes);
    bytes->fill('\0');
    if (hasControlCharacter(text)) return std::nullopt;
    return text;
}

QString printable(const QString& text) {
    QString safe = text;
    // Format characters (a right-to-left override among them) would reorder what the terminal
    // shows around them as surely as an escape sequence would.
    for (QChar& c : safe)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar::ReplacementCharacter;
    return safe;
}

}  // namespace vemo::cli
