#pragma once
// The latency text of a line as a number: the measured milliseconds, when it is one.

#include <QString>
#include <optional>

namespace vemo {

inline std::optional<int> delayInteger(const QString& delay) {
    bool ok = false;
    const int value = delay.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace vemo
