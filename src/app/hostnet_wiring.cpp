#include "app/hostnet_wiring.h"

#include <QComboBox>

#include "app/main_window.h"
#include "net/iphelper.h"

namespace vemo {

HostNetHandlers::HostNetHandlers(MainWindow& frm) : QObject(&frm), routes(dns) {
    setObjectName(QStringLiteral("hostNetwork"));
    QComboBox* routeModeCombo = frm.routeModeCombo;
    routes.setInputs(
        {[routeModeCombo] { return routeModeCombo ? routeModeCombo->currentIndex() : 0; },
         [routeModeCombo] { return routeModeCombo ? routeModeCombo->currentText() : QString(); },
         {}});
}

void HostNetHandlers::setTunnelAddressSource(std::function<QString()> tunnelAddress) {
    dns.setTunnelAddressSource(tunnelAddress);
    RouteManager::Inputs inputs = routes.inputs();
    inputs.tunnelAddress = std::move(tunnelAddress);
    routes.setInputs(std::move(inputs));
}

HostNetHandlers* wireHostNetwork(MainWindow& frm) {
    auto* handlers = new HostNetHandlers(frm);
    frm.hooks.loadiphlpapi = [] { loadiphlpapi(); };
    frm.hooks.getlocaldns = [handlers] { return handlers->dns.getlocaldns(); };
    frm.hooks.exitroutes = [handlers] { handlers->routes.exitroutes(); };
    frm.hooks.sizeRouteLists = [handlers] {
        RouteManager& r = handlers->routes;
        for (RouteList* list : {&r.routerlist, &r.routerlist2, &r.routerlistdef, &r.routerlistdef2,
                                &r.routerlistip, &r.routerlistdns})
            list->resize(kRouteListSize);
    };
    if (frm.routeModeCombo)
        QObject::connect(frm.routeModeCombo, &QComboBox::currentIndexChanged, handlers,
                         [handlers] { handlers->routes.routeModeChanged(); });
    return handlers;
}

}  // namespace vemo
