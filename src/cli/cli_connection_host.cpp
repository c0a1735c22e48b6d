/*
 * Gives a foreground connect its dialer and its route steps, either from host layers inside this
 * process or from the privileged helper on a bus. Exactly one of the build methods is meant to
 * run: the demo and local ones fill layers_, the helper one fills helper_, and the later DNS calls
 * pick their path by which of the two is set. The instance claim comes before a local build, which
 * asks it about the journal, while the helper's claim comes after the helper is built. dialer()
 * and routeSteps() dereference what a build stored, so they need a successful build first.
 */
#include "cli/cli_connection_host.h"

#include <QDBusMessage>

#include "cli/cli_texts.h"
#include "core/client_context.h"
#include "core/host_network_layers.h"
#include "core/preferences.h"
#include "net/dns_manager.h"
#include "net/helper_route_steps.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "net/route_manager.h"
#include "platform/dialer/dialer.h"
#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "platform/helperbus/helper_names.h"
#include "platform/instance/single_instance.h"
#include "platform/netlink/net_watch.h"
#include "platform/prompts/prompts.h"
#include "platform/resolver/resolver.h"

namespace vemo::cli {

namespace {

// Prompts pointer, language and text function are captured by value because the caller's readings
// may be a local that is gone when the warning fires. The text is looked up only then, and with
// null prompts nothing is told.
std::function<void()> warning(const RouteReadings& readings, QString (*text)(Language)) {
    return [prompts = readings.prompts, language = readings.language, text] {
        if (prompts)
            prompts->message(nullptr, platform::PromptIcon::Warning, QString(), text(language));
    };
}

// The route mode selector is hidden in the window: its one mode, the global one, is index 0.
RouteManager::Inputs routeInputs(const RouteReadings& readings) {
    RouteManager::Inputs inputs;
    inputs.modeIndex = [] { return 0; };
    inputs.relayAddress = readings.relayAddress;
    // The pointer is copied, not the preferences: each call reads the present value, so the object
    // must outlive the route steps. Null counts as no cut-off.
    inputs.cutOffLocalNetwork = [preferences = readings.preferences] {
        return preferences && preferences->cutOffLocalNetwork;
    };
    inputs.language = [language = readings.language] { return language; };
    inputs.reportUnrecordedChange = warning(readings, &unrecordedHostChangeText);
    inputs.reportIpv6Unprotected = warning(readings, &ipv6UnprotectedText);
    inputs.reportFirewallRemade = warning(readings, &firewallRemadeText);
    return inputs;
}

}  // namespace

// The host layers of a run that changes the routes itself; for --demo the host's tables and
// resolver are only read and copies in memory are changed.
struct ConnectionHost::Layers {
    HostNetworkLayers host;  // as the window installs them
    // Each member from here down is built over ones above it. Destruction runs in reverse, so the
    // order of declaration must stay as it is.
    std::unique_ptr<HostTables> tables;
    std::unique_ptr<HostJournal> journal;
    std::unique_ptr<DnsManager> dns;
    std::unique_ptr<RouteManager> routes;
};

// Defined here, where the types the header only forward declares are complete, as the unique_ptr
// members need for their deletion.
ConnectionHost::ConnectionHost() = default;
ConnectionHost::~ConnectionHost() = default;

// Needs layers_ made and env already filled by its install step, since the tables take their
// backends from env.
void ConnectionHost::buildRouteManager(Env& env, const RouteReadings& readings) {
    Layers& layers = *layers_;
    layers.tables = std::make_unique<HostTables>(env.netTables, env.resolver, env.firewall);
    layers.journal = std::make_unique<HostJournal>(env.registry, *layers.tables);
    layers.dns = std::make_unique<DnsManager>(*layers.tables, *layers.journal, env.registry);
    layers.routes = std::make_unique<RouteManager>(*layers.tables, *layers.dns, *layers.journal);
    RouteManager::Inputs inputs = routeInputs(readings);
    // The real host's network is followed; a demo's tables in memory have no watch.
    if (env.firewall) inputs.makeNetWatch = [] { return std::make_unique<platform::NetWatch>(); };
    layers.routes->setInputs(std::move(inputs));
    // Not owned: it points into layers_ and is valid only as long as they are.
    steps_ = layers.routes.get();
}

bool ConnectionHost::buildDemo(Env& env, const RouteReadings& readings, QString* error) {
    layers_ = std::make_unique<Layers>();
    if (!layers_->host.installSimulated(env, platform::resolverSettingFromEnvironment(), error))
        return false;
    buildRouteManager(env, readings);
    platform::DialerSettings settings;
    settings.simulated = true;
    // The simulated dialer works on the tables of the same layers the route manager was built
    // from.
    settings.simulatedTables = layers_->host.simulatedTables();
    dialer_ = platform::makeDialer(settings, env.clock);
    return true;
}

Exit ConnectionHost::claimInstance(const QString& runtimeDir, const QString& machineHive,
                                   QString* why) {
    instance_ = std::make_unique<platform::SingleInstance>(runtimeDir, machineHive);
    if (instance_->claim()) return Exit::Ok;
    // A lock error means the lock could not be tried properly, which is a usage failure; without
    // one, another client holds it and the answer is Busy.
    if (!instance_->lockError().isEmpty()) {
        *why = instance_->lockError();
        return Exit::Usage;
    }
    *why = QStringLiteral("%1 is held by %2")
               .arg(instance_->takenLock(), instance_->describeMachineLockHolder());
    return Exit::Busy;
}

bool ConnectionHost::buildLocal(Env& env, const RouteReadings& readings, QString* error) {
    layers_ = std::make_unique<Layers>();
    if (!layers_->host.install(env, platform::resolverSettingFromEnvironment(), error))
        return false;
    // Makes the journal that the undo below works on; the undo then comes before a dialer exists
    // that could record new dials.
    buildRouteManager(env, readings);
    // Only the holder of the machine hive's lock knows that no live client owns the journal.
    if (instance_ && instance_->holdsJournal()) layers_->journal->undo();
    platform::DialerSettings settings;
    // A raw pointer into layers_, which is declared before dialer_ and therefore destroyed after
    // it.
    settings.journal = layers_->journal.get();
    dialer_ = platform::makeDialer(settings, env.clock);
    return true;
}

void ConnectionHost::buildHelper(const QString& bus, const RouteReadings& readings) {
    helper_ = std::make_unique<platform::HelperClient>(bus);
    dialer_ = std::make_unique<platform::HelperDialer>(*helper_);
    // The same inputs as for a local run, but only the callbacks the helper's steps take are
    // passed on; layers_ stays null on this path.
    const RouteManager::Inputs inputs = routeInputs(readings);
    helperSteps_ = std::make_unique<HelperRouteSteps>(
        *helper_,
        HelperRouteSteps::Inputs{inputs.modeIndex, inputs.relayAddress, inputs.cutOffLocalNetwork,
                                 inputs.reportUnrecordedChange, inputs.reportIpv6Unprotected,
                                 inputs.reportFirewallRemade});
    steps_ = helperSteps_.get();
}

Exit ConnectionHost::claim(QString* why) {
    if (!helper_) return Exit::Ok;
    if (!helper_->reachable()) {
        *why = helper_->lastError();
        return Exit::Helper;
    }
    // The claim may ask the user (polkit outside the active session): no limit on the wait.
    const QDBusMessage reply = helper_->claim(-1);
    if (reply.type() == QDBusMessage::ReplyMessage) return Exit::Ok;
    *why = reply.errorMessage();
    // Only the helper's own busy error becomes Busy; every other failed reply, a refusal for
    // example, becomes Helper.
    return reply.errorName() == platform::kHelperErrorBusy ? Exit::Busy : Exit::Helper;
}

void ConnectionHost::readLocalDns() {
    // Without a helper the layers' DNS manager does the reading, and before any build the call
    // does nothing.
    if (helper_) {
        helper_->answer(helper_->owned().ReadLocalDns());
        return;
    }
    if (layers_) layers_->dns->readLocalDns();
}

void ConnectionHost::chooseDnsServers(const QString& servers) {
    if (helper_) {
        helper_->answer(helper_->owned().ChooseDnsServers(servers));
        return;
    }
    if (layers_) layers_->dns->setChosenServers(servers);
}

void ConnectionHost::setTunnelAddressSource(const std::function<QString()>& tunnelAddress) {
    if (!layers_) return;  // the helper reads its own tunnel's address
    layers_->dns->setTunnelAddressSource(tunnelAddress);
    // The present inputs are read back and set again with one field changed, because a fresh set
    // would lose the callbacks given at build time.
    RouteManager::Inputs inputs = layers_->routes->inputs();
    inputs.tunnelAddress = tunnelAddress;
    layers_->routes->setInputs(std::move(inputs));
}

}  // namespace vemo::cli
