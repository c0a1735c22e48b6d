#pragma once
// The one process-wide session state of the client. Every subsystem reads and writes it
// directly on the UI thread; worker threads only read the fields their owners name.

#include <QString>
#include <memory>

namespace vemo {

namespace platform {
class Clock;
class Desktop;
class Prompts;
class Registry;
class NetTables;
class ResolverBackend;
class Secrets;
}  // namespace platform

struct ServiceSettings;

// The process-wide host facilities the client talks through. The start-up's composition points
// them at the real layers; tests point them at doubles or sandboxed instances. Layers that only
// one handler uses are handed to it by the wiring instead.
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
};

struct ClientState {
    Env env;

    // Interface language
    int languageId = 0;  // 1 Simplified Chinese, 2 English, 3 Traditional Chinese; 0 behaves as 1
    QString appTitle;    // the application title: main window and message box captions
};

// The single instance. Tests call resetClientState() between cases.
ClientState& cs();
void resetClientState();

}  // namespace vemo
