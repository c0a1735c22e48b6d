/*
 * Looks through a folder laid out like /proc, first collecting the numeric folder names as process
 * ids, then checking each one's name and, if that fits, its command line. A file that cannot be
 * read, as when the process has ended meanwhile, counts as empty and simply does not match.
 */
#include "platform/hostinfo/service_host_search.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <vector>

namespace vemo::platform {

namespace {

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(1 << 16);
}

QString executableName(qint64 pid, const QString& procFolder) {
    return QString::fromLocal8Bit(
               readSmallFile(QStringLiteral("%1/%2/comm").arg(procFolder).arg(pid)))
        .trimmed();
}

}  // namespace

QString processCommandLine(qint64 pid, const QString& procFolder) {
    QByteArray raw = readSmallFile(QStringLiteral("%1/%2/cmdline").arg(procFolder).arg(pid));
    // Each argument ends in a NUL, so the last is dropped before the rest become blanks:
    // "a\0-k\0b\0" gives "a -k b" with no trailing blank.
    if (raw.endsWith('\0')) raw.chop(1);
    raw.replace('\0', ' ');
    return QString::fromLocal8Bit(raw);
}

std::optional<qint64> findNetworkServiceHost(const QString& procFolder) {
    std::vector<qint64> pids;
    for (const QString& entry : QDir(procFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric) pids.push_back(pid);
    }
    // Sorted as numbers, because by name 1000 would come before 200.
    std::sort(pids.begin(), pids.end());
    for (const qint64 pid : pids) {
        if (executableName(pid, procFolder).toLower() != QLatin1String("svchost.exe")) continue;
        if (processCommandLine(pid, procFolder).contains(QLatin1String("-k netsvc"))) return pid;
    }
    return std::nullopt;
}

}  // namespace vemo::platform
