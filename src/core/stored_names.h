#pragma once
// Where the client keeps what it stores: the registry roots and keys every subsystem shares, and
// the names core itself reads. Each subsystem names its own values beside the code that reads
// them. Stored hives of earlier runs depend on these spellings, so they never change.

#include <QString>

#include "platform/registry/registry.h"

namespace vemo::stored {

using platform::RegRoot;

// HKEY_CURRENT_USER: the remembered login and the preferences (names: account/stored_names.h,
// settings/stored_names.h, app/stored_names.h).
inline constexpr RegRoot userRoot = RegRoot::CurrentUser;
inline const QString userKey = QStringLiteral("Software\\vemosoftclient");

// HKEY_LOCAL_MACHINE: the last area and line (lines/stored_names.h) and the journal of host
// changes (net/stored_names.h).
inline constexpr RegRoot machineRoot = RegRoot::LocalMachine;
inline const QString machineKey = QStringLiteral("\\SOFTWARE\\vemosoftclient");

// HKEY_LOCAL_MACHINE, a view of the system: the operating system's product name.
inline const QString systemVersionKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
inline const QString productName = QStringLiteral("ProductName");

}  // namespace vemo::stored
