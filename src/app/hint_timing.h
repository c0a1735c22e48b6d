#pragma once
// Tooltip timing of the application: a hint appears at once and disappears after ten seconds.

namespace vemo {

constexpr int kHintPauseMs = 0;
constexpr int kHintHideMs = 10000;
constexpr int kHintShortPauseMs = 100;

// Puts the timing into the application's style (once; later calls keep it).
void installHintTiming();

}  // namespace vemo
