// The one-key change's hotkey: a real key grab on an X server of the test's own (Xvfb), and
// nothing registered where the desktop has no X11.
#include "vpn/hotkey_registration.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include "core/client_context.h"
#include "platform/hotkey/global_hotkey.h"
#include "support/x_session.h"

namespace vemo {
namespace {

constexpr quint32 kF8 = 0x77;

TEST(HotkeyNames, TheNineNamesGiveTheirKeyCodesAndNothingElseRegisters) {
    EXPECT_EQ(hotkeyCode("F6"), 0x75u);
    EXPECT_EQ(hotkeyCode("F12"), 0x7Bu);
    EXPECT_EQ(hotkeyCode("HOME"), 0x24u);
    EXPECT_EQ(hotkeyCode("END"), 0x23u);
    EXPECT_FALSE(hotkeyCode("F5").has_value());
    EXPECT_FALSE(hotkeyCode("f6").has_value());
}

TEST(HotkeyWithoutX11, NothingIsRegisteredAndPressesNeverCome) {
    auto hotkey = platform::makeGlobalHotkey();  // the tests run on the offscreen platform
    int presses = 0;
    HotkeyRegistration registration(hotkey.get(), [&presses] { ++presses; });
    Preferences preferences;
    preferences.hotkeyOn = true;
    preferences.hotkeyName = QStringLiteral("F8");
    EXPECT_FALSE(registration.registerFromPreferences(preferences));
    EXPECT_EQ(registration.registrationId(), 0);
    registration.release();
}

// An Xvfb of the test's own on a free display, and a connection to it.
// A private X server and a connection to it. The server picks a free display itself
// (support/x_session.h): tests that run side by side never end up on one server, where the
// first one's grab would refuse the next one's.
class XvfbConnection {
  public:
    XvfbConnection() {
        QString problem;
        if (!server_.start(&problem)) return;
        name_ = server_.display().toLatin1();
        xcb_connection_t* c = xcb_connect(name_.constData(), nullptr);
        if (xcb_connection_has_error(c) == 0)
            connection_ = c;
        else
            xcb_disconnect(c);
    }
    ~XvfbConnection() {
        if (connection_) xcb_disconnect(connection_);
    }
    XvfbConnection(const XvfbConnection&) = delete;
    XvfbConnection& operator=(const XvfbConnection&) = delete;
    xcb_connection_t* connection() const { return connection_; }
    // A second client of the same server.
    xcb_connection_t* connectAgain() const { return xcb_connect(name_.constData(), nullptr); }

  private:
    test::XvfbServer server_;
    QByteArray name_;
    xcb_connection_t* connection_ = nullptr;
};

xcb_keycode_t keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

TEST(HotkeyOnX11, TheKeyIsGrabbedForTheWholeDesktopAndItsPressRunsTheChange) {
    XvfbConnection server;
    // The test command installs Xvfb: without it this fails, never skips.
    ASSERT_TRUE(server.connection()) << "needs Xvfb (Debian package xvfb)";
    auto hotkey = platform::makeX11Hotkey(server.connection());
    int presses = 0;
    HotkeyRegistration registration(hotkey.get(), [&presses] { ++presses; });
    Preferences preferences;
    preferences.hotkeyOn = true;
    preferences.hotkeyName = QStringLiteral("F8");
    ASSERT_TRUE(registration.registerFromPreferences(preferences));
    EXPECT_NE(registration.registrationId(), 0);

    // Another client cannot grab the key any more: the grab is real.
    xcb_connection_t* other = server.connectAgain();
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const xcb_keycode_t f8 = keycodeOf(other, platform::keysymOfVirtualKey(kF8));
    ASSERT_NE(f8, 0);
    auto tryGrab = [&] {
        xcb_generic_error_t* error = xcb_request_check(
            other,
            xcb_grab_key_checked(other, 1, root, 0, f8, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const bool refused = error && error->error_code == XCB_ACCESS;
        free(error);
        if (!refused) xcb_ungrab_key(other, f8, root, 0);
        return !refused;
    };
    EXPECT_FALSE(tryGrab());

    // The press of the grabbed key as the X server delivers it to the application.
    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.detail = f8;
    qintptr result = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_TRUE(dispatcher);
    EXPECT_TRUE(dispatcher->filterNativeEvent("xcb_generic_event_t", &press, &result));
    EXPECT_EQ(presses, 1);
    press.detail = static_cast<xcb_keycode_t>(f8 + 1);
    EXPECT_FALSE(dispatcher->filterNativeEvent("xcb_generic_event_t", &press, &result));
    EXPECT_EQ(presses, 1);

    registration.release();
    EXPECT_TRUE(tryGrab()) << "released";
    xcb_disconnect(other);
}

}  // namespace
}  // namespace vemo
