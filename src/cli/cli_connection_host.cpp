#include "cli/cli_connection_host.h"

#include <QDBusMessage>

#include "cli/cli_texts.h"
#include "core/client_context.h"
#include "core/preferences.h"
#include "helper_methods.h"
#include "net/dns_manager.h"
#include "net/helper_route_steps.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "net/route_manager.h"
#include "platform/dialer/dialer.h"
#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "platform/helperbus/helper_names.h"
#include "platform/netlink/net_tables.h"
#include "platform/prompts/prompts.h"
#include "platform/resolver/resolver.h"
#include "platform/simulated/simulated_net_tables.h"
#include "platform/simulated/simulated_resolver.h"

namespace vemo::cli {

namespace {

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

// The demo's host layers: the host's tables and resolver only read, copies in memory changed.
struct ConnectionHost::Simulated {
    std::unique_ptr<platform::NetTables> hostTables = platform::makeRtNetlinkTables();
    std::unique_ptr<platform::ResolverBackend> hostResolver;
    std::unique_ptr<platform::SimulatedNetTables> tables;
    std::unique_ptr<platform::ResolverBackend> resolver;
    std::unique_ptr<HostTables> hostNet;
    std::unique_ptr<HostJournal> journal;
    std::unique_ptr<DnsManager> dns;
    std::unique_ptr<RouteManager> routes;
};

ConnectionHost::ConnectionHost() = default;
ConnectionHost::~ConnectionHost() = default;

bool ConnectionHost::buildDemo(Env& env, const RouteReadings& readings, QString* error) {
    auto layers = std::make_unique<Simulated>();
    layers->hostResolver =
        platform::makeResolverBackend(platform::resolverSettingFromEnvironment(), error);
    if (!layers->hostResolver) return false;
    layers->tables = std::make_unique<platform::SimulatedNetTables>(*layers->hostTables);
    layers->resolver = std::make_unique<platform::SimulatedResolver>(*layers->hostResolver);
    env.netTables = layers->tables.get();
    env.resolver = layers->resolver.get();
    layers->hostNet = std::make_unique<HostTables>(env.netTables, env.resolver, nullptr);
    layers->journal = std::make_unique<HostJournal>(env.registry, *layers->hostNet);
    layers->dns = std::make_unique<DnsManager>(*layers->hostNet, *layers->journal, env.registry);
    layers->routes =
        std::make_unique<RouteManager>(*layers->hostNet, *layers->dns, *layers->journal);
    layers->routes->setInputs(routeInputs(readings));
    platform::DialerSettings settings;
    settings.simulated = true;
    settings.simulatedTables = layers->tables.get();
    dialer_ = platform::makeDialer(settings, env.clock);
    steps_ = layers->routes.get();
    simulated_ = std::move(layers);
    return true;
}

void ConnectionHost::buildHelper(const QString& bus, const RouteReadings& readings) {
    helper_ = std::make_unique<platform::HelperClient>(bus);
    dialer_ = std::make_unique<platform::HelperDialer>(*helper_);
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
    // The claim is the one call that may ask the user (polkit outside the active session); its
    // error name tells another owner from a refusal.
    QDBusMessage claim = QDBusMessage::createMethodCall(
        platform::kHelperService, platform::kHelperPath, platform::kHelperInterface,
        QLatin1String(platform::helpermethod::kClaim));
    claim.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = helper_->bus().call(claim, QDBus::Block, -1);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        helper_->owned();  // the client's own mark: later calls claim nothing more
        return Exit::Ok;
    }
    *why = reply.errorMessage();
    return reply.errorName() == platform::kHelperErrorBusy ? Exit::Busy : Exit::Helper;
}

void ConnectionHost::readLocalDns() {
    if (helper_) {
        helper_->answer(helper_->owned().ReadLocalDns());
        return;
    }
    if (simulated_ && simulated_->dns->getLocalDns())
        simulated_->dns->setState(DnsServersState::Local);
}

void ConnectionHost::setTunnelAddressSource(const std::function<QString()>& tunnelAddress) {
    if (!simulated_) return;  // the helper reads its own tunnel's address
    simulated_->dns->setTunnelAddressSource(tunnelAddress);
    RouteManager::Inputs inputs = simulated_->routes->inputs();
    inputs.tunnelAddress = tunnelAddress;
    simulated_->routes->setInputs(std::move(inputs));
}

}  // namespace vemo::cli
