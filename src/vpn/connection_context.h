#pragma once
// What the connection engine works on: the view it shows its steps in, its timers, the dialer,
// the route steps, and the few operations of other subsystems it starts. A composition root
// (the window's wiring, the command line) fills it in; the engine never sees a widget.

#include <QString>
#include <functional>

#include "core/client_context.h"
#include "core/preferences.h"
#include "vpn/connection_timers.h"

namespace vemo {

namespace platform {
class Dialer;
}  // namespace platform

struct AccountSession;
struct ConnectionState;
struct LineCatalogue;
class ConnectionView;
class RouteSteps;

// Operations of other subsystems; an empty one does nothing.
struct ConnectionCommands {
    std::function<void()> stopBatchTest;
    std::function<void()> ipShowThread;  // the current-address query of the account checks
    // The account server's status report and validity check, at their timers' ticks.
    std::function<void()> statusCheck;
    std::function<void()> dateCheck;
    // A dial was started or hung up; the engine sets it (the sleep lock follows the dial).
    std::function<void()> dialChanged;
};

struct ConnectionContext {
    const ClientContext* client = nullptr;  // host facilities and language; set by the wiring
    ConnectionView* view = nullptr;         // where the engine shows its steps; required
    ConnectionTimers timers;                // the engine's own; made by the engine
    ConnectionCommands commands;
    platform::Dialer* dialer = nullptr;
    RouteSteps* routes = nullptr;
    AccountSession* account = nullptr;      // the signed-in session; set by the wiring
    ConnectionState* connection = nullptr;  // the engine's own; set by the wiring
    const LineCatalogue* lines = nullptr;   // the line list the choices name lines of
    // The user's preferences as the settings keep them; nullptr reads as the defaults.
    const Preferences* preferences = nullptr;

    const Env& env() const { return client->env; }
    const InterfaceLanguage& ui() const { return client->ui; }
    Language language() const { return client->ui.language; }

    const Preferences& preferencesOrDefaults() const {
        static const Preferences kDefaults;
        return preferences ? *preferences : kDefaults;
    }
    // Where the first-use L2TP preparation looks for the network service host (a /proc).
    QString procFolder = QStringLiteral("/proc");
};

}  // namespace vemo
