#pragma once
// Every reply body is read up to a limit, so an endless or hostile reply cannot take the
// client's memory: a longer body fails its request.

#include <QtGlobal>

namespace vemo::platform {

// The limit of a request whose caller names none: ample for a reply of a few lines.
inline constexpr qsizetype kDefaultMaxBodyBytes = 1024 * 1024;

}  // namespace vemo::platform
