/*
 * Loads the keysym functions at run time and keeps their addresses in one table for the life of
 * the process.
 */
#include "platform/hotkey/keysyms_library.h"

#include <QLibrary>
#include <optional>

#include "platform/loader/resolve_function.h"

namespace vemo::platform {

namespace {

constexpr int kKeysymsSonameVersion = 1;

std::optional<KeysymsLibrary> openKeysyms() {
    // Destroying this QLibrary object does not unload the library, so the addresses stay valid
    // after the return.
    QLibrary library(QStringLiteral("xcb-keysyms"), kKeysymsSonameVersion);
    if (!library.load()) return std::nullopt;
    KeysymsLibrary keysyms;
    const bool complete =
        resolveFunction(library, "xcb_key_symbols_alloc", &keysyms.alloc) &&
        resolveFunction(library, "xcb_key_symbols_get_keycode", &keysyms.keycodes) &&
        resolveFunction(library, "xcb_key_symbols_free", &keysyms.free);
    if (!complete) return std::nullopt;
    return keysyms;
}

}  // namespace

const KeysymsLibrary* keysymsLibrary() {
    // A failed attempt is kept as well, so it is not repeated.
    static const std::optional<KeysymsLibrary> library = openKeysyms();
    return library ? &*library : nullptr;
}

}  // namespace vemo::platform
