#pragma once
// Where the client keeps what it stores: the registry roots, keys and value names. Stored hives
// of earlier runs depend on these spellings, so they never change.

#include <QString>

#include "platform/registry/registry.h"

namespace vemo::stored {

using platform::RegRoot;

// HKEY_CURRENT_USER: the remembered login and the preferences.
inline constexpr RegRoot userRoot = RegRoot::CurrentUser;
inline const QString userKey = QStringLiteral("Software\\vemosoftclient");
inline const QString savePassword = QStringLiteral("savepassword");
inline const QString userName = QStringLiteral("username");
inline const QString password = QStringLiteral("password");
inline const QString saveAutoDial = QStringLiteral("saveautodial");
inline const QString saveLanguage = QStringLiteral("savelang");
inline const QString dnsChoiceIndex = QStringLiteral("selectdnsindex");
inline const QString dnsChoiceValue = QStringLiteral("selectdnsvalue");
// The preferences of the settings dialog: switches as 0/1 numbers, the rest as strings.
inline const QString hotkeyOn = QStringLiteral("shortcutkeycheck");
inline const QString hotkeyName = QStringLiteral("shortcutname");
inline const QString hotkeyClearsBrowserData = QStringLiteral("shortcutdelcheck");
inline const QString lineChangeOn = QStringLiteral("aclcheck");
inline const QString lineChangeSeconds = QStringLiteral("acltime");
inline const QString lineChangeClearsBrowserData = QStringLiteral("acldelcheck");
inline const QString redialOn = QStringLiteral("redialcheck");
inline const QString redialSeconds = QStringLiteral("redialtime");
inline const QString cutOffLocalNetwork = QStringLiteral("stoplocalcheck");
inline const QString minimizeToTray = QStringLiteral("taskmincheck");

// HKEY_LOCAL_MACHINE: the last area and line, and the journal of host changes.
inline constexpr RegRoot machineRoot = RegRoot::LocalMachine;
inline const QString machineKey = QStringLiteral("\\SOFTWARE\\vemosoftclient");
inline const QString lastArea = QStringLiteral("AREACombobox2");
inline const QString lastLine = QStringLiteral("IPCombobox2");
inline const QString journalKey = QStringLiteral("SOFTWARE\\vemosoftclient\\Journal");

// HKEY_LOCAL_MACHINE, a view of the system: the operating system's product name.
inline const QString systemVersionKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
inline const QString productName = QStringLiteral("ProductName");

}  // namespace vemo::stored
