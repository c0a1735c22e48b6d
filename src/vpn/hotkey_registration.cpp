/*
 * Turns a stored key name into a virtual-key code and asks the platform's hotkey object to grab
 * it, while the constructor ties that object's press signal to the callback. A missing hotkey
 * object makes every grab fail quietly.
 */
#include "vpn/hotkey_registration.h"

#include <QObject>
#include <array>
#include <utility>

#include "core/client_context.h"
#include "platform/hotkey/global_hotkey.h"

namespace vemo {

namespace {

// The identifier of the client's one registration.
constexpr int kHotkeyId = 1;

}  // namespace

// The match is exact and case-sensitive: "F8" gives 0x77, "f8" gives nothing.
std::optional<quint32> hotkeyCode(const QString& name) {
    static const std::array<std::pair<const char*, quint32>, 9> codes = {{{"F6", 0x75},
                                                                          {"F7", 0x76},
                                                                          {"F8", 0x77},
                                                                          {"F9", 0x78},
                                                                          {"F10", 0x79},
                                                                          {"F11", 0x7A},
                                                                          {"F12", 0x7B},
                                                                          {"HOME", 0x24},
                                                                          {"END", 0x23}}};
    for (const auto& [keyName, code] : codes)
        if (name == QLatin1String(keyName)) return code;
    return std::nullopt;
}

HotkeyRegistration::HotkeyRegistration(platform::GlobalHotkey* hotkey,
                                       std::function<void()> onPressed)
    : hotkey_(hotkey) {
    // The hotkey object is also the connection's context and the lambda owns the callback, so
    // presses arrive for as long as that object lives, even after this registration is gone.
    // Whatever the callback refers to must live as long.
    if (hotkey_)
        QObject::connect(hotkey_, &platform::GlobalHotkey::pressed, hotkey_,
                         [run = std::move(onPressed)] {
                             // Calling an empty std::function would throw.
                             if (run) run();
                         });
}

bool HotkeyRegistration::setHotKey(quint32 virtualKey) {
    if (!hotkey_ || !hotkey_->available()) return false;
    // Set before the grab, so a refused key leaves the id recorded too.
    registrationId_ = kHotkeyId;
    return hotkey_->registerKey(virtualKey);
}

bool HotkeyRegistration::registerFromPreferences(const Preferences& preferences) {
    if (!preferences.hotkeyOn) return false;
    const std::optional<quint32> code = hotkeyCode(preferences.hotkeyName);
    // An unknown name stops here, before the desktop is asked for anything.
    return code && setHotKey(*code);
}

void HotkeyRegistration::release() {
    if (hotkey_) hotkey_->unregisterKey();
}

}  // namespace vemo
