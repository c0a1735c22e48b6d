/*
 * Keeps one unpacked copy of the systemd-resolved package in the build tree and runs its daemon
 * inside a test's network namespace, tied to the test's own bus. The constructor does the whole
 * start in order: get the program, launch it through `ip netns exec`, then poll the bus until the
 * daemon owns its name. A step that fails leaves its reason in error_, which is what ok() looks
 * at. Later resolvectl calls use the same unpacked tree, namespace and bus address, and the
 * destructor ends the daemon.
 */
#include "real_resolved.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcessEnvironment>

#include "support/netns_fixture.h"

namespace vemo::test {

namespace {

// Limits each single wait in runIn. The fetch lock uses twice this, 240 s, because its holder may
// run two programs one after the other.
constexpr int kProgramMs = 120000;
constexpr int kStartMs = 20000;
const QString kResolvedName = QStringLiteral("org.freedesktop.resolve1");

QString packageFolder() {
    return QStringLiteral(VEMO_BINARY_DIR "/systemd-resolved");
}

QString unpackedRoot() {
    return packageFolder() + QStringLiteral("/root");
}

// Writes *error only on failure, so a caller's empty error stays empty after success.
bool runIn(const QString& folder, const QString& program, const QStringList& args, QString* error) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, args);
    const bool done = process.waitForStarted(kProgramMs) && process.waitForFinished(kProgramMs);
    // Still running here means the wait timed out. A program that never started is already
    // NotRunning and skips this.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kProgramMs);
    }
    if (done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *error = QStringLiteral("%1 %2 failed: %3")
                 .arg(program, args.join(' '),
                      QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return false;
}

// A process environment replaces the inherited one whole, so it starts from a copy of the
// system's; otherwise PATH and the rest would be lost.
QProcessEnvironment withBus(const QString& busAddress) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    return environment;
}

}  // namespace

QString unpackedResolved(QString* error) {
    const QString program = unpackedRoot() + QStringLiteral("/lib/systemd/systemd-resolved");
    if (!QDir().mkpath(packageFolder())) {
        *error = QStringLiteral("cannot make %1").arg(packageFolder());
        return {};
    }
    // Tests run side by side: one fetches, the others wait for it.
    QLockFile lock(packageFolder() + QStringLiteral("/fetch.lock"));
    // QLockFile by default takes a lock older than 30 s for stale, so a waiting test could break
    // in on a slow download.
    lock.setStaleLockTime(kProgramMs * 2);
    if (!lock.tryLock(kProgramMs * 2)) {
        *error = QStringLiteral("another test holds %1 too long").arg(packageFolder());
        return {};
    }
    // Looked up only under the lock, so a test that waited finds what the holder has just
    // unpacked.
    if (QFile::exists(program)) return program;
    const QDir folder(packageFolder());
    // A package left by an earlier attempt could make two matches below, where exactly one is
    // accepted.
    for (const QString& old : folder.entryList({QStringLiteral("*.deb")}, QDir::Files))
        QFile::remove(folder.filePath(old));
    // `apt-get download` saves into its working directory, hence the folder given to runIn.
    if (!runIn(packageFolder(), QStringLiteral("apt-get"),
               {QStringLiteral("download"), QStringLiteral("systemd-resolved")}, error))
        return {};
    const QStringList debs = folder.entryList({QStringLiteral("systemd-resolved_*.deb")});
    if (debs.size() != 1) {
        *error = QStringLiteral("apt-get download left no package in %1").arg(packageFolder());
        return {};
    }
    // `-x` only extracts the files: no package script runs and dpkg's database stays as it was.
    if (!runIn(packageFolder(), QStringLiteral("dpkg-deb"),
               {QStringLiteral("-x"), folder.filePath(debs.front()), unpackedRoot()}, error))
        return {};
    if (QFile::exists(program)) return program;
    *error = QStringLiteral("the package holds no %1").arg(program);
    return {};
}

RealResolved::RealResolved(const Netns& ns, const QString& busAddress)
    : namespaceName_(ns.name()), busAddress_(busAddress) {
    program_ = unpackedResolved(&error_);
    if (program_.isEmpty()) return;
    if (!state_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    daemon_.setProcessEnvironment(withBus(busAddress));
    // Merged so that the failure text below holds both output streams.
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start(QStringLiteral("ip"),
                  {QStringLiteral("netns"), QStringLiteral("exec"), ns.name(),
                   QStringLiteral(VEMO_SOURCE_DIR "/tests/support/resolved_in_namespace.sh"),
                   program_, state_.path()});
    if (!daemon_.waitForStarted(kStartMs)) {
        error_ = QStringLiteral("systemd-resolved does not start: ") + daemon_.errorString();
        return;
    }
    QDBusConnection bus =
        QDBusConnection::connectToBus(busAddress, QStringLiteral("resolved-wait"));
    // The wait ends at whichever comes first: the name is owned, the daemon exits, or 20 s pass.
    // Each pass lasts up to 50 ms.
    QElapsedTimer waited;
    waited.start();
    // waitForFinished also takes in the daemon's end, which QProcess notes only then.
    while (waited.elapsed() < kStartMs &&
           !(bus.isConnected() && bus.interface()->isServiceRegistered(kResolvedName)) &&
           !daemon_.waitForFinished(50)) {
    }
    const bool registered =
        bus.isConnected() && bus.interface()->isServiceRegistered(kResolvedName);
    // The connection's name is fixed, and connectToBus hands back an existing connection of that
    // name, so it must go before another object waits on a different bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("resolved-wait"));
    if (!registered) {
        daemon_.waitForFinished(100);
        error_ = QStringLiteral("systemd-resolved did not take its bus name: ") +
                 QString::fromLocal8Bit(daemon_.readAll()).trimmed().right(2000);
    }
}

// A daemon that ran but never took its name is stopped here too. This body finishes before state_
// is destroyed, so the folder outlasts the daemon's shutdown.
RealResolved::~RealResolved() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(kStartMs)) {
        daemon_.kill();
        daemon_.waitForFinished(kStartMs);
    }
}

bool RealResolved::resolvectl(const QStringList& args, QString* output) const {
    QProcess process;
    process.setProcessEnvironment(withBus(busAddress_));
    process.start(QStringLiteral("ip"),
                  QStringList{QStringLiteral("netns"), QStringLiteral("exec"), namespaceName_,
                              unpackedRoot() + QStringLiteral("/usr/bin/resolvectl")} +
                      args);
    const bool done = process.waitForStarted(kStartMs) && process.waitForFinished(kStartMs);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kStartMs);
    }
    // Filled on failure as well, with standard output only, as the channels are not merged here.
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace vemo::test
