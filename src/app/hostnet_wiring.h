#pragma once
// The host network part of the main window: the host-change journal, the route and DNS managers
// built on it, the hooks they provide (loadiphlpapi, getlocaldns, exitRoutes) and the route mode
// selector's change handler.

#include <QObject>
#include <QString>
#include <functional>

#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "net/route_manager.h"

namespace vemo {

class MainWindow;
struct Preferences;
class HostNetHandlers : public QObject {
    Q_OBJECT
  public:
    // preferences: the copy the route manager reads the cut-off from; nullptr: off.
    HostNetHandlers(MainWindow& frm, const Preferences* preferences);

    HostTables tables;
    HostJournal journal;
    DnsManager dns;
    RouteManager routes;

    // The client-side address of the current connection, for setVpnDns and the mode routes.
    void setTunnelAddressSource(std::function<QString()> tunnelAddress);
};

// The warning shown once when a network change was left out because it could not be recorded.
QString unrecordedChangeMessage(Language language);

// Builds the handlers as a child of frm and sets their hooks.
HostNetHandlers* wireHostNetwork(MainWindow& frm, const Preferences* preferences = nullptr);

}  // namespace vemo
