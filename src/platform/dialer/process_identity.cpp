/*
 * Reads processes from /proc and signals them by identity rather than by bare pid. A caller keeps
 * the snapshot that processIdentity or childrenOf gives and hands it back later; isRunning takes a
 * fresh one and compares the two, so a pid reused by a newer process no longer matches.
 * endProcesses repeats that check before each signal and at each poll. A failed read counts as no
 * such process.
 */
#include "platform/dialer/process_identity.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace vemo::platform {

namespace {

constexpr int kPollMs = 20;
constexpr int kKilledWaitMs = 2000;

struct StatFields {
    char state = 0;
    qint64 parent = 0;
    quint64 startTime = 0;
};

QByteArray readProcFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The fields after the command name, which may itself hold spaces and parentheses: field 3 is
// the state, 4 the parent, 22 the start time.
std::optional<StatFields> statFields(qint64 pid) {
    if (pid <= 0) return std::nullopt;
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0) return std::nullopt;
    // The split starts at field 3, so field n sits at index n - 3: the parent (4) at 1, the start
    // time (22) at 19, hence the minimum of 20.
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    if (fields.size() < 20) return std::nullopt;
    StatFields parsed;
    bool parentOk = false;
    bool startOk = false;
    parsed.state = fields[0].isEmpty() ? 0 : fields[0].front();
    parsed.parent = fields[1].toLongLong(&parentOk);
    parsed.startTime = fields[19].toULongLong(&startOk);
    if (!parentOk || !startOk) return std::nullopt;
    return parsed;
}

// A zombie (Z) keeps its /proc entry until its parent reaps it; counting it as ended keeps a wait
// from running on for it.
bool hasEnded(char state) {
    return state == 'Z' || state == 'X' || state == 'x';
}

bool anyRunning(const std::vector<ProcessIdentity>& processes) {
    return std::any_of(processes.begin(), processes.end(), isRunning);
}

void signalRunning(const std::vector<ProcessIdentity>& processes, int signal) {
    for (const ProcessIdentity& process : processes)
        if (isRunning(process)) ::kill(static_cast<pid_t>(process.pid), signal);
}

// Checks before it looks at the deadline, so with ms of 0 or less it still tests once, without
// sleeping.
bool waitUntilEnded(const std::vector<ProcessIdentity>& processes, int ms) {
    QDeadlineTimer deadline(qMax(0, ms));
    while (anyRunning(processes)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(kPollMs);
    }
    return true;
}

}  // namespace

std::optional<ProcessIdentity> processIdentity(qint64 pid) {
    const auto fields = statFields(pid);
    if (!fields || hasEnded(fields->state)) return std::nullopt;
    ProcessIdentity identity{pid, fields->startTime, readProcFile(pid, "cmdline")};
    // The command line of a process that ended meanwhile reads empty.
    if (identity.commandLine.isEmpty()) return std::nullopt;
    return identity;
}

bool isRunning(const ProcessIdentity& process) {
    if (!process.known()) return false;
    const auto now = processIdentity(process.pid);
    return now && *now == process;
}

qint64 parentPid(qint64 pid) {
    const auto fields = statFields(pid);
    return fields ? fields->parent : 0;
}

std::vector<ProcessIdentity> childrenOf(qint64 pid) {
    std::vector<ProcessIdentity> children;
    // parentPid gives 0 for a process that vanished, so a pid of 0 would match those too.
    if (pid <= 0) return children;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 candidate = name.toLongLong(&numeric);
        if (!numeric || parentPid(candidate) != pid) continue;
        if (auto identity = processIdentity(candidate)) children.push_back(*identity);
    }
    return children;
}

bool endProcesses(const std::vector<ProcessIdentity>& processes, int graceMs) {
    if (!anyRunning(processes)) return false;
    signalRunning(processes, SIGTERM);
    if (waitUntilEnded(processes, graceMs)) return false;
    signalRunning(processes, SIGKILL);
    // Bounded as well: the call blocks its thread for about graceMs plus 2 s at the longest, and
    // returns true whatever this wait finds.
    waitUntilEnded(processes, kKilledWaitMs);
    return true;
}

}  // namespace vemo::platform
