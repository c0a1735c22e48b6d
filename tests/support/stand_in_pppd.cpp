#include "stand_in_pppd.h"

#include <sys/mount.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace vemo::test {

namespace {

constexpr char kScenarioVariable[] = "VEMO_STAND_IN_PPPD_SCENARIO";

}  // namespace

QString standInPppdPath() {
    return qEnvironmentVariable("VEMO_BINARY_DIR", VEMO_BINARY_DIR) +
           QStringLiteral("/tests/tools/stand-in-pppd/vemo-stand-in-pppd");
}

QString standInPppDevice(const QString& folder) {
    const QString path = folder + QStringLiteral("/ppp");
    // One that cannot be made shows as dials that fail with the no-PPP code.
    QDir().mkpath(folder);
    QFile device(path);
    if (!device.exists() && device.open(QIODevice::WriteOnly)) device.close();
    return path;
}

platform::DialerSettings standInDialerSettings(const QString& folder) {
    platform::DialerSettings settings;
    settings.phonebookFolder = folder + QStringLiteral("/phonebook");
    settings.runtimeFolder = folder + QStringLiteral("/run");
    settings.linkPidFolder = folder + QStringLiteral("/pid");
    settings.statisticsFolder = folder + QStringLiteral("/sys/class/net");
    settings.pppdProgram = standInPppdPath();
    // The stand-in needs no kernel PPP, and a test machine may have none.
    settings.pppDevice = standInPppDevice(folder);
    QDir().mkpath(settings.linkPidFolder);
    return settings;
}

StandInScenario::StandInScenario(const QString& folder, const QStringList& lines) {
    const QString path = folder + QStringLiteral("/scenario");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QStringLiteral("pid_folder=%1/pid\n").arg(folder).toUtf8());
        file.write(lines.join(u'\n').toUtf8() + '\n');
    }
    qputenv(kScenarioVariable, QFile::encodeName(path));
}

// Emptied, never unset: the variable's entry stays where it is, so that a later scenario only
// replaces its value. Adding an entry can move the whole environment while a thread of the
// client (a download's getenv in libcurl) reads it.
StandInScenario::~StandInScenario() {
    qputenv(kScenarioVariable, QByteArray());
}

void reserveStandInScenarioVariable() {
    if (!qEnvironmentVariableIsSet(kScenarioVariable)) qputenv(kScenarioVariable, QByteArray());
}

NamespaceSysfs::NamespaceSysfs(const QString& folder) : path_(folder + QStringLiteral("/sys")) {
    QDir().mkpath(path_);
    // sysfs shows the network namespace of the thread that mounts it.
    mounted_ = mount("sysfs", QFile::encodeName(path_).constData(), "sysfs",
                     MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

NamespaceSysfs::~NamespaceSysfs() {
    if (mounted_) umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

platform::ConnectionStatus waitForDialState(platform::Dialer& dialer, quint32 handle,
                                            const std::function<bool(quint32)>& done,
                                            int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    platform::ConnectionStatus status = dialer.currentStatus(handle);
    while (!done(status.state) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
        status = dialer.currentStatus(handle);
    }
    return status;
}

}  // namespace vemo::test
