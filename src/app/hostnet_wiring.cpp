/*
 * Builds the host network objects for the main window and connects them to its hooks. The
 * constructor gives the route manager callbacks that read the window, session and preferences when
 * called, so later changes are seen. With a helper, the route steps and the two DNS hooks go to it
 * instead of to the managers here. wireHostNetwork must run before MainWindow::initialize, which
 * calls some of these hooks.
 */
#include "app/hostnet_wiring.h"

#include <QComboBox>
#include <QDBusMessage>
#include <utility>

#include "app/client_session.h"
#include "app/main_window.h"
#include "core/client_context.h"
#include "core/localization.h"
#include "core/preferences.h"
#include "net/helper_route_steps.h"
#include "platform/helperbus/helper_client.h"
#include "platform/prompts/prompts.h"

namespace vemo {

QString unrecordedChangeMessage(Language language) {
    return localized(
        language,
        QStringLiteral("A network change was not made: it could not be recorded in the "
                       "machine registry, so it could not be undone after a crash. Check "
                       "that the folder of the machine registry is writable and not full."),
        QStringLiteral("未更改网络设置：无法在本机注册表中记录该更改，程序异常退出后将无法恢复。"
                       "请检查本机注册表所在文件夹是否可写、磁盘是否已满。"));
}

QString ipv6UnprotectedMessage(Language language) {
    return localized(
        language,
        QStringLiteral("IPv6 is not protected: the firewall table that keeps IPv6 traffic from "
                       "going around the VPN tunnel and the cut-off could not be made (this "
                       "system may lack nftables). Only IPv4 goes through the tunnel."),
        QStringLiteral("IPv6未受保护：无法建立防止IPv6流量绕过VPN隧道和断开本地网络的防火墙表"
                       "（本系统可能不支持nftables）。只有IPv4流量经过隧道。"));
}

QString firewallRemadeMessage(Language language) {
    return localized(
        language,
        QStringLiteral("Another program removed the firewall table that keeps traffic from "
                       "going around the VPN tunnel and the cut-off. It has been made again."),
        QStringLiteral(
            "另一个程序删除了防止流量绕过VPN隧道和断开本地网络的防火墙表，已重新建立。"));
}

// The initializers follow the declaration order in the header, which matters: the journal needs
// the tables, dns needs both, and routes needs all three. steps_ starts at the local route manager
// and is redirected below if there is a helper.
HostNetHandlers::HostNetHandlers(MainWindow& frm, const Preferences* preferences,
                                 platform::HelperClient* helper)
    : QObject(&frm),
      tables(frm.session().context.env.netTables, frm.session().context.env.resolver,
             frm.session().context.env.firewall),
      journal(frm.session().context.env.registry, tables),
      dns(tables, journal, frm.session().context.env.registry),
      routes(tables, dns, journal),
      helper_(helper),
      steps_(&routes) {
    setObjectName(QStringLiteral("hostNetwork"));
    QComboBox* routeModeCombo = frm.routeModeCombo;
    RouteManager::Inputs inputs;
    // The combo pointer is copied when the handlers are built, so the null check covers a window
    // without the selector, not one deleted later.
    inputs.modeIndex = [routeModeCombo] {
        return routeModeCombo ? routeModeCombo->currentIndex() : 0;
    };
    inputs.modeText = [routeModeCombo] {
        return routeModeCombo ? routeModeCombo->currentText() : QString();
    };
    const AccountSession& account = frm.session().account;
    // Capturing the local reference is fine after the constructor returns: it refers to the
    // session's own account, which must outlive these handlers. The relay address is read afresh
    // at each call.
    inputs.relayAddress = [&account] { return account.relayAddress; };
    inputs.cutOffLocalNetwork = [preferences] {
        return preferences && preferences->cutOffLocalNetwork;
    };
    const ClientContext& context = frm.session().context;
    inputs.language = [&context] { return context.ui.language; };
    // Keeps no flag, unlike the two reports below: each call shows the message again.
    inputs.reportUnrecordedChange = [&context] {
        if (context.env.prompts)
            context.env.prompts->message(nullptr, platform::PromptIcon::Warning, context.ui.title,
                                         unrecordedChangeMessage(context.ui.language));
    };
    // Once a run: the table fails the same way at every step.
    inputs.reportIpv6Unprotected = [this, &context] {
        // The exchange comes first so that the flag is set before the message opens; a report
        // arriving while it is on screen is then dropped. The flag is also used up when there are
        // no prompts. The route manager and the helper steps hold copies of this callback but
        // share the one flag.
        if (std::exchange(ipv6UnprotectedTold_, true) || !context.env.prompts) return;
        context.env.prompts->message(nullptr, platform::PromptIcon::Warning, context.ui.title,
                                     ipv6UnprotectedMessage(context.ui.language));
    };
    // The real host's network is followed (a demo run's tables are in memory, and it has no
    // firewall of the host's).
    if (context.env.firewall)
        inputs.makeNetWatch = [] { return std::make_unique<platform::NetWatch>(); };
    // Once a run too: a firewall service that reloads may do so again and again.
    inputs.reportFirewallRemade = [this, &context] {
        // Has its own flag, so an earlier IPv6 warning does not silence this one.
        if (std::exchange(firewallRemadeTold_, true) || !context.env.prompts) return;
        context.env.prompts->message(nullptr, platform::PromptIcon::Warning, context.ui.title,
                                     firewallRemadeMessage(context.ui.language));
    };
    // Must come before routes.setInputs below, which moves inputs away; the helper steps take
    // copies of the callbacks they need.
    if (helper_) {
        helperSteps_ = std::make_unique<HelperRouteSteps>(
            *helper_,
            HelperRouteSteps::Inputs{inputs.modeIndex, inputs.relayAddress,
                                     inputs.cutOffLocalNetwork, inputs.reportUnrecordedChange,
                                     inputs.reportIpv6Unprotected, inputs.reportFirewallRemade});
        steps_ = helperSteps_.get();
    }
    // Done with a helper too: the route manager still answers the mode selector's changes.
    routes.setInputs(std::move(inputs));
}

HostNetHandlers::~HostNetHandlers() = default;

// The DNS manager gets a copy, so its call has to precede the move. The route manager's inputs are
// replaced as a whole, so they are read back, changed in one field and set again to keep the
// others.
void HostNetHandlers::setTunnelAddressSource(std::function<QString()> tunnelAddress) {
    dns.setTunnelAddressSource(tunnelAddress);
    RouteManager::Inputs inputs = routes.inputs();
    inputs.tunnelAddress = std::move(tunnelAddress);
    routes.setInputs(std::move(inputs));
}

namespace {

// The DNS hooks when the helper owns the DNS servers.
void wireHelperDns(MainWindow& frm, platform::HelperClient& helper) {
    frm.hooks.getLocalDns = [&helper] {
        const QDBusPendingReply<bool> reply = helper.answer(helper.owned().ReadLocalDns());
        // A failed call counts as false, the same as a helper that answers false.
        return reply.isValid() && reply.value();
    };
    frm.hooks.chooseDnsServers = [&helper](const QString& servers) {
        helper.answer(helper.owned().ChooseDnsServers(servers));
    };
}

}  // namespace

HostNetHandlers* wireHostNetwork(MainWindow& frm, const Preferences* preferences,
                                 platform::HelperClient* helper) {
    auto* handlers = new HostNetHandlers(frm, preferences, helper);
    // The tables are reached through the layer the start-up installed; nothing to load.
    frm.hooks.loadIpHelper = [] {};
    frm.hooks.getLocalDns = [handlers] { return handlers->dns.readLocalDns(); };
    frm.hooks.chooseDnsServers = [handlers](const QString& servers) {
        handlers->dns.setChosenServers(servers);
    };
    // Has to follow the two assignments above, since it overwrites those same hooks.
    if (helper) wireHelperDns(frm, *helper);
    // Asks for routeSteps() when the hook runs, so the one line serves both the local manager and
    // the helper.
    frm.hooks.exitRoutes = [handlers] { handlers->routeSteps().exitRoutes(); };
    frm.hooks.sizeRouteLists = [handlers] {
        RouteManager& r = handlers->routes;
        for (RouteList* list : {&r.modeRoutes, &r.relayRoutes, &r.defaultRoutes,
                                &r.defaultRoutesToRestore, &r.serverRoutes, &r.dnsServerRoutes})
            list->resize(kRouteListSize);
    };
    if (frm.routeModeCombo)
        QObject::connect(frm.routeModeCombo, &QComboBox::currentIndexChanged, handlers,
                         [handlers] { handlers->routes.routeModeChanged(); });
    return handlers;
}

}  // namespace vemo
