#pragma once
// A process told apart from any later one with the same pid: its pid, its start time and its
// command line, as /proc shows them. Signals go only to a process that still matches.

#include <QByteArray>
#include <optional>
#include <vector>

namespace vemo::platform {

struct ProcessIdentity {
    qint64 pid = 0;          // 0: no process
    quint64 startTime = 0;   // clock ticks after boot (field 22 of /proc/PID/stat)
    QByteArray commandLine;  // /proc/PID/cmdline: the arguments, each ended by a NUL

    bool known() const { return pid > 0; }
    bool operator==(const ProcessIdentity&) const = default;
};

// The process with that pid now; nothing when there is none (or it already ended).
std::optional<ProcessIdentity> processIdentity(qint64 pid);
// Whether the process still runs: same pid, start time and command line, and not ended.
bool isRunning(const ProcessIdentity& process);
// The parent's pid, or 0 when the process is not there.
qint64 parentPid(qint64 pid);
// The processes whose parent is pid.
std::vector<ProcessIdentity> childrenOf(qint64 pid);

// Asks each process that still runs to end (SIGTERM), waits up to graceMs for all of them,
// then kills (SIGKILL) those left. True when one had to be killed.
bool endProcesses(const std::vector<ProcessIdentity>& processes, int graceMs);

}  // namespace vemo::platform
