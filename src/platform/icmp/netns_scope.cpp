/*
 * Moves the calling thread into another network namespace and back again when the object is
 * destroyed. The constructor keeps a descriptor of the thread's original namespace in home_, and
 * the destructor switches back only while that descriptor is held. Both must therefore run on the
 * same thread.
 */
#include "platform/icmp/netns_scope.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QtGlobal>
#include <cerrno>
#include <cstring>

namespace vemo::platform {

namespace {

QString namespaceFile(const QString& path) {
    return path.contains(QLatin1Char('/')) ? path : QStringLiteral("/run/netns/") + path;
}

QString systemError(const QString& what) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

NetnsScope::NetnsScope(const QString& namespacePath) {
    if (namespacePath.isEmpty()) return;
    const QByteArray target = namespaceFile(namespacePath).toLocal8Bit();
    const int targetFd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    if (targetFd < 0) {
        error_ = systemError(QString::fromLocal8Bit(target));
        return;
    }
    // Opened before the switch, because afterwards this path would lead to the new namespace.
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home_ < 0) {
        error_ = systemError(QStringLiteral("/proc/thread-self/ns/net"));
    } else if (::setns(targetFd, CLONE_NEWNET) != 0) {
        // The text is built before close, which may change errno.
        error_ = systemError(QStringLiteral("setns ") + QString::fromLocal8Bit(target));
        ::close(home_);
        home_ = -1;
    }
    ::close(targetFd);
}

NetnsScope::~NetnsScope() {
    if (home_ < 0) return;
    // A thread left in the wrong namespace would send later traffic to the wrong network.
    if (::setns(home_, CLONE_NEWNET) != 0) qFatal("cannot return to the home network namespace");
    ::close(home_);
}

}  // namespace vemo::platform
