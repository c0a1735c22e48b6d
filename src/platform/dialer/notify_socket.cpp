/*
 * Listens on a Unix datagram socket and emits ready() with the sender's pid when an accepted
 * process sends a READY=1 line. The constructor binds the path and ties a QSocketNotifier to
 * readPending(), so delivery needs a running event loop. A failed set-up leaves fd_ at -1, and the
 * destructor then leaves the path alone.
 */
#include "platform/dialer/notify_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <cstring>
#include <optional>

namespace vemo::platform {

namespace {

struct Datagram {
    QByteArray text;
    qint64 senderPid = 0;  // 0 when the kernel gave no credentials
};

// One datagram with the sender's credentials; nothing when none is waiting.
std::optional<Datagram> receive(int fd) {
    char buffer[4096];
    iovec part{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    // The socket is non-blocking, so an empty queue also ends up here, which is what stops the
    // loop in readPending().
    if (got < 0) return std::nullopt;
    Datagram datagram{QByteArray(buffer, got), 0};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_CREDENTIALS ||
            c->cmsg_len != CMSG_LEN(sizeof(ucred)))
            continue;
        ucred credentials{};
        std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
        datagram.senderPid = credentials.pid;
    }
    return datagram;
}

bool carriesReady(const QByteArray& text) {
    // The whole line must match: "READY=1\nSTATUS=up" counts, "READY=10" does not.
    for (const QByteArray& line : text.split('\n'))
        if (line == "READY=1") return true;
    return false;
}

}  // namespace

NotifySocket::NotifySocket(QString path, SenderCheck acceptSender, QObject* parent)
    : QObject(parent), path_(std::move(path)), acceptSender_(std::move(acceptSender)) {
    const QByteArray encoded = QFile::encodeName(path_);
    sockaddr_un address{};
    // The >= keeps one byte of sun_path for the terminating zero.
    if (encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    // bind() fails on a path that already exists, even when no process listens there any more.
    unlink(encoded.constData());
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    const int on = 1;
    // Credentials are switched on before bind() makes the socket reachable, so no datagram can be
    // queued without them.
    if (setsockopt(fd_, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &NotifySocket::readPending);
}

NotifySocket::~NotifySocket() {
    // The notifier has to go first, as it must not watch a closed descriptor.
    notifier_.reset();
    if (fd_ < 0) return;
    close(fd_);
    unlink(QFile::encodeName(path_).constData());
}

void NotifySocket::readPending() {
    qint64 readySender = 0;
    // Drains the queue even after a match, so several accepted datagrams in one pass give a single
    // ready().
    while (const auto datagram = receive(fd_)) {
        if (readySender != 0 || datagram->senderPid <= 0 || !carriesReady(datagram->text)) continue;
        if (acceptSender_ && acceptSender_(datagram->senderPid)) readySender = datagram->senderPid;
    }
    // Emitted last, once the loop no longer needs fd_ or the callback.
    if (readySender != 0) emit ready(readySender);
}

}  // namespace vemo::platform
