#pragma once
// The process snapshot of the L2TP preparation: the service host process that carries the
// network services, found by executable name and command line under /proc. Linux has no such
// process, so the search finds nothing there; the routine then ends as it does on a system
// without one.

#include <QString>
#include <optional>

namespace vemo::platform {

// A process's command line, its arguments joined by single blanks; "" when it cannot be read.
QString processCommandLine(qint64 pid, const QString& procFolder = QStringLiteral("/proc"));

// The first process, in process-id order, whose executable name lowered is "svchost.exe" and
// whose command line contains "-k netsvc".
std::optional<qint64> findNetworkServiceHost(const QString& procFolder = QStringLiteral("/proc"));

}  // namespace vemo::platform
