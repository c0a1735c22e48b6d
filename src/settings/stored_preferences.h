#pragma once
// The preferences stored per user (HKEY_CURRENT_USER "Software\vemosoftclient") and the copy
// the connection engine and the route manager read (core/preferences.h): an interval is copied
// only while its switch is on. Loading and storing run in groups, each opening the
// key anew; a registry failure ends its group silently, and what the group had not reached
// keeps what it had.

#include <QStringList>

#include "settings/preference_values.h"

namespace vemo {

namespace platform {
class Registry;
}
class HotkeyRegistration;
struct Preferences;

// The hotkey names in the order the dialog lists them.
const QStringList& hotkeyNames();

class StoredPreferences {
  public:
    // The values live in registry. hotkey may be nullptr: then no key is registered or released;
    // copy may be nullptr: then nothing is copied.
    StoredPreferences(platform::Registry* registry, HotkeyRegistration* hotkey, Preferences* copy);

    // Reads the stored values over values (an interval only while its switch is stored on; a
    // hotkey name outside hotkeyNames() reads as ""), copies them and registers or releases
    // the hotkey.
    void load(PreferenceValues& values);
    // Writes values (both intervals whatever their switches), copies them and registers or
    // releases the hotkey.
    void store(const PreferenceValues& values);

  private:
    void loadHotkey(PreferenceValues& values);
    void loadLineChange(PreferenceValues& values);
    void loadRedial(PreferenceValues& values);
    void loadOthers(PreferenceValues& values);
    void storeHotkey(const PreferenceValues& values);
    void storeLineChangeAndOthers(const PreferenceValues& values);
    void storeRedial(const PreferenceValues& values);

    // Registers the named key (or nothing for an unknown name) or lets the key go.
    void mirrorHotkey(const PreferenceValues& values);

    void mirrorLineChange(const PreferenceValues& values);
    void mirrorRedial(const PreferenceValues& values);
    void mirrorOthers(const PreferenceValues& values);

    platform::Registry* registry_;
    HotkeyRegistration* hotkey_;
    Preferences* copy_;
};

}  // namespace vemo
