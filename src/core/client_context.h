#pragma once
// What the handlers of one run talk through: the host facilities the start-up built and the
// interface language the user chose. The start-up (or a test) owns the one instance and hands
// each handler a reference; only the login dialog's language box changes the language.

#include <QString>

#include "core/localization.h"

namespace vemo {

namespace platform {
class Clock;
class Desktop;
class Firewall;
class Prompts;
class Registry;
class NetTables;
class ResolverBackend;
class Secrets;
}  // namespace platform

struct ServiceSettings;

// The host facilities the client talks through. The start-up points them at the real layers;
// tests point them at doubles or sandboxed instances. Layers that only one handler uses are
// handed to it by the wiring instead.
struct Env {
    platform::Registry* registry = nullptr;
    platform::Clock* clock = nullptr;
    platform::Prompts* prompts = nullptr;
    platform::Desktop* desktop = nullptr;  // opens web addresses in the user's browser
    const ServiceSettings* service = nullptr;
    platform::NetTables* netTables = nullptr;       // host routes, addresses, neighbours, links
    platform::ResolverBackend* resolver = nullptr;  // the system resolver's DNS servers
    platform::Secrets* secrets = nullptr;  // per-user protection of the remembered password
    QString programDir;  // folder of the executable ("delroute.bat" and "route.bat" live here)
    QString webDataDir;  // the client's own web data (cookies and cache of its banner views)
    platform::Firewall* firewall = nullptr;  // the client's own table (none: nothing blocked)
};

// env.service, or a set of empty values when none was loaded (every exchange then fails or
// compares against empty texts instead of crashing).
const ServiceSettings& serviceOf(const Env& env);

struct ClientContext {
    Env env;
    InterfaceLanguage ui;
};

}  // namespace vemo
