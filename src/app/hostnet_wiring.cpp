#include "app/hostnet_wiring.h"

#include <QComboBox>

#include "core/client_state.h"
#include "app/main_window.h"
#include "net/iphelper.h"
#include "platform/netlink/net_tables.h"
#include "platform/registry/registry.h"
#include "platform/resolver/resolver.h"

namespace vemo {

namespace {
const char* const kHandlersName = "hostNetwork";
}

HostNetHandlers::HostNetHandlers(MainWindow& frm) : QObject(&frm), routes(dns) {
    setObjectName(QLatin1String(kHandlersName));
    QComboBox* routeModeCombo = frm.routeModeCombo;
    routes.setInputs({[routeModeCombo] { return routeModeCombo ? routeModeCombo->currentIndex() : 0; },
                      [routeModeCombo] { return routeModeCombo ? routeModeCombo->currentText() : QString(); },
                      {}});
}

void HostNetHandlers::setTunnelAddressSource(std::function<QString()> tunnelAddress) {
    dns.setTunnelAddressSource(tunnelAddress);
    RouteManager::Inputs inputs = routes.inputs();
    inputs.tunnelAddress = std::move(tunnelAddress);
    routes.setInputs(std::move(inputs));
}

void wireHostNetwork(MainWindow& frm) {
    auto* handlers = new HostNetHandlers(frm);
    frm.hooks.loadiphlpapi = [] { loadiphlpapi(); };
    frm.hooks.getlocaldns = [handlers] { return handlers->dns.getlocaldns(); };
    frm.hooks.exitroutes = [handlers] { handlers->routes.exitroutes(); };
    if (frm.routeModeCombo)
        QObject::connect(frm.routeModeCombo, &QComboBox::currentIndexChanged, handlers,
                         [handlers] { handlers->routes.routeModeChanged(); });
}

HostNetHandlers* hostNetwork(MainWindow& frm) {
    return frm.findChild<HostNetHandlers*>(QLatin1String(kHandlersName),
                                           Qt::FindDirectChildrenOnly);
}

HostNetworkLayers::HostNetworkLayers() = default;
HostNetworkLayers::~HostNetworkLayers() = default;

bool HostNetworkLayers::install(Env& env, const QString& resolverSetting, QString* error) {
    auto resolver = platform::makeResolverBackend(resolverSetting, error);
    if (!resolver) return false;
    resolver_ = std::move(resolver);
    tables_ = platform::makeRtNetlinkTables();
    if (env.registry) platform::installTcpipInterfaceView(*env.registry, *resolver_);
    env.nettables = tables_.get();
    env.resolver = resolver_.get();
    return true;
}

}  // namespace vemo
