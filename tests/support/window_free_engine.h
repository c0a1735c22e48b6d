#pragma once
// The connection engine composed without a window: the recording view, the net layer's route
// and DNS managers over the tables, resolver and firewall of the session's env (the composition
// the window's host network wiring makes), and the test's dialer. The engine's timers run from
// the start; the sleep watch is the test's to give.

#include <memory>

#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "net/route_manager.h"
#include "support/recording_connection_view.h"
#include "vpn/vpn_engine.h"

namespace vemo {
struct ClientSession;
struct Preferences;
namespace platform {
class Dialer;
}
}  // namespace vemo

namespace vemo::test {

class WindowFreeEngine {
  public:
    // All three outlive the engine; the preferences are read at every step.
    WindowFreeEngine(ClientSession& session, platform::Dialer& dialer,
                     const Preferences& preferences);
    ~WindowFreeEngine();
    WindowFreeEngine(const WindowFreeEngine&) = delete;
    WindowFreeEngine& operator=(const WindowFreeEngine&) = delete;

    // What a signed-in session's first show does for the engine: the local DNS servers read
    // (what a disconnect puts back) and the chosen servers (none) taken.
    void readLocalDns();
    // The client's exit as the window's exit path takes it: the routes put back, the line hung
    // up, the timers detached.
    void exit();

    RecordingConnectionView view;
    HostTables tables;
    HostJournal journal;
    DnsManager dns;
    RouteManager routes;
    std::unique_ptr<VpnEngine> engine;
};

}  // namespace vemo::test
