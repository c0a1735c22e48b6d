#pragma once
// The one-key line change's hotkey: the key named by the stored preference, grabbed for the
// whole desktop; each press runs the one-key change.

#include <QString>
#include <functional>
#include <optional>

#include "core/preferences.h"

namespace vemo {

namespace platform {
class GlobalHotkey;
}

// The virtual-key code of a hotkey name: "F6" to "F12", "HOME", "END"; nothing for others.
std::optional<quint32> hotkeyCode(const QString& name);

class HotkeyRegistration {
  public:
    // hotkey may be nullptr (no hotkey at all); onPressed runs for every press.
    HotkeyRegistration(platform::GlobalHotkey* hotkey, std::function<void()> onPressed);

    // Grabs the key (replacing the one before) and records the registration (registrationId);
    // false when the desktop offers no global keys or refuses this one.
    bool setHotKey(quint32 virtualKey);
    // With the one-key change on, registers the key the preferences name.
    bool registerFromPreferences(const Preferences& preferences);
    // The id of the last registration asked for, 0 before any.
    int registrationId() const { return registrationId_; }
    // Lets the key go; errors are ignored.
    void release();

  private:
    platform::GlobalHotkey* hotkey_;
    int registrationId_ = 0;
};

}  // namespace vemo
