#pragma once
// The host network part of the main window: its route and DNS managers, the hooks they provide
// (loadiphlpapi, getlocaldns, exitroutes) and the route mode selector's change handler.

#include <QObject>
#include <QString>
#include <functional>

#include "net/dns_manager.h"
#include "net/route_manager.h"

namespace vemo {

class MainWindow;
class HostNetHandlers : public QObject {
    Q_OBJECT
  public:
    explicit HostNetHandlers(MainWindow& frm);

    DnsManager dns;
    RouteManager routes;

    // The client-side address of the current connection, for setvpndns and the mode routes.
    void setTunnelAddressSource(std::function<QString()> tunnelAddress);
};

// Builds the handlers as a child of frm and sets their hooks.
HostNetHandlers* wireHostNetwork(MainWindow& frm);

}  // namespace vemo
