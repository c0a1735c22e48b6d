#pragma once
// The user's preferences as the settings dialog holds them: one member per control, starting at
// the form's defaults. The intervals are the edits' texts, checked only when confirmed.

#include <QString>

namespace vemo {

struct PreferenceValues {
    // Line-change hotkey
    bool hotkeyOn = false;
    QString hotkeyName = QStringLiteral("F6");  // one of hotkeyNames(), or "" for none
    bool hotkeyClearsBrowserData = false;
    // Automatic line change
    bool lineChangeOn = false;
    QString lineChangeSeconds = QStringLiteral("180");
    bool lineChangeClearsBrowserData = false;
    // Automatic redial
    bool redialOn = false;
    QString redialSeconds = QStringLiteral("30");
    // Others
    bool cutOffLocalNetwork = false;
    bool minimizeToTray = false;

    bool operator==(const PreferenceValues&) const = default;
};

}  // namespace vemo
