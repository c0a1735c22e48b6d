#pragma once
// The preferences the connection engine and the route manager act on. The settings read and
// write their stored form (settings/stored_preferences.cpp) and keep this copy current; the
// composition root owns the one copy and hands it out.

#include <QString>
#include <chrono>
#include <optional>

namespace vemo {

struct Preferences {
    // The one-key line change.
    bool hotkeyOn = false;
    QString hotkeyName;  // "" or an unknown name: no key
    bool hotkeyClearsBrowserData = false;
    // The automatic line change; its interval as stored while it was on, nothing when that is
    // not a whole number.
    bool lineChangeOn = false;
    std::optional<std::chrono::seconds> lineChangeInterval;
    bool lineChangeClearsBrowserData = false;
    // The automatic redial, with its interval as above.
    bool redialOn = false;
    std::optional<std::chrono::seconds> redialInterval;
    bool minimizeToTray = false;
    bool cutOffLocalNetwork = false;
};

// The seconds of a stored interval text: a whole number as QString::toInt reads it, else
// nothing.
inline std::optional<std::chrono::seconds> storedSeconds(const QString& text) {
    bool ok = false;
    const int seconds = text.toInt(&ok);
    return ok ? std::optional<std::chrono::seconds>(seconds) : std::nullopt;
}

}  // namespace vemo
