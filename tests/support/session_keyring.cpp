/*
 * Starts a private D-Bus daemon and then a keyring daemon on it, and points this process at that
 * bus only once both are up. The constructor runs the two steps in order, since the keyring needs
 * the address the bus prints. A step that fails leaves its reason in the failure text and the
 * process's bus address unchanged. The destructor stops both daemons and puts the saved address
 * back.
 */
#include "support/session_keyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

namespace vemo::test {

namespace {

// Bounds each wait on its own, not the whole start.
constexpr int kStartDeadlineMs = 15000;
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// Whether the Secret Service owns its name on the bus at address.
bool serviceRegistered(const QString& address) {
    // The connection object lives in the inner block so that it is gone before its name is
    // disconnected; the name is then free for the next probe of the polling loop.
    const QString name = QStringLiteral("vemo-test-keyring-probe");
    bool registered = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        registered = bus.isConnected() && bus.interface()->isServiceRegistered(kSecretService);
    }
    QDBusConnection::disconnectFromBus(name);
    return registered;
}

// Asks first and kills only after 5 seconds, so stopping one process takes at most about 10
// seconds.
void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

SessionKeyring::SessionKeyring() : savedAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    if (!home_.isValid()) {
        failure_ = QStringLiteral("no temporary folder for the keyring's home");
        return;
    }
    if (startBus() && startKeyring()) qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

SessionKeyring::~SessionKeyring() {
    // The keyring is a client of the bus, so it ends while its bus still runs.
    stopProcess(keyring_);
    stopProcess(bus_);
    // An empty saved value means the variable was unset or empty before; either way it is removed.
    if (savedAddress_.isEmpty()) {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_);
    }
}

bool SessionKeyring::startBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    // Without forking, the daemon stays the direct child that the destructor can stop.
    bus_.start(program, {"--session", "--nofork", "--print-address=1",
                         "--address=unix:path=" + home_.filePath("bus")});
    // The address counts once a whole line has arrived. The wait also ends when time runs out or
    // the daemon exits, and the empty line then read becomes the failure.
    QDeadlineTimer deadline(kStartDeadlineMs);
    while (!bus_.canReadLine() &&
           bus_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    if (address_.isEmpty()) failure_ = QStringLiteral("the private session bus did not start");
    return !address_.isEmpty();
}

bool SessionKeyring::startKeyring() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (program.isEmpty()) {
        failure_ = QStringLiteral("gnome-keyring-daemon is not installed");
        return false;
    }
    const QString runtime = home_.filePath("run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The address goes into the child's environment explicitly, because this process's own
    // variable still names the old bus at this point.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", home_.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", runtime);
    keyring_.setProcessEnvironment(env);
    keyring_.start(program, {"--foreground", "--unlock", "--components=secrets"});
    if (!keyring_.waitForStarted(kStartDeadlineMs)) {
        failure_ = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    // The login keyring is made and unlocked with the password read from standard input.
    keyring_.write("test");
    keyring_.waitForBytesWritten(kStartDeadlineMs);
    // The end of input marks the end of the password.
    keyring_.closeWriteChannel();
    QDeadlineTimer deadline(kStartDeadlineMs);
    while (!serviceRegistered(address_)) {
        if (deadline.hasExpired() || keyring_.state() == QProcess::NotRunning) {
            failure_ = QStringLiteral("the Secret Service did not come up on the private bus: ") +
                       QString::fromUtf8(keyring_.readAllStandardError());
            return false;
        }
        // With 50 ms between probes, at most about 300 fit into the 15 seconds.
        QThread::msleep(50);
    }
    return true;
}

}  // namespace vemo::test
