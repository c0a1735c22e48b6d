/*
 * Wires the connection engine to a session, a dialer and a recording view, with no window
 * involved. The route manager gets its answers through callbacks that read the session and
 * preferences when called, while the engine gets pointers to the same objects. The constructor
 * builds the net layer first, then tells it where to find the tunnel's address, and only then
 * creates and starts the engine.
 */
#include "support/window_free_engine.h"

#include "app/client_session.h"
#include "app/hostnet_wiring.h"
#include "core/preferences.h"
#include "platform/dialer/dialer.h"
#include "platform/netlink/net_watch.h"
#include "platform/prompts/prompts.h"

namespace vemo::test {

namespace {

// The window's route mode selector holds the one global mode.
const QString kGlobalMode = QStringLiteral("全局加速");

// The callbacks hold references to the session and preferences, so both must outlive the route
// manager; in return, a changed relay address, language or preference is seen at the next call. A
// warning is dropped silently when the session has no prompts.
RouteManager::Inputs routeInputs(const ClientSession& session, const Preferences& preferences) {
    const ClientContext& context = session.context;
    const auto warn = [&context](QString (*message)(Language)) {
        return [&context, message] {
            if (context.env.prompts)
                context.env.prompts->message(nullptr, platform::PromptIcon::Warning,
                                             context.ui.title, message(context.ui.language));
        };
    };
    RouteManager::Inputs inputs;
    inputs.modeIndex = [] { return 0; };
    inputs.modeText = [] { return kGlobalMode; };
    inputs.relayAddress = [&account = session.account] { return account.relayAddress; };
    inputs.cutOffLocalNetwork = [&preferences] { return preferences.cutOffLocalNetwork; };
    inputs.language = [&context] { return context.ui.language; };
    inputs.reportUnrecordedChange = warn(&unrecordedChangeMessage);
    inputs.reportIpv6Unprotected = warn(&ipv6UnprotectedMessage);
    inputs.reportFirewallRemade = warn(&firewallRemadeMessage);
    // The host's network is followed where there is a firewall of the host's (not for tables in
    // memory), as for the window.
    if (context.env.firewall)
        inputs.makeNetWatch = [] { return std::make_unique<platform::NetWatch>(); };
    return inputs;
}

// Only addresses are stored here, so everything passed in must outlive the engine.
ConnectionContext engineContext(ClientSession& session, platform::Dialer& dialer,
                                const Preferences& preferences, ConnectionView& view,
                                RouteSteps& routes) {
    ConnectionContext context;
    context.client = &session.context;
    context.view = &view;
    context.dialer = &dialer;
    context.routes = &routes;
    context.account = &session.account;
    context.connection = &session.connection;
    context.lines = &session.lines;
    context.preferences = &preferences;
    return context;
}

}  // namespace

WindowFreeEngine::WindowFreeEngine(ClientSession& session, platform::Dialer& dialer,
                                   const Preferences& preferences)
    : view(session.lines, session.context.env.prompts, session.context.ui.title),
      tables(session.context.env.netTables, session.context.env.resolver,
             session.context.env.firewall),
      journal(session.context.env.registry, tables),
      dns(tables, journal, session.context.env.registry),
      routes(tables, dns, journal, routeInputs(session, preferences)) {
    // The handle is read at each call, not captured by value, so after a new dial the address
    // asked for is that of the current connection.
    const auto tunnelAddress = [&dialer, &connection = session.connection] {
        return dialer.clientAddress(static_cast<quint32>(connection.handle));
    };
    dns.setTunnelAddressSource(tunnelAddress);
    // The inputs are read back, extended and set again, so the callbacks given at construction
    // stay in place.
    RouteManager::Inputs inputs = routes.inputs();
    inputs.tunnelAddress = tunnelAddress;
    routes.setInputs(std::move(inputs));
    engine = std::make_unique<VpnEngine>(engineContext(session, dialer, preferences, view, routes),
                                         nullptr);
    // Without a host firewall the factory is empty and no watch is made. A watch is handed over
    // before the engine starts.
    if (routes.inputs().makeNetWatch) engine->watchNetwork(routes.inputs().makeNetWatch());
    engine->start();
}

WindowFreeEngine::~WindowFreeEngine() {
    // The engine holds pointers to the view and routes, so it is destroyed while they still exist.
    engine.reset();
}

void WindowFreeEngine::readLocalDns() {
    dns.readLocalDns();
    dns.setChosenServers(QString());
}

// The engine is stopped last, after the routes and the line are dealt with, and the object itself
// remains until the destructor.
void WindowFreeEngine::exit() {
    routes.exitRoutes();
    engine->disconnecter().hangUpVpn();
    engine->stop();
}

}  // namespace vemo::test
