#include "platform/firewall/firewall_watch.h"

#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "platform/firewall/firewall.h"

namespace vemo::platform {

FirewallWatch::FirewallWatch(Firewall& firewall, QObject* parent)
    : QObject(parent), firewall_(firewall) {}

FirewallWatch::~FirewallWatch() {
    stop();
}

bool FirewallWatch::start() {
    stop();
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_NETFILTER);
    if (fd < 0) {
        error_ = QStringLiteral("cannot open a netfilter netlink socket: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    const int group = NFNLGRP_NFTABLES;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        setsockopt(fd, SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
        error_ = QStringLiteral("cannot subscribe to nftables notifications: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        close(fd);
        return false;
    }
    fd_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &FirewallWatch::readPending);
    error_.clear();
    expectTable();
    return true;
}

void FirewallWatch::expectTable() {
    if (fd_ < 0) return;
    expected_ = true;
    // Subscribed first, checked second: a loss at any time after the table was applied is seen.
    queueCheck();
}

void FirewallWatch::stop() {
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    expected_ = false;
    checkQueued_ = false;
}

void FirewallWatch::readPending() {
    // What the notifications say is not needed: the table's presence is asked afterwards. They
    // are only drained, and an overrun (ENOBUFS, notifications lost) calls for the same check.
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n >= 0) continue;
        if (errno == EINTR || errno == ENOBUFS) continue;
        break;
    }
    if (expected_) queueCheck();
}

void FirewallWatch::queueCheck() {
    if (checkQueued_) return;
    // Queued so that a burst read over several wake-ups (a flush of a large ruleset) is checked
    // once, when the event loop comes back.
    checkQueued_ = true;
    QMetaObject::invokeMethod(this, &FirewallWatch::check, Qt::QueuedConnection);
}

void FirewallWatch::check() {
    if (!checkQueued_) return;
    checkQueued_ = false;
    if (!expected_ || fd_ < 0) return;
    if (firewall_.tablePresent()) return;
    expected_ = false;
    emit tableGone();
}

}  // namespace vemo::platform
