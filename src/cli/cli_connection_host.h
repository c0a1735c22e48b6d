#pragma once
// What a connect in the foreground dials with and who changes the host's routes and DNS
// servers, chosen as the window chooses them: --demo dials simulated over tables and resolver in
// memory (nothing on the host changes); a process that may change the routes and was given no
// helper bus dials pppd and takes the route steps itself, as the window run as root does;
// otherwise the privileged helper dials and takes the route steps, and this process only asks.

#include <QString>
#include <functional>
#include <memory>

#include "cli/cli_tables.h"
#include "core/localization.h"

namespace vemo {

struct Env;
struct Preferences;
class DnsManager;
class HostJournal;
class HostTables;
class RouteManager;
class RouteSteps;

namespace platform {
class Dialer;
class HelperClient;
class NetTables;
class Firewall;
class Prompts;
class ResolverBackend;
class SingleInstance;
}  // namespace platform

namespace cli {

// What the route steps read while they run.
struct RouteReadings {
    std::function<QString()> relayAddress;     // the session's relay address
    const Preferences* preferences = nullptr;  // the cut-off of the local network
    Language language = Language::Unchosen;
    platform::Prompts* prompts = nullptr;  // where the steps' warnings are told
};

class ConnectionHost {
  public:
    ConnectionHost();
    ~ConnectionHost();
    ConnectionHost(const ConnectionHost&) = delete;
    ConnectionHost& operator=(const ConnectionHost&) = delete;

    // The client's locks in runtimeDir and beside machineHive, as every window takes them: one
    // window or connect of a user at a time, and one owner of the machine hive's journal.
    // Held by another client: Exit::Busy, with why; a runtime folder that cannot hold the
    // lock: Exit::Usage.
    Exit claimInstance(const QString& runtimeDir, const QString& machineHive, QString* why);
    // The simulated dialer over tables and servers in memory that start as a copy of the
    // host's; env gets those tables and that resolver. False with *error when the resolver
    // setting (VEMO_RESOLVER) is not understood.
    bool buildDemo(Env& env, const RouteReadings& readings, QString* error);
    // The helper on bus ("system", "session" or an address) dials and takes the route steps.
    void buildHelper(const QString& bus, const RouteReadings& readings);
    // This process changes the host (after claimInstance): what a run that did not exit
    // cleanly left changed undone, then the host's tables, resolver and firewall with the route
    // manager on them and pppd dialing with every dial journalled. env gets those layers.
    // False with *error when the resolver setting is not understood.
    bool buildLocal(Env& env, const RouteReadings& readings, QString* error);

    // Takes the connection for this run: the helper's claim (another owner: Exit::Busy; a
    // refusal or no helper: Exit::Helper, with the message in *why). Exit::Ok otherwise.
    Exit claim(QString* why);
    // The local DNS servers as they are before the dial, so the exit can give them back.
    void readLocalDns();
    // The DNS servers the user chose for connections ("" keeps the adapters' own), as the
    // window applies its stored choice at start.
    void chooseDnsServers(const QString& servers);
    // The client-side address of the current connection, for the DNS and mode routes.
    void setTunnelAddressSource(const std::function<QString()>& tunnelAddress);

    platform::Dialer& dialer() { return *dialer_; }
    RouteSteps& routeSteps() { return *steps_; }

  private:
    // The host layers this process changes the routes through (simulated ones for --demo).
    struct Layers;
    void buildRouteManager(Env& env, const RouteReadings& readings);

    std::unique_ptr<platform::SingleInstance> instance_;
    std::unique_ptr<Layers> layers_;
    std::unique_ptr<platform::HelperClient> helper_;
    std::unique_ptr<platform::Dialer> dialer_;
    std::unique_ptr<RouteSteps> helperSteps_;
    RouteSteps* steps_ = nullptr;
};

}  // namespace cli
}  // namespace vemo
