/*
 * Answers Inhibit calls on a given bus from a thread of its own and keeps the read end of each
 * pipe whose write end it hands out, so a released lock shows as a hang-up. The constructor starts
 * the thread and waits until run() has registered the object and the service name. Calls then
 * arrive in ManagerObject on that thread and are recorded through inhibited(), while the test's
 * thread reads them back; mutex_ guards the two lists they share. The destructor ends the event
 * loop and joins the thread before it closes the read ends.
 */
#include "support/logind_stand_in.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

namespace vemo::test {

namespace {

constexpr int kStartMs = 10000;
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// All write ends of the pipe are closed: the reader sees the hang-up.
bool writersGone(int readEnd) {
    // A zero timeout makes this a look, not a wait. Bytes in the pipe alone would give POLLIN,
    // which does not count as released.
    pollfd p{readEnd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
}

}  // namespace

class ManagerObject : public QDBusVirtualObject {
  public:
    explicit ManagerObject(LogindStandIn& owner) : owner_(owner) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kManager || message.member() != QLatin1String("Inhibit"))
            return false;
        QStringList words;
        for (const QVariant& argument : message.arguments()) words << argument.toString();
        // Read once, so that an answer() call from the test's thread cannot change the case
        // halfway through.
        const LogindStandIn::Answer answer = owner_.answer_;
        // A call whose arguments are not four strings is refused even when the answer is Lock. It
        // is still recorded, with -1 for "no pipe".
        if (message.signature() != QLatin1String("ssss") ||
            answer == LogindStandIn::Answer::Refuse) {
            owner_.inhibited(words.join(u' '), -1);
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                         QStringLiteral("Permission denied")));
            return true;
        }
        if (answer == LogindStandIn::Answer::WrongType) {
            owner_.inhibited(words.join(u' '), -1);
            connection.send(message.createReply(QStringLiteral("not a descriptor")));
            return true;
        }
        int ends[2];
        // Close-on-exec keeps both ends out of programs the test starts; an inherited write end
        // would make the lock look held.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no pipe")));
            return true;
        }
        // Recorded before the reply goes out, so a client that has its answer is sure to be found
        // in inhibits().
        owner_.inhibited(words.join(u' '), ends[0]);
        {
            // The message holds a copy of its own; ours goes at once.
            const QDBusUnixFileDescriptor writeEnd(ends[1]);
            ::close(ends[1]);
            connection.send(message.createReply(QVariant::fromValue(writeEnd)));
        }
        return true;
    }

  private:
    LogindStandIn& owner_;
};

LogindStandIn::LogindStandIn(QString busAddress)
    : busAddress_(std::move(busAddress)),
      connectionName_(QStringLiteral("logind-stand-in-%1").arg(quintptr(this))) {
    start();
    for (int waited = 0; !ready_ && waited < kStartMs && isRunning(); waited += 10) msleep(10);
}

LogindStandIn::~LogindStandIn() {
    quit();
    wait();
    std::lock_guard lock(mutex_);
    for (const int fd : readEnds_) ::close(fd);
}

// The inner block destroys the local connection handle and the manager before disconnectFromBus(),
// since a connection closes only once no handle refers to it. The object is registered before the
// name, so whoever sees the name finds the object there.
void LogindStandIn::run() {
    {
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, connectionName_);
        ManagerObject manager(*this);
        if (bus.isConnected() && bus.registerVirtualObject(kPath, &manager) &&
            bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
            ready_ = true;
            exec();
        }
        ready_ = false;
        bus.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

void LogindStandIn::inhibited(const QString& call, int readEnd) {
    std::lock_guard lock(mutex_);
    inhibits_.append(call);
    if (readEnd >= 0) readEnds_.push_back(readEnd);
}

QStringList LogindStandIn::inhibits() const {
    std::lock_guard lock(mutex_);
    return inhibits_;
}

// Read ends stay in the list after release, so each call looks at all of them again: three locks
// handed out and one let go gives 2.
int LogindStandIn::heldLocks() const {
    std::lock_guard lock(mutex_);
    int held = 0;
    for (const int fd : readEnds_) held += writersGone(fd) ? 0 : 1;
    return held;
}

bool LogindStandIn::sendSignal(const QVariant& argument) {
    if (!ready_) return false;
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kManager, QStringLiteral("PrepareForSleep"));
    signal << argument;
    // Sent from the stand-in's own connection, so it comes from logind's name.
    return QDBusConnection(connectionName_).send(signal);
}

bool LogindStandIn::prepareForSleep(bool start) {
    return sendSignal(start);
}

bool LogindStandIn::sendMalformedPrepareForSleep() {
    return sendSignal(QStringLiteral("true"));
}

}  // namespace vemo::test
