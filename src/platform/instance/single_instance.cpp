#include "platform/instance/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>

namespace vemo::platform {

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShowAnswer = "shown\n";

void closeLock(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

}  // namespace

SingleInstance::SingleInstance(QString runtimeDir, QString machineHivePath, QObject* parent)
    : QObject(parent),
      runtimeDir_(std::move(runtimeDir)),
      machineLockPath_(machineHivePath + QStringLiteral(".client.lock")) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    closeLock(&machineLock_);
    closeLock(&runtimeLock_);
}

QString SingleInstance::defaultRuntimeDir() {
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty() && QDir::isAbsolutePath(session)) return session;
    return ::geteuid() == 0 ? QStringLiteral("/run") : QDir::tempPath();
}

QString SingleInstance::socketPath() const {
    return QDir(runtimeDir_).filePath(QStringLiteral("vemoipclient.socket"));
}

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
    closeLock(fd);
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
    if (lockFile(machineLockPath_, &machineLock_) == Lock::Taken) {
        takenLock_ = machineLockPath_;
        closeLock(&runtimeLock_);
        return false;
    }
    return true;
}

bool SingleInstance::listen() {
    if (!held()) return false;
    if (!server_) server_ = new QLocalServer(this);
    // The lock is held, so a socket file left here belongs to a client that is gone.
    QLocalServer::removeServer(socketPath());
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::answer,
            Qt::UniqueConnection);
    return server_->listen(socketPath());
}

void SingleInstance::answer() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            if (!peer->canReadLine()) return;
            if (peer->readLine() != kShowRequest) {
                peer->disconnectFromServer();
                return;
            }
            emit showRequested();
            peer->write(kShowAnswer);
            peer->flush();
            peer->disconnectFromServer();
        });
    }
}

bool SingleInstance::askRunningClientToShow(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine() == kShowAnswer;
}

}  // namespace vemo::platform
