#pragma once
// Whether the kernel can carry a PPP link at all. pppd opens the kernel's PPP device for every
// link; without it pppd ends with status 4 only after the dial has started, so the dialer asks
// first and the user learns at once that the kernel, not the line, is the reason.

#include <QString>

namespace vemo::platform {

// True when the PPP device (normally /dev/ppp) exists. A device that exists but is unusable is
// left to pppd, whose status 4 means the same.
bool hasPppSupport(const QString& devicePath);

}  // namespace vemo::platform
