#pragma once
// The last area and line under the machine key (machineRoot, machineKey). Stored hives of earlier
// runs depend on these spellings, so they never change.

#include <QString>

#include "core/stored_names.h"

namespace vemo::stored {

inline const QString lastArea = QStringLiteral("AREACombobox2");
inline const QString lastLine = QStringLiteral("IPCombobox2");

}  // namespace vemo::stored
