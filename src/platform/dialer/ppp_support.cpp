/*
 * Goes by the path's existence alone; an empty path means no support.
 */
#include "platform/dialer/ppp_support.h"

#include <QFileInfo>

namespace vemo::platform {

bool hasPppSupport(const QString& devicePath) {
    return !devicePath.isEmpty() && QFileInfo::exists(devicePath);
}

}  // namespace vemo::platform
