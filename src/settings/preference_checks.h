#pragma once
// The checks a confirmation passes before the preferences are stored.

#include <QString>
#include <limits>
#include <optional>

#include "core/localization.h"
#include "settings/preference_values.h"

namespace vemo {

// The longest interval the timers can be armed with: they count milliseconds in an int, and the
// line change waits 10 seconds more than its interval.
inline constexpr int kLongestIntervalSeconds = std::numeric_limits<int>::max() / 1000 - 10;
inline constexpr int kShortestLineChangeSeconds = 30;
inline constexpr int kShortestRedialSeconds = 15;

// The seconds of an interval's text: an optional sign and decimal digits, nothing else (no
// blanks), at most kLongestIntervalSeconds; nothing otherwise.
std::optional<int> intervalSeconds(const QString& text);

// The message of the first check the values fail, in this order: both switches on, the line
// change interval, the redial interval (each empty, not a whole number, too short). Both
// intervals are checked whatever their switches say. Nothing when every check passes.
std::optional<QString> preferenceRefusal(const PreferenceValues& values, Language language);

}  // namespace vemo
