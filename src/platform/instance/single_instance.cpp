/*
 * Lets one client run at a time and gives later starts a way to reach it. claim takes the runtime
 * folder's lock and then the one beside the machine hive; listen, which needs a successful claim,
 * opens a Unix socket whose peers are served from the event loop. A start that lost the claim
 * connects to that socket with askRunningClientToShow, sends one line and waits for one line back.
 * Teardown runs the other way round, socket first and locks last.
 */
#include "platform/instance/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vemo::platform {

namespace {

// A stream socket keeps no message boundaries, so the newline marks where each line ends.
const QByteArray kShowRequest = "show\n";
const QByteArray kShowAnswer = "shown\n";

// A request or answer longer than this is not one of ours.
constexpr qsizetype kMaxLine = 64;

// Resetting to -1 makes a second call harmless and is also what held() and stopListening test for.
void closeFd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name that exactly fills sun_path is refused too: the zeroed byte left after the copy ends
    // the string that unlink and chmod read.
    if (name.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return address;
}

// Only a process of the same user may ask this client anything.
bool peerIsSameUser(int peer) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

// Waits for fd to become ready for events until deadline; false on a timeout or an error.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd watched{fd, events, 0};
        // The remaining time is worked out anew on each pass, so signals that interrupt poll do
        // not stretch the total wait.
        const int rc = ::poll(&watched, 1, static_cast<int>(deadline.remainingTime()));
        if (rc > 0) return true;
        if (rc == 0 || errno != EINTR) return false;
    }
}

}  // namespace

SingleInstance::SingleInstance(QString runtimeDir, QString machineHivePath, QObject* parent)
    : QObject(parent), runtimeDir_(std::move(runtimeDir)), machineLock_(machineHivePath) {}

SingleInstance::~SingleInstance() {
    // The socket file goes while the locks are still held. Were they released first, a new client
    // could claim and bind its own socket, and this one would then delete it.
    stopListening();
    machineLock_.release();
    closeFd(&runtimeLock_);
}

QString SingleInstance::defaultRuntimeDir() {
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value would mean a different folder for each working directory, and two starts
    // would not find each other's lock.
    if (!session.isEmpty() && QDir::isAbsolutePath(session)) return session;
    return ::geteuid() == 0 ? QStringLiteral("/run") : QDir::tempPath();
}

QString SingleInstance::socketPath() const {
    return QDir(runtimeDir_).filePath(QStringLiteral("vemoipclient.socket"));
}

// On any result but Held, *fd is left at -1, so the caller's descriptor doubles as the record of
// whether the lock is owned. For Unavailable, errno still holds the cause on return, and claim
// reads it for its message.
SingleInstance::Lock SingleInstance::lockFile(const QString& path, int* fd) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    *fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (*fd < 0) return Lock::Unavailable;
    int rc = 0;
    do {
        rc = ::flock(*fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return Lock::Held;
    const int error = errno;
    closeFd(fd);
    // Put back because closing the file may have changed it.
    errno = error;
    return error == EWOULDBLOCK ? Lock::Taken : Lock::Unavailable;
}

bool SingleInstance::claim() {
    if (held()) return true;
    takenLock_.clear();
    lockError_.clear();
    const QString runtimePath = QDir(runtimeDir_).filePath(QStringLiteral("vemoipclient.lock"));
    // Without its own lock a start could not tell a second client from the first: it must not
    // go on as if it were alone.
    switch (lockFile(runtimePath, &runtimeLock_)) {
        case Lock::Held:
            break;
        case Lock::Taken:
            takenLock_ = runtimePath;
            return false;
        case Lock::Unavailable:
            lockError_ = QStringLiteral("cannot lock %1: %2")
                             .arg(runtimePath, QString::fromLocal8Bit(::strerror(errno)));
            return false;
    }
    // Only Taken fails the claim; Unavailable passes with the runtime lock alone, and
    // holdsJournal() then stays false.
    if (machineLock_.take(MachineHiveLock::kClient) == MachineHiveLock::Result::Taken) {
        takenLock_ = machineLock_.path();
        // Given back so that held() is false again and a later claim starts from nothing, rather
        // than returning true with half the locks.
        closeFd(&runtimeLock_);
        return false;
    }
    return true;
}

bool SingleInstance::listen() {
    if (!held()) return false;
    // Makes a repeated call start afresh, dropping the old listener and its unanswered peers.
    stopListening();
    const std::optional<sockaddr_un> address = socketAddress(socketPath());
    if (!address) return false;
    // The lock is held, so a socket file left here belongs to a client that is gone.
    ::unlink(address->sun_path);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return false;
    // The mode is narrowed between bind and listen: until listen succeeds connections are refused,
    // so no peer gets in under the wider permissions bind may have left.
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(listener_, 4) != 0) {
        closeFd(&listener_);
        return false;
    }
    listenerNotifier_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(listenerNotifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
    return true;
}

void SingleInstance::stopListening() {
    // Notifiers are deleted before their descriptors are closed, so the event loop never watches a
    // closed or reused number.
    delete listenerNotifier_;
    listenerNotifier_ = nullptr;
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
        delete it->notifier;
        ::close(it.key());
    }
    peers_.clear();
    // A start whose claim failed also comes through here from its destructor. It never listened,
    // so it must leave the socket file alone: that one belongs to the running client.
    if (listener_ < 0) return;
    closeFd(&listener_);
    if (const std::optional<sockaddr_un> address = socketAddress(socketPath()))
        ::unlink(address->sun_path);
}

void SingleInstance::acceptPeers() {
    // One wake-up may stand for several waiting connections, so they are accepted until the
    // non-blocking accept4 has no more to give.
    for (;;) {
        const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) return;
        if (!peerIsSameUser(peer)) {
            ::close(peer);
            continue;
        }
        // Read when the request arrives; the peer writes it right after connecting.
        auto* notifier = new QSocketNotifier(peer, QSocketNotifier::Read, this);
        peers_.insert(peer, Peer{notifier, {}});
        // The descriptor number is captured rather than a pointer into peers_, whose entries can
        // move when the hash grows; readPeer looks the entry up again.
        connect(notifier, &QSocketNotifier::activated, this, [this, peer] { readPeer(peer); });
    }
}

// Collects a peer's request over as many wake-ups as it takes, then answers at most once and drops
// the peer. Anything but the exact request is closed without an answer.
void SingleInstance::readPeer(int peer) {
    const auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    QByteArray& request = it->request;
    char buffer[kMaxLine];
    const ssize_t got = ::recv(peer, buffer, sizeof(buffer), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got > 0) request.append(buffer, got);
    const bool complete = request.contains('\n');
    // Waits for more only while data came, no newline is in it and the limit is not reached. "sh"
    // waits, and a following "ow\n" completes the request; a closed connection or a read error
    // falls through to the cleanup.
    if (got > 0 && !complete && request.size() < kMaxLine) return;
    if (complete && request == kShowRequest) {
        // Emitted before the answer goes out, so directly connected receivers have run by the time
        // the other start reads its confirmation.
        emit showRequested();
        ::send(peer, kShowAnswer.constData(), static_cast<std::size_t>(kShowAnswer.size()),
               MSG_NOSIGNAL);
    }
    QSocketNotifier* notifier = it->notifier;
    peers_.erase(it);
    notifier->setEnabled(false);
    // Deleted later because this method runs inside the notifier's own activated signal; it is
    // disabled at once, as the descriptor is about to be closed.
    notifier->deleteLater();
    ::close(peer);
}

bool SingleInstance::askRunningClientToShow(int timeoutMs) const {
    const std::optional<sockaddr_un> address = socketAddress(socketPath());
    if (!address) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // One deadline covers all pieces of the answer together, not each read separately.
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray answer;
    bool sent =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
        ::send(fd, kShowRequest.constData(), static_cast<std::size_t>(kShowRequest.size()),
               MSG_NOSIGNAL) == kShowRequest.size();
    while (sent && !answer.contains('\n') && answer.size() < kMaxLine &&
           waitFor(fd, POLLIN, deadline)) {
        char buffer[kMaxLine];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the other side closed without answering, as acceptPeers does for another
        // user's process.
        if (got <= 0) break;
        answer.append(buffer, got);
    }
    closeFd(&fd);
    // A partial or different answer counts as none, and so does a failed connect, which leaves
    // answer empty.
    return answer == kShowAnswer;
}

}  // namespace vemo::platform
