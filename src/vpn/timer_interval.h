#pragma once
// Timer intervals from the stored preferences' seconds: a hand-edited value may be any number,
// so the milliseconds saturate at what a timer can hold instead of overflowing.

#include <QtGlobal>
#include <algorithm>
#include <limits>

namespace vemo {

inline int timerIntervalMs(qint64 seconds) {
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp<qint64>(seconds * 1000, 0, kMax));
}

}  // namespace vemo
