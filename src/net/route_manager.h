#pragma once
// Route manager: the six route lists around the tunnel, the local gateway discovery, the list
// writes and deletes on the host forwarding table, and the four compound steps the connection
// engine and the window's close call. It owns which of its changes are in force (RouteFlags)
// and takes what it needs of the session and the preferences through Inputs; every change of
// the host table is journalled (host_journal.h) until it is undone.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/localization.h"
#include "net/route_list.h"
#include "net/route_steps.h"
#include "platform/firewall/firewall.h"
#include "platform/firewall/firewall_watch.h"
#include "platform/netlink/net_tables.h"
#include "platform/netlink/net_watch.h"

namespace vemo {

class DnsManager;
class HostJournal;
class HostTables;

inline constexpr int kRouteListSize = 20000;
// Interface index when the gateway's interface is not known; the system refuses it.
inline constexpr quint32 kUnknownIfIndex = 65540;
// Interface index when the tunnel address is not among the host's addresses.
inline constexpr quint32 kNoTunnelIfIndex = 65540000;

// Which of the manager's changes are in force.
struct RouteFlags {
    bool modeRoutesAdded = false;       // the chosen route mode's routes are added
    bool relayRouteAdded = false;       // the host route to the relay address is added
    bool defaultRoutesDeleted = false;  // the local network is cut off
    bool serverRouteAdded = false;      // the host route to the line's server is added
    bool dnsRoutesAdded = false;        // the host routes to the local DNS servers are added
    bool ipv6Blocked = false;           // the firewall table keeps IPv6 on the link
};

// Whether a host route may lead to this address (network byte order), and so be added or
// deleted for a server, relay or DNS server: never the unspecified or the broadcast address,
// a multicast or loopback address, or the network or broadcast address of a connected network
// (of addresses): a host route there, or its deletion, would stand for far more than one host.
bool isHostRouteDestination(quint32 address, const std::vector<platform::AddrRow>& addresses);

class RouteManager : public RouteSteps {
  public:
    // What the manager reads from the main window, the session, the preferences and the
    // connection component; each may be left empty (0, "" or off).
    struct Inputs {
        std::function<int()> modeIndex;            // the route mode selector's selected index
        std::function<QString()> modeText;         // the route mode selector's text
        std::function<QString()> tunnelAddress;    // client-side address of the connection
        std::function<QString()> relayAddress;     // the session's direct (relay) address
        std::function<bool()> cutOffLocalNetwork;  // the preference to stop the local network
        std::function<Language()> language;  // the interface language (mode names depend on it)
        // A change of the last step was left out for want of its record: tell the user once.
        std::function<void()> reportUnrecordedChange;
        // IPv6 should be kept on the link (a tunnel is up, or the cut-off is on) and the
        // firewall table could not be made; said at each step where it failed.
        std::function<void()> reportIpv6Unprotected;
        // Another program removed the firewall table while it was in force (a ruleset flush):
        // it has been made again.
        std::function<void()> reportFirewallRemade;
        // A watch on the host's network, for the managers that change the real host (unset: the
        // network is not followed, as for the simulated tables of a demo run).
        std::function<std::unique_ptr<platform::NetWatch>()> makeNetWatch;
    };

    RouteManager(const HostTables& tables, DnsManager& dns, HostJournal& journal,
                 Inputs inputs = {});
    ~RouteManager() override;

    RouteList modeRoutes, relayRoutes, defaultRoutes, defaultRoutesToRestore, serverRoutes,
        dnsServerRoutes;
    QString localGateway;
    quint32 localGatewayIndex = kUnknownIfIndex;
    // Per-mode route store: the values of a section in order, nullopt for no such section.
    // Unset: the store is absent and no mode routes exist.
    std::function<std::optional<QStringList>(const QString& section)> modeRouteStore;

    void setInputs(Inputs inputs) { inputs_ = std::move(inputs); }
    const Inputs& inputs() const { return inputs_; }
    const RouteFlags& flags() const { return flags_; }

    // Gateway discovery and list building; false when the route table gives no line at all.
    bool buildRelayRoutes();
    bool buildDefaultRoutes();
    void buildDefaultRoutesToRestore();
    void buildServerRoutes(const QString& address);
    void buildDnsServerRoutes();
    void loadModeRoutes(const QString& modeName);

    // Each true when every route of the list is in (or out of) the table afterwards; false when
    // the system refused a change or its journal entry could not be written (then the change
    // is not made). Free entries, and entries whose addresses are not dotted IPv4, are skipped.
    bool addModeRoutes();
    bool addRelayRoutes();
    bool restoreDefaultRoutes();
    bool addServerRoutes();
    bool addDnsServerRoutes();
    bool deleteModeRoutes();
    bool deleteRelayRoutes();
    bool deleteDefaultRoutes();
    bool deleteServerRoutes();
    bool deleteDnsServerRoutes();

    void prepareRoutes(const QString& lineAddress) override;
    void connectedRoutes() override;
    void releaseRoutes() override;
    void exitRoutes() override;

    // Controls of the main window handled here.
    void routeModeChanged();
    void gameChosen(const QString& text);
    void loadRouteTable() { addModeRoutes(); }
    void deleteRouteTable() { deleteModeRoutes(); }

  private:
    enum class IndexFrom { Addresses, Neighbours, Discovered };
    enum class RowKind { Mode, Relay, Host, Default, DefaultRestore };
    bool discoverGateway();
    bool addList(const RouteList& list, IndexFrom from, RowKind kind);
    // Deletes the rows the list's entries name (destination and prefix) that the client added
    // itself, each by its whole recorded row; the cut-off (RowKind::Default) deletes every
    // default route of the machine, recorded first.
    bool deleteList(const RouteList& list, RowKind kind,
                    std::vector<platform::ForwardRow>* deleted = nullptr);
    // recorded: a row the cut-off deleted, which counts as back only when that very row is.
    bool restoreRow(const platform::ForwardRow& row, bool recorded);
    // Takes back a list's routes when *added, and clears *added: what the system refused is
    // kept among the left routes.
    void takeBack(bool* added, const RouteList& list, RowKind kind);
    // After the exit put everything back: the state of a first start, but for a cut-off that is
    // still in force.
    void forgetConnections();
    // Takes the local DNS servers the DNS manager read as the ones the firewall lets pass (the
    // last ones stay when it read none).
    void rememberLocalDns();
    // Tells the user once when a change of the last step was left out for want of its record.
    void tellUnrecordedChanges();
    // The firewall table is in force while a tunnel is up or the local network is cut off: no
    // IPv6 packet may go around the IPv4 tunnel or the cut-off, and while the cut-off holds or
    // the global mode's tunnel is up no IPv4 packet leaves but through the tunnel or to what
    // dialing and the local network need. It is made again
    // with each step's values, and when another program removes it.
    void settleFirewall();
    void applyFirewall();
    void removeFirewall();
    void firewallGone();
    platform::FirewallPolicy firewallPolicy() const;
    QString tunnelInterface() const;
    // The network is followed from the dial's preparation until the exit, and after a release
    // as long as the cut-off holds: the host routes move to a new default gateway (and are made
    // again when their link comes back), and a default route that reappears while the cut-off
    // holds (a DHCP renewal) is deleted again.
    void followNetwork();
    void stopFollowingNetwork();
    void gatewayChanged(const platform::DefaultRoute& now);
    void defaultRouteAppeared(const platform::DefaultRoute& route);
    void linkChanged(int index, bool up);
    void moveHostRoutes(const QString& gateway, quint32 interfaceIndex);
    int tunnelInterfaceIndex() const;
    int modeIndex() const { return inputs_.modeIndex ? inputs_.modeIndex() : 0; }
    QString modeText() const { return inputs_.modeText ? inputs_.modeText() : QString(); }
    QString tunnelAddress() const {
        return inputs_.tunnelAddress ? inputs_.tunnelAddress() : QString();
    }
    QString relayAddress() const {
        return inputs_.relayAddress ? inputs_.relayAddress() : QString();
    }
    bool cutOffLocalNetwork() const {
        return inputs_.cutOffLocalNetwork && inputs_.cutOffLocalNetwork();
    }
    Language language() const { return inputs_.language ? inputs_.language() : Language::Unchosen; }

    const HostTables& tables_;
    DnsManager& dns_;
    HostJournal& journal_;
    Inputs inputs_;
    RouteFlags flags_;
    // The local DNS servers the host routes lead to (the last two the DNS manager recorded).
    QString localDns1_;
    QString localDns2_;
    // The line's server as an address, from the dial's preparation (its traffic passes the
    // table).
    QString serverAddress_;
    std::unique_ptr<platform::FirewallWatch> firewallWatch_;
    std::unique_ptr<platform::NetWatch> netWatch_;
    int ignoredTunnelIndex_ = 0;  // the tunnel's interface, whose routes are its own
    // The default routes the cut-off deleted, whole, for their restore.
    std::vector<platform::ForwardRow> deletedDefaultRoutes_;
    bool unrecordedChange_ = false;
    bool tunnelUp_ = false;  // between the connected step and the release
    // The last connection ended (a release): its relay route stays for the cut-off while
    // disconnected, but the next connection makes its own.
    bool connectionEnded_ = false;
    // Routes of an ended connection that the system would not take back: they stay recorded and
    // are tried again at the exit, but no later connection takes them for its own.
    struct LeftRoutes {
        RouteList list;
        RowKind kind;
    };
    std::vector<LeftRoutes> leftRoutes_;
};

}  // namespace vemo
