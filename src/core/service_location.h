#pragma once
// Where the service settings are found when no option or environment variable names a file:
// the window and the command line read the same one.

#include <QString>

namespace vemo {

// The installed service settings next to the executable, else the copy the build points at.
QString defaultServiceConfig(const QString& applicationDir);

}  // namespace vemo
