#pragma once
// The one place the subsystems are attached to the main window: every handler is built here with
// the layers it uses, sets the hooks it provides and is handed to the handlers that need it.

#include <QStringList>

namespace vemo {

namespace platform {
class Dialer;
class GlobalHotkey;
class HelperClient;
class Icmp;
}  // namespace platform

class AccountChecks;
class Catalogue;
class CurrentAddressQuery;
class HostNetHandlers;
struct Preferences;
class LatencyWiring;
class LineTreeView;
class MainWindow;
class VpnEngine;

// What the wiring built, for the handlers that come after it.
struct Subsystems {
    Catalogue* catalogue = nullptr;
    LineTreeView* lineTree = nullptr;
    LatencyWiring* latency = nullptr;
    HostNetHandlers* hostNetwork = nullptr;
    VpnEngine* connection = nullptr;
    AccountChecks* accountChecks = nullptr;
    CurrentAddressQuery* addressQuery = nullptr;
    Preferences* preferences = nullptr;  // the one copy, owned by the window
};

// The layers only some handlers use, beside the client context every handler gets.
struct HandlerLayers {
    platform::Icmp& icmp;
    platform::Dialer* dialer = nullptr;        // nullptr: the engine dials simulated
    platform::GlobalHotkey* hotkey = nullptr;  // nullptr: no global keys
    platform::HelperClient* helper = nullptr;  // nullptr: this process changes the host
};

// Every handler is a child of frm and lives as long as it.
Subsystems wireSubsystems(MainWindow& frm, const HandlerLayers& layers);

// The window's hooks that wireSubsystems leaves unset because the window has its own default
// (start-up and tests set them). Every other hook must be set by wireSubsystems.
const QStringList& hooksLeftToWindowDefaults();

}  // namespace vemo
