/*
 * Grabs one key on the X11 root window and reports its presses through pressed(). registerKey()
 * goes from virtual-key code to keysym to keycode and grabs that keycode once per lock state;
 * nativeEventFilter() then picks its presses out of the application's events. Both rely on
 * keycode_, where 0 means nothing is grabbed and makes the filter and unregisterKey() do nothing.
 * Without an X11 connection makeGlobalHotkey() returns a hotkey that refuses every key.
 */
#include "platform/hotkey/global_hotkey.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <vector>

#include "platform/hotkey/keysyms_library.h"

namespace vemo::platform {

namespace {

// Keysyms of X11's keysymdef.h.
constexpr quint32 kXkF1 = 0xffbe;
constexpr quint32 kXkHome = 0xff50;
constexpr quint32 kXkEnd = 0xff57;

// Virtual-key codes of the Windows API.
constexpr quint32 kVkF1 = 0x70;
constexpr quint32 kVkF12 = 0x7B;
constexpr quint32 kVkHome = 0x24;
constexpr quint32 kVkEnd = 0x23;

class UnavailableHotkey : public GlobalHotkey {
  public:
    using GlobalHotkey::GlobalHotkey;
    bool registerKey(quint32) override { return false; }
    void unregisterKey() override {}
    bool available() const override { return false; }
};

class X11Hotkey : public GlobalHotkey, public QAbstractNativeEventFilter {
  public:
    X11Hotkey(xcb_connection_t* connection, QObject* parent)
        : GlobalHotkey(parent), connection_(connection) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // The application object must already exist here, and still exist when the destructor
        // removes the filter.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11Hotkey() override {
        unregisterKey();
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool registerKey(quint32 virtualKey) override {
        // The old key goes before anything can fail, so after a false return no key is grabbed,
        // not even the previous one.
        unregisterKey();
        const quint32 keysym = keysymOfVirtualKey(virtualKey);
        if (keysym == 0) return false;
        const KeysymsLibrary* keysyms = keysymsLibrary();
        if (!keysyms) return false;
        xcb_key_symbols_t* symbols = keysyms->alloc(connection_);
        if (!symbols) return false;
        xcb_keycode_t* codes = keysyms->keycodes(symbols, keysym);
        // The keycode list is a separate allocation, so the symbol table can go first. The list
        // itself is released below with the C library's free().
        keysyms->free(symbols);
        if (!codes) return false;
        // Only the first keycode carrying the keysym is used. The list ends with XCB_NO_SYMBOL,
        // which is 0, so an empty list leaves keycode_ in its "nothing grabbed" state.
        keycode_ = codes[0];
        free(codes);
        if (keycode_ == XCB_NO_SYMBOL) return false;
        bool grabbed = true;
        for (const uint16_t modifiers : lockVariants()) {
            xcb_void_cookie_t cookie =
                xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode_,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // The check waits for the server's answer, which is an error when, for example,
            // another client already holds this key with these modifiers.
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                free(error);
                grabbed = false;
            }
        }
        // One refused variant gives up the others too, so the key never works in only some lock
        // states.
        if (!grabbed) unregisterKey();
        return grabbed;
    }

    void unregisterKey() override {
        if (keycode_ == 0) return;
        for (const uint16_t modifiers : lockVariants())
            xcb_ungrab_key(connection_, keycode_, root_, modifiers);
        // Ungrab requests are only queued until the flush sends them.
        xcb_flush(connection_);
        keycode_ = 0;
    }

    bool available() const override { return true; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (keycode_ == 0 || eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, so it is masked off before the type is
        // compared.
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
        auto* press = static_cast<xcb_key_press_event_t*>(message);
        if (press->detail != keycode_) return false;
        emit pressed();
        return true;
    }

  private:
    // The key counts with Num Lock and Caps Lock in any state, as the user expects.
    static std::vector<uint16_t> lockVariants() {
        // X matches a grab's modifiers exactly, hence four masks: 0, 0x10, 0x02 and 0x12. Num Lock
        // is taken to be on Mod2, its usual place.
        const uint16_t numLock = XCB_MOD_MASK_2;
        const uint16_t capsLock = XCB_MOD_MASK_LOCK;
        return {0, numLock, capsLock, static_cast<uint16_t>(numLock | capsLock)};
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_keycode_t keycode_ = 0;
};

}  // namespace

quint32 keysymOfVirtualKey(quint32 virtualKey) {
    // Both ranges run in step, so F6 (0x75) is 5 past F1 and gives 0xffbe + 5 = 0xffc3.
    if (virtualKey >= kVkF1 && virtualKey <= kVkF12) return kXkF1 + (virtualKey - kVkF1);
    if (virtualKey == kVkHome) return kXkHome;
    if (virtualKey == kVkEnd) return kXkEnd;
    return 0;
}

std::unique_ptr<GlobalHotkey> makeX11Hotkey(xcb_connection_t* connection, QObject* parent) {
    return std::make_unique<X11Hotkey>(connection, parent);
}

std::unique_ptr<GlobalHotkey> makeGlobalHotkey(QObject* parent) {
    // Null before the application object exists and on platforms other than X11, such as Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) return makeX11Hotkey(x11->connection(), parent);
    return std::make_unique<UnavailableHotkey>(parent);
}

}  // namespace vemo::platform
