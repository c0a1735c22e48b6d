#include "platform/dialer/notify_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <cstring>

namespace vemo::platform {

NotifySocket::NotifySocket(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)) {
    const QByteArray encoded = QFile::encodeName(path_);
    sockaddr_un address{};
    if (encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    unlink(encoded.constData());
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &NotifySocket::readPending);
}

NotifySocket::~NotifySocket() {
    notifier_.reset();
    if (fd_ < 0) return;
    close(fd_);
    unlink(QFile::encodeName(path_).constData());
}

void NotifySocket::readPending() {
    char buffer[4096];
    bool sawReady = false;
    for (;;) {
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got < 0) break;
        for (const QByteArray& line : QByteArray(buffer, got).split('\n'))
            if (line == "READY=1") sawReady = true;
    }
    if (sawReady) emit ready();
}

}  // namespace vemo::platform
