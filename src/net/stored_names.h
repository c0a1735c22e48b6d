#pragma once
// The journal of host changes in the machine hive. Stored hives of earlier runs depend on these
// spellings, so they never change.

#include <QString>

#include "core/stored_names.h"

namespace vemo::stored {

inline const QString journalKey = QStringLiteral("SOFTWARE\\vemosoftclient\\Journal");

}  // namespace vemo::stored
