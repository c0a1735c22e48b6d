/*
 * Follows logind's PrepareForSleep signal over D-Bus and holds its delay lock as an open file
 * descriptor. The constructor reaches the bus, looks for logind and subscribes; the first step
 * that fails is told in problem_ and leaves watching_ false, which makes holdSleep refuse. A lock
 * taken by holdSleep lives in lockFd_, where -1 means none. An announced sleep emits sleepComing
 * and then closes the descriptor, so holdSleep has to be called again to delay the next sleep.
 */
#include "platform/sleep/sleep_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>
#include <atomic>

namespace vemo::platform {

namespace {

Q_LOGGING_CATEGORY(sleepLog, "vemoipclient.sleep")

// logind answers Inhibit at once; a bus that does not answer must not hold up a connect.
constexpr int kInhibitCallMs = 3000;

// Qt finds bus connections by name, so two watches sharing one would share the connection, and the
// first destroyed would cut off the other.
QString nextConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("vemo-sleep-watch-%1").arg(++count);
}

QDBusConnection openBus(const QString& busAddress, const QString& name) {
    if (busAddress.isEmpty()) return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(busAddress, name);
}

}  // namespace

// connectionName_ must be declared before bus_, whose initializer reads it. It stays empty for the
// system bus, a connection Qt shares across the process, and the destructor then leaves that
// connection open.
SleepWatch::SleepWatch(const QString& busAddress, QObject* parent)
    : QObject(parent),
      connectionName_(busAddress.isEmpty() ? QString() : nextConnectionName()),
      bus_(openBus(busAddress, connectionName_)) {
    const QString busName = busAddress.isEmpty() ? QStringLiteral("the system bus")
                                                 : QStringLiteral("bus ") + busAddress;
    if (!bus_.isConnected()) {
        problem_ =
            QStringLiteral("%1 cannot be reached (%2)").arg(busName, bus_.lastError().message());
    } else if (!bus_.interface() || !bus_.interface()
                                         ->isServiceRegistered(QString::fromLatin1(kLogindService))
                                         .value()) {
        problem_ = QStringLiteral("%1 has no %2").arg(busName, QString::fromLatin1(kLogindService));
    } else if (!bus_.connect(QString::fromLatin1(kLogindService), QString::fromLatin1(kLogindPath),
                             QString::fromLatin1(kLogindManager), QStringLiteral("PrepareForSleep"),
                             this, SLOT(prepareForSleep(bool)))) {
        problem_ = QStringLiteral("PrepareForSleep on %1 cannot be followed (%2)")
                       .arg(busName, bus_.lastError().message());
    } else {
        watching_ = true;
        return;
    }
    qCInfo(sleepLog,
           "suspend is not watched: %s; a link that sleeps is found dead only by its "
           "echo and the drop check",
           qUtf8Printable(problem_));
}

SleepWatch::~SleepWatch() {
    releaseSleep();
    if (watching_)
        bus_.disconnect(QString::fromLatin1(kLogindService), QString::fromLatin1(kLogindPath),
                        QString::fromLatin1(kLogindManager), QStringLiteral("PrepareForSleep"),
                        this, SLOT(prepareForSleep(bool)));
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

bool SleepWatch::holdSleep() {
    if (holdingSleep()) return true;
    if (!watching_) {
        lastError_ = problem_;
        return false;
    }
    if (!(bus_.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        lastError_ = QStringLiteral("the bus passes no file descriptors");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kLogindService), QString::fromLatin1(kLogindPath),
        QString::fromLatin1(kLogindManager), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("vemoipclient")
         << QStringLiteral("The VPN link is hung up and its routes and DNS put back first")
         << QStringLiteral("delay");
    // Blocks the calling thread for up to 3 seconds; a timeout comes back as an error message and
    // so takes the branch below.
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kInhibitCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        lastError_ = QStringLiteral("logind refused the sleep delay: %1").arg(reply.errorMessage());
        return false;
    }
    // "h" is the D-Bus signature of a single file descriptor, so passing this test also guarantees
    // the argument that at(0) reads.
    if (reply.signature() != QLatin1String("h")) {
        lastError_ =
            QStringLiteral("logind answered Inhibit with \"%1\" instead of a file descriptor")
                .arg(reply.signature());
        return false;
    }
    // handed closes its own descriptor when it goes out of scope, so its number cannot simply be
    // stored. Close-on-exec keeps the copy out of programs the client starts, which would
    // otherwise hold the lock past releaseSleep.
    const auto handed = reply.arguments().at(0).value<QDBusUnixFileDescriptor>();
    // Our own copy: the lock lasts exactly as long as this descriptor is open.
    const int fd = handed.isValid() ? ::fcntl(handed.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        lastError_ = QStringLiteral("logind's sleep delay came without a usable descriptor");
        return false;
    }
    lockFd_ = fd;
    lastError_.clear();
    return true;
}

void SleepWatch::releaseSleep() {
    if (lockFd_ < 0) return;
    ::close(lockFd_);
    // Makes a second release do nothing; closing the old number again could hit an unrelated
    // descriptor that has since been given it.
    lockFd_ = -1;
}

void SleepWatch::prepareForSleep(bool start) {
    if (!start) {
        emit resumed();
        return;
    }
    // Directly connected handlers run inside this emit, while the lock still holds the sleep back;
    // work they merely queue would run after the release below.
    emit sleepComing();
    releaseSleep();
}

}  // namespace vemo::platform
