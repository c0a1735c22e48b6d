#pragma once
// Every host layer of one client run, built from the command line and environment, and owned
// for the whole run: the ones every handler talks through are gathered in env() for the client
// context, the others are handed to the handlers that use them by the wiring.

#include <QString>
#include <memory>

#include "app/cli_options.h"
#include "core/client_context.h"
#include "core/host_network_layers.h"
#include "core/host_owner.h"
#include "core/service_settings.h"

namespace vemo {

class HostJournal;

namespace platform {
class Dialer;
class GlobalHotkey;
class HiveRegistry;
class HelperClient;
class Icmp;
class QtPrompts;
class RealClock;
class Secrets;
class SystemDesktop;
}  // namespace platform

class RuntimeEnvironment {
  public:
    RuntimeEnvironment();
    ~RuntimeEnvironment();

    // Reads the service settings, opens the hives and builds the host layers; with --demo the
    // dialer is the simulated one and routes and resolver live in memory. On failure error
    // holds one line naming the file (and the line when the file was read) or the setting.
    // owner says which process makes the host changes and where the machine hive is.
    bool build(const CliOptions& options, const HostOwner& owner, const QString& applicationDir,
               QString* error);

    const Env& env() const { return env_; }
    platform::QtPrompts& prompts() { return *prompts_; }
    platform::Icmp& icmp() { return *icmp_; }
    platform::Dialer& dialer() { return *dialer_; }
    platform::GlobalHotkey& hotkey() { return *hotkey_; }
    // The privileged helper that makes the host changes; nullptr when this process makes them
    // (--demo, or a process that may change the routes and was given no helper bus).
    platform::HelperClient* helper() { return helper_.get(); }

  private:
    Env env_;
    ServiceSettings service_;
    std::unique_ptr<platform::HiveRegistry> registry_;
    std::unique_ptr<platform::Secrets> secrets_;
    std::unique_ptr<platform::RealClock> clock_;
    std::unique_ptr<platform::QtPrompts> prompts_;
    std::unique_ptr<platform::SystemDesktop> desktop_;
    std::unique_ptr<platform::Icmp> icmp_;
    HostNetworkLayers hostNetwork_;
    std::unique_ptr<HostJournal> dialJournal_;
    std::unique_ptr<platform::HelperClient> helper_;
    std::unique_ptr<platform::Dialer> dialer_;
    std::unique_ptr<platform::GlobalHotkey> hotkey_;
};

}  // namespace vemo
