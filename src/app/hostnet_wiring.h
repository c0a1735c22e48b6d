#pragma once
// The host network part of the main window: its route and DNS managers, the hooks they provide
// (loadiphlpapi, getlocaldns, exitroutes) and the route mode selector's change handler.
// The connection engine reaches the managers through hostNetwork(frm).

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "net/dns_manager.h"
#include "net/route_manager.h"

namespace vemo {

class MainWindow;
struct Env;

namespace platform {
class NetTables;
class ResolverBackend;
}  // namespace platform

class HostNetHandlers : public QObject {
    Q_OBJECT
  public:
    explicit HostNetHandlers(MainWindow& frm);

    DnsManager dns;
    RouteManager routes;

    // The client-side address of the current connection, for setvpndns and the mode routes.
    void setTunnelAddressSource(std::function<QString()> tunnelAddress);
};

void wireHostNetwork(MainWindow& frm);
// The handlers wireHostNetwork attached to the window; nullptr before.
HostNetHandlers* hostNetwork(MainWindow& frm);

// The real host tables and the system resolver for the client's Env. Lives as long as Env.
class HostNetworkLayers {
  public:
    HostNetworkLayers();
    ~HostNetworkLayers();
    // Creates the tables over rtnetlink and the resolver backend `resolverSetting` names ("" =
    // detect; see platform/resolver/resolver.h), mounts the TCP/IP interface keys on
    // env.registry and sets env.nettables and env.resolver. False with *error for a setting it
    // does not understand (env is then left as it was).
    bool install(Env& env, const QString& resolverSetting, QString* error);

  private:
    std::unique_ptr<platform::NetTables> tables_;
    std::unique_ptr<platform::ResolverBackend> resolver_;
};

}  // namespace vemo
