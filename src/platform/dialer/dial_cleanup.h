#pragma once
// Ends what a recorded dial left on the host.

#include "platform/dialer/dial_record.h"

namespace vemo::platform {

// How long pppd may take for its LCP terminate exchange (two timeouts of 3 s) and its own exit
// work, which puts back the default route it replaced, before it is killed.
inline constexpr int kPppdExitGraceMs = 10000;

// Ends the recorded processes that still run as recorded (the dial's child, then the pppd of
// its xl2tpd), killing them after graceMs, and removes the entry and per-dial files. True when
// a process had to be killed.
bool endRecordedDial(const DialRecord& record, int graceMs = kPppdExitGraceMs);

// Removes the per-dial files in the runtime folder ("notify-PID-N.sock", "xl2tpd-PID-N.conf",
// ".pid", ".control") of processes that are gone: a client or helper that was killed leaves
// them. Files of a live process, and any other file, stay.
void removeRuntimeFilesOfDeadProcesses(const QString& folder);

}  // namespace vemo::platform
