#pragma once
// The window's last area and line as it saves them: combo indexes under the machine key.

#include <optional>

#include <QString>

namespace vemo {

namespace platform {
class Registry;
}

// The saved combo index called name: 0 when missing or "-1" (the first item is shown then);
// none when it is not a decimal integer, which is restored as no choice. Only reads.
std::optional<int> savedComboIndex(platform::Registry* registry, const QString& name);

}  // namespace vemo
