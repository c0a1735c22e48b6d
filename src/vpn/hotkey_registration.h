#pragma once
// The one-key line change's hotkey: the key named by the stored preference, grabbed for the
// whole desktop; each press runs the one-key change.

#include <QString>
#include <functional>
#include <optional>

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

    // Grabs the key (replacing the one before) and records the registration in cs().hotkeyid;
    // false when the desktop offers no global keys or refuses this one.
    bool setHotKey(quint32 virtualKey);
    // With cs().hotkeyflag "2", registers the key cs().hotkeyname names.
    bool registerFromPreferences();
    // Lets the key go; errors are ignored.
    void release();

  private:
    platform::GlobalHotkey* hotkey_;
};

}  // namespace vemo
