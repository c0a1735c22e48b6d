#pragma once
// libxcb-keysyms, opened the first time a hotkey is registered rather than when the process
// starts.

#include <xcb/xcb_keysyms.h>

namespace vemo::platform {

struct KeysymsLibrary {
    decltype(&::xcb_key_symbols_alloc) alloc = nullptr;
    decltype(&::xcb_key_symbols_get_keycode) keycodes = nullptr;
    decltype(&::xcb_key_symbols_free) free = nullptr;
};

// Opened once, from any thread; null when it cannot be opened or lacks a function, and no key
// can then be registered.
const KeysymsLibrary* keysymsLibrary();

}  // namespace vemo::platform
