/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal by way of a pipe. The handler writes the
 * signal number as one byte; a socket notifier then wakes the event loop of the watcher's thread,
 * where drain() emits it.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

#include "platform/signals/termination.h"

namespace vemo::platform {

namespace {

// The write end of the self-pipe; the signal handler may only touch async-signal-safe state.
std::atomic<int> g_pipeWrite{-1};

void onSignal(int signalNumber) {
    // write may change errno under the code that was interrupted, so it is put back at the end.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const int fd = g_pipeWrite.load();
    if (fd >= 0) {
        // The pipe does not block: if it is full the byte is dropped, but earlier ones are still
        // waiting to be read.
        const ssize_t written = ::write(fd, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

constexpr int kWatched[] = {SIGTERM, SIGINT, SIGHUP};

bool installHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted carry on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

class PosixTerminationWatcher : public TerminationWatcher {
  public:
    PosixTerminationWatcher(QObject* parent, int readFd, int writeFd)
        : TerminationWatcher(parent),
          readFd_(readFd),
          writeFd_(writeFd),
          notifier_(readFd, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    }

    // Without a watcher the signals must end the process again rather than vanish in the pipe.
    ~PosixTerminationWatcher() override {
        // The handlers go first, then the descriptor is withdrawn and the notifier stopped, and
        // only then are the pipe ends closed, so a signal is not written to a closed descriptor.
        for (int s : kWatched) installHandler(s, SIG_DFL);
        g_pipeWrite.store(-1);
        notifier_.setEnabled(false);
        ::close(writeFd_);
        ::close(readFd_);
    }

  private:
    // Reads until the pipe is empty; without O_NONBLOCK the last read would hang the event loop.
    void drain() {
        unsigned char byte = 0;
        while (::read(readFd_, &byte, 1) == 1) emit terminationRequested(byte);
    }

    int readFd_;
    int writeFd_;
    QSocketNotifier notifier_;
};

}  // namespace

TerminationWatcher* watchTermination(QObject* parent) {
    if (g_pipeWrite.load() >= 0) return nullptr;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    auto* watcher = new PosixTerminationWatcher(parent, fds[0], fds[1]);
    // Published before the handlers are installed, so the first signal already finds the pipe.
    g_pipeWrite.store(fds[1]);
    for (int s : kWatched) installHandler(s, onSignal);
    return watcher;
}

}  // namespace vemo::platform
