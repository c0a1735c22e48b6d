#pragma once
// Builds the connection engine on the main window's controls and timers, binds the connect and
// disconnect controls (buttons, tray and line menu items, the hidden twin, the one-key change)
// and sets the window's hooks the engine provides.

#include "core/preferences.h"

namespace vemo {

namespace platform {
class Dialer;
class GlobalHotkey;
}  // namespace platform

class HostNetHandlers;
class LatencyWiring;
class LineTreeView;
class MainWindow;
class VpnEngine;

struct ConnectionLayers {
    platform::Dialer* dialer = nullptr;        // nullptr: a simulated dialer of the engine's own
    platform::GlobalHotkey* hotkey = nullptr;  // nullptr: no global keys
    const Preferences* preferences = nullptr;  // nullptr: the defaults
};

// The engine is a child of frm.
VpnEngine* wireConnection(MainWindow& frm, LineTreeView& lineTree, LatencyWiring& latency,
                          HostNetHandlers& hostNetwork, const ConnectionLayers& layers);

}  // namespace vemo
