#pragma once
// The one owner of the host's network changes: the dialer with its children, the route manager,
// the DNS manager and the journal they all record in. Callers ask for the steps the connection
// engine takes (prepare the routes for a server, the connected step, dial, hang up, restore);
// none of them adds an arbitrary route or writes an arbitrary file. One client at a time: the
// first caller that claims the service owns it until it releases it or leaves, and whatever it
// left changed is put back then.

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "net/route_manager.h"
#include "platform/dialer/dialer.h"

namespace vemo::helper {

class HelperService : public QObject {
    Q_OBJECT
  public:
    // The layers the service works on; each lives as long as the service.
    struct Layers {
        platform::Registry* registry = nullptr;  // the machine hive: the journal and DNS keys
        platform::NetTables* tables = nullptr;
        platform::ResolverBackend* resolver = nullptr;
        platform::Firewall* firewall = nullptr;  // the table that keeps IPv6 on the link
        // The dialer the service makes and owns; its dials are recorded in the service's
        // journal whatever settings.journal says.
        platform::DialerSettings dialer;
    };
    // The route steps' settings, as the client's window holds them.
    struct RouteChoice {
        QString serverAddress;            // the line's server (host name or IPv4)
        QString relayAddress;             // the session's direct address ("" when none)
        int modeIndex = 0;                // 0: global, the relay route is added
        bool cutOffLocalNetwork = false;  // delete the local default routes while dialing
    };

    // What anyone allowed may read of the tunnel: whether it is up, the line it runs to (its
    // server), its interface and since when (seconds since the epoch, 0 while down).
    struct TunnelState {
        bool up = false;
        QString line;
        QString interfaceName;
        qint64 upSince = 0;
    };

    explicit HelperService(const Layers& layers, QObject* parent = nullptr);
    ~HelperService() override;

    // Takes the service for client (a bus name); true when it was free or is client's already.
    bool claim(const QString& client);
    bool ownedBy(const QString& client) const { return !owner_.isEmpty() && owner_ == client; }
    QString owner() const { return owner_; }
    // client is done or gone: its dials are hung up, its routes and DNS servers put back, its
    // entries and credentials deleted, and the service is free again with the route and DNS
    // state of a first start. Nothing happens for a client that does not own it.
    void release(const QString& client);

    // How many entries one client may hold at a time (a connect writes one per dial and deletes
    // it once the link is up or the dial failed).
    static constexpr int kMaxEntriesPerClient = 8;

    // The dial steps (codes of platform::RasCode). Only the entries and handles of this
    // service's own dials are known to it, and of the entries only those the owner wrote:
    // any other name is not found (623); a ninth entry cannot be written (621).
    quint32 writeEntry(const QString& entryName, const platform::EntryProperties& entry);
    quint32 writeDialCredentials(const QString& entryName,
                                 const platform::DialCredentials& credentials);
    quint32 checkDialCredentials(const QString& entryName);
    quint32 validateEntryName(const QString& entryName);
    quint32 dial(const QString& entryName, quint32* handle);
    quint32 hangUp(quint32 handle, int waitMs);
    quint32 deleteEntry(const QString& entryName);
    platform::ConnectionStatus status(quint32 handle);
    platform::ByteCounts byteCounts(quint32 handle);
    void resetByteCounts();
    std::optional<platform::ActiveConnection> firstActiveConnection();
    QString clientAddress(quint32 handle);
    TunnelState tunnelState();

    // The route and DNS steps. Each route step answers what its client should tell the user
    // (kRouteNotice* bits of platform/helperbus/helper_names.h).
    bool readLocalDns();
    void chooseDnsServers(const QString& servers);
    quint32 prepareRoutes(const RouteChoice& choice);
    quint32 connectedRoutes();
    quint32 releaseRoutes();
    quint32 exitRoutes();

    // Everything the service changed is put back: every dial hung up, routes and DNS servers
    // restored. What a client's exit path does, and what a client that vanished gets.
    void restoreAll();

    const RouteManager& routes() const { return network_->routes; }
    const DnsManager& dns() const { return network_->dns; }

  signals:
    void statusChanged(const vemo::platform::ConnectionStatus& status);
    // Notice bits (kRouteNotice*) that arose outside a route step, for the owner.
    void routeNotice(quint32 notices);

  private:
    // The route and DNS state of one client, made anew for each: nothing one client's steps
    // recorded (routes added, servers set) carries over to the next.
    struct ClientNetwork {
        ClientNetwork(HelperService& service, platform::Registry* registry);
        DnsManager dns;
        RouteManager routes;
    };

    QString tunnelAddress();
    void noteStatus(const platform::ConnectionStatus& status);
    bool ownsEntry(const QString& entryName) const { return entries_.contains(entryName); }
    void deleteOwnEntries();

    HostTables tables_;
    HostJournal journal_;
    std::unique_ptr<platform::Dialer> dialer_;
    platform::Registry* registry_;
    RouteChoice choice_;
    std::unique_ptr<ClientNetwork> network_;
    QSet<QString> entries_;  // written by the owner and not deleted yet
    QString owner_;
    quint32 handle_ = 0;   // the last dial of the owner
    quint32 notices_ = 0;  // of the route step under way
    qint64 upSince_ = 0;   // when the owner's last dial came up (0 while it is not up)
};

}  // namespace vemo::helper
