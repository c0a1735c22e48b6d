#pragma once
// The preferences of the settings dialog under the user key (userRoot, userKey): switches as 0/1
// numbers, the rest as strings. Stored hives of earlier runs depend on these spellings, so they
// never change.

#include <QString>

#include "core/stored_names.h"

namespace vemo::stored {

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

}  // namespace vemo::stored
