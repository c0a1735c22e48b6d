#pragma once
// The host network part of the main window: the host-change journal, the route and DNS managers
// built on it, the hooks they provide (loadiphlpapi, getlocaldns, exitRoutes) and the route mode
// selector's change handler.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "net/route_manager.h"

namespace vemo {

namespace platform {
class HelperClient;
}
class MainWindow;
struct Preferences;
class HostNetHandlers : public QObject {
    Q_OBJECT
  public:
    // preferences: the copy the route manager reads the cut-off from; nullptr: off. helper:
    // the privileged helper that takes the route and DNS steps; nullptr: this process does.
    HostNetHandlers(MainWindow& frm, const Preferences* preferences,
                    platform::HelperClient* helper = nullptr);
    ~HostNetHandlers() override;

    HostTables tables;
    HostJournal journal;
    DnsManager dns;
    RouteManager routes;

    // The route steps the engine takes: the route manager's, or the helper's.
    RouteSteps& routeSteps() { return *steps_; }
    platform::HelperClient* helper() const { return helper_; }

    // The client-side address of the current connection, for setVpnDns and the mode routes.
    void setTunnelAddressSource(std::function<QString()> tunnelAddress);

  private:
    platform::HelperClient* helper_;
    std::unique_ptr<RouteSteps> helperSteps_;
    RouteSteps* steps_;
    bool ipv6UnprotectedTold_ = false;
    bool firewallRemadeTold_ = false;
};

// The warning shown once when a network change was left out because it could not be recorded.
QString unrecordedChangeMessage(Language language);
// The warning that IPv6 goes unprotected (the firewall table could not be made).
QString ipv6UnprotectedMessage(Language language);
// The warning that another program removed the firewall table, which was made again.
QString firewallRemadeMessage(Language language);

// Builds the handlers as a child of frm and sets their hooks.
HostNetHandlers* wireHostNetwork(MainWindow& frm, const Preferences* preferences = nullptr,
                                 platform::HelperClient* helper = nullptr);

}  // namespace vemo
