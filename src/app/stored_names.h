#pragma once
// The DNS choice the main window applies at start, under the user key (userRoot, userKey). Stored
// hives of earlier runs depend on these spellings, so they never change.

#include <QString>

#include "core/stored_names.h"

namespace vemo::stored {

inline const QString dnsChoiceIndex = QStringLiteral("selectdnsindex");
inline const QString dnsChoiceValue = QStringLiteral("selectdnsvalue");

}  // namespace vemo::stored
