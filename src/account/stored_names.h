#pragma once
// The remembered login's values under the user key (userRoot, userKey). Stored hives of earlier
// runs depend on these spellings, so they never change.

#include <QString>

#include "core/stored_names.h"

namespace vemo::stored {

inline const QString savePassword = QStringLiteral("savepassword");
inline const QString userName = QStringLiteral("username");
inline const QString password = QStringLiteral("password");
inline const QString saveAutoDial = QStringLiteral("saveautodial");
inline const QString saveLanguage = QStringLiteral("savelang");

}  // namespace vemo::stored
