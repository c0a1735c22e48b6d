#pragma once
// `vemoipclient --restore-network`: puts back what a client that did not exit cleanly left
// changed (the host-change journal of the machine hive), without windows or service settings.

#include <QString>

namespace vemo {

// Exit codes: 0 the machine is as it was, 1 some changes could not be undone (they stay in the
// journal for the next try, and message names each), 2 the resolver setting (VEMO_RESOLVER) is
// not understood, 4 the journal cannot be read whole (entries that do not parse, or a damaged
// machine hive whose lost lines may have been entries): what could be read is undone, the
// message says what was not. The caller runs it only while it holds the one-client lock.
inline constexpr int kJournalUnreadable = 4;

// Empty hive paths mean the registry's default locations.
int restoreNetwork(const QString& userHive, const QString& machineHive, QString* message);

}  // namespace vemo
