#include "platform/dialer/dial_cleanup.h"

#include <QFile>

#include "platform/dialer/outside_input.h"

namespace vemo::platform {

namespace {

void removePlainFile(const QString& path) {
    if (isPlainPath(path)) QFile::remove(path);
}

}  // namespace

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
