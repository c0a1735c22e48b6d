/*
 * Takes an exclusive, non-blocking flock on a file beside the hive and keeps the descriptor open
 * for as long as the lock is held. The winner writes its name and pid into the file, and a loser
 * reads that line back through its own descriptor before closing it. The line only feeds messages
 * and never decides who holds the lock.
 */
#include "platform/instance/machine_hive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

namespace vemo::platform {

const QString MachineHiveLock::kClient = QStringLiteral("vemoipclient");
const QString MachineHiveLock::kHelper = QStringLiteral("vemoipclient-helper");

namespace {

// A holder line is short; anything longer is not one.
constexpr qsizetype kMaxHolderLine = 64;

std::optional<MachineHiveLock::Holder> readHolder(int fd) {
    char buffer[kMaxHolderLine + 1];
    // The buffer has one byte more than the limit, so an overlong file shows as 65 bytes and is
    // refused instead of being cut to fit.
    const ssize_t got = ::pread(fd, buffer, sizeof(buffer), 0);
    if (got <= 0 || got > kMaxHolderLine) return std::nullopt;
    static const QRegularExpression kLine(QRegularExpression::anchoredPattern(
        QStringLiteral("([a-z][a-z-]{0,31}) ([1-9][0-9]{0,9})\n")));
    const QRegularExpressionMatch match =
        kLine.match(QString::fromLatin1(buffer, static_cast<qsizetype>(got)));
    // The whole content must match, closing newline included, so a half-written line counts as no
    // holder. "vemoipclient 42\n" gives that name and pid 42.
    if (!match.hasMatch()) return std::nullopt;
    return MachineHiveLock::Holder{match.captured(1), match.captured(2).toLongLong()};
}

}  // namespace

MachineHiveLock::MachineHiveLock(const QString& machineHivePath)
    : path_(machineHivePath + QStringLiteral(".client.lock")) {}

MachineHiveLock::~MachineHiveLock() {
    release();
}

void MachineHiveLock::release() {
    // Closing the descriptor gives up the lock; the file itself stays, so later starts lock the
    // same one.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

MachineHiveLock::Result MachineHiveLock::take(const QString& holderName) {
    if (held()) return Result::Held;
    holder_.reset();
    error_.clear();
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Close-on-exec: a dial's pppd must not keep the journal's owner alive after it ends.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    const auto unavailable = [this](int error) {
        error_ = QStringLiteral("cannot lock %1: %2")
                     .arg(path_, QString::fromLocal8Bit(::strerror(error)));
        return Result::Unavailable;
    };
    if (fd < 0) return unavailable(errno);
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since readHolder and close may both overwrite errno.
        const int error = errno;
        if (error == EWOULDBLOCK) holder_ = readHolder(fd);
        ::close(fd);
        return error == EWOULDBLOCK ? Result::Taken : unavailable(error);
    }
    fd_ = fd;
    // Who holds it is only told; the lock itself is what counts, so a failed write is no loss.
    const QByteArray line = holderName.toLatin1() + ' ' + QByteArray::number(::getpid()) + '\n';
    // Emptied first, or a shorter line would leave the tail of a longer earlier one behind it.
    if (::ftruncate(fd_, 0) == 0)
        (void)!::pwrite(fd_, line.constData(), static_cast<std::size_t>(line.size()), 0);
    return Result::Held;
}

QString MachineHiveLock::describeHolder() const {
    if (!holder_) return QStringLiteral("another client");
    return QStringLiteral("%1 (pid %2)").arg(holder_->name).arg(holder_->pid);
}

}  // namespace vemo::platform
