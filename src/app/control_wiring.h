#pragma once
// The window on the user's session bus as org.vemoipclient.Client1 (platform/control), so that
// the command line's next, disconnect and status reach it: in a demo run too, since scripts
// drive that one as well. The bus is the one of the environment (DBUS_SESSION_BUS_ADDRESS):
// tests point it at a bus of their own. When another window or connect owns the name, or there
// is no session bus, the window goes on without it and says so in its log.

namespace vemo {

class MainWindow;
class VpnEngine;

// The export lives as long as engine.
void wireControl(MainWindow& frm, VpnEngine& engine);

}  // namespace vemo
