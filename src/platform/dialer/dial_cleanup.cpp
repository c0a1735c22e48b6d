#include "platform/dialer/dial_cleanup.h"

#include <signal.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>

#include "platform/dialer/outside_input.h"

namespace vemo::platform {

namespace {

void removePlainFile(const QString& path) {
    if (isPlainPath(path)) QFile::remove(path);
}

// A process that may not be signalled (EPERM) is alive all the same.
bool processAlive(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

void removeRuntimeFilesOfDeadProcesses(const QString& folder) {
    static const QRegularExpression kDialFile(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:notify-([0-9]{1,10})-[0-9a-f]{16}\\.sock|"
                       "xl2tpd-([0-9]{1,10})-[0-9a-f]{16}\\.(?:conf|pid|control))")));
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch match = kDialFile.match(name);
        if (!match.hasMatch()) continue;
        const QString pid = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        if (!processAlive(pid.toLongLong())) removePlainFile(dir.filePath(name));
    }
}

bool endRecordedDial(const DialRecord& record, int graceMs) {
    // xl2tpd ends the pppd it started when asked to end; the pppd it leaves (or that a killed
    // xl2tpd could not end) is ended on its own after.
    std::vector<ProcessIdentity> helperLinks;
    if (isRunning(record.child)) helperLinks = childrenOf(record.child.pid);
    if (record.link.known()) helperLinks.push_back(record.link);
    bool killed = endProcesses({record.child}, graceMs);
    if (endProcesses(helperLinks, graceMs)) killed = true;
    removePlainFile(record.entryFile);
    for (const QString& path : record.runtimeFiles) removePlainFile(path);
    return killed;
}

}  // namespace vemo::platform
