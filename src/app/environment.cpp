/*
 * Builds the host layers of a run in order of dependency and keeps them alive. build reads the
 * service settings, opens the hives, fills env_, installs the network layers, and last picks the
 * dialer: the helper's, a simulated one, or a real one with a journal. A false result can leave
 * the object half built, so the dialer and hotkey accessors are for use after a successful build.
 * env_ points into this object, so whoever takes it must not outlive it.
 */
#include "app/environment.h"

#include "net/host_journal.h"
#include "platform/clock/real_clock.h"
#include "platform/desktop/desktop.h"
#include "platform/dialer/dialer.h"
#include "platform/dialer/rasman_view.h"
#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "platform/hotkey/global_hotkey.h"
#include "platform/icmp/linux_icmp.h"
#include "platform/prompts/qt_prompts.h"
#include "platform/registry/hive_registry.h"
#include "platform/registry/system_views.h"
#include "platform/resolver/resolver.h"
#include "platform/secrets/secrets.h"

namespace vemo {

namespace {

QString orDefault(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

}  // namespace

RuntimeEnvironment::RuntimeEnvironment()
    : clock_(std::make_unique<platform::RealClock>()),
      prompts_(std::make_unique<platform::QtPrompts>()),
      desktop_(std::make_unique<platform::SystemDesktop>()),
      icmp_(std::make_unique<platform::LinuxIcmp>()) {}

// Defined here, where the types the header only forward-declares are complete, as unique_ptr
// needs. Members go in reverse order of declaration, so the dialer is gone before the helper
// client or journal it was given.
RuntimeEnvironment::~RuntimeEnvironment() = default;

bool RuntimeEnvironment::build(const CliOptions& options, const HostOwner& owner,
                               const QString& applicationDir, QString* error) {
    const QString configPath =
        orDefault(options.serviceConfig, defaultServiceConfig(applicationDir));
    std::optional<ServiceSettings> loaded = loadServiceSettings(configPath, error);
    if (!loaded) return false;
    // Copied into the member because env_.service points at it beyond this call.
    service_ = *loaded;

    const QString userHive =
        orDefault(options.userHive, platform::HiveRegistry::defaultUserHivePath());
    // The owner decides this path; options.machineHive is not read here.
    const QString& machineHive = owner.machineHive;
    registry_ = std::make_unique<platform::HiveRegistry>(userHive, machineHive);
    platform::installSystemViews(*registry_);
    platform::DialerSettings dialerSettings;
    platform::installRasManParametersView(*registry_, dialerSettings.xl2tpdProgram, machineHive);
    secrets_ = platform::makeSecrets(platform::defaultSecretKeyPath(), userHive, true);

    env_.registry = registry_.get();
    env_.secrets = secrets_.get();
    env_.clock = clock_.get();
    env_.prompts = prompts_.get();
    env_.desktop = desktop_.get();
    env_.service = &service_;
    // The folder of the route scripts can be pointed elsewhere, so a sandboxed run never
    // touches the installation.
    env_.programDir = orDefault(qEnvironmentVariable("VEMO_PROGRAM_DIR"), applicationDir);
    const QString resolverSetting = platform::resolverSettingFromEnvironment();
    if (options.demo ? !hostNetwork_.installSimulated(env_, resolverSetting, error)
                     : !hostNetwork_.install(env_, resolverSetting, error))
        return false;
    dialerSettings.simulated = options.demo;
    dialerSettings.simulatedFailures = options.demoFailures;
    // Read after the install above, so that it sees the layers that call set up.
    dialerSettings.simulatedTables = hostNetwork_.simulatedTables();
    if (!owner.helperBus.isEmpty()) {
        // The helper dials, records and undoes; this process only asks.
        helper_ = std::make_unique<platform::HelperClient>(owner.helperBus);
        // This dialer gets none of dialerSettings, the demo choice included.
        dialer_ = std::make_unique<platform::HelperDialer>(*helper_);
        hotkey_ = platform::makeGlobalHotkey();
        return true;
    }
    // Real dials are recorded in the machine hive, so a client that dies leaves no tunnel,
    // entry or per-dial file that the next start cannot end.
    if (!options.demo) {
        dialJournal_ = std::make_unique<HostJournal>(registry_.get());
        dialerSettings.journal = dialJournal_.get();
    }
    dialer_ = platform::makeDialer(dialerSettings, clock_.get());
    hotkey_ = platform::makeGlobalHotkey();
    return true;
}

}  // namespace vemo
