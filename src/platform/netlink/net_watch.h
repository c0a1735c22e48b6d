#pragma once
// A watch on the IPv4 network of one network namespace, pushed by the kernel over rtnetlink:
// the default gateway, default routes that appear, links going up, down or away, and address
// changes. Nothing is polled: the kernel's messages wake the watch, a burst of them is read in
// one go and answered by one fresh read of the tables at the next turn of the event loop, and
// the signals say what differs from the tables the watch saw last. Messages the kernel had to
// drop (a full socket buffer) cost nothing but that same fresh read.
//
// The watch works in the network namespace of the thread that starts it, for as long as it
// runs, wherever that thread goes afterwards; it lives in (and needs the event loop of) the
// thread it belongs to.

#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "platform/netlink/net_tables.h"

class QSocketNotifier;

namespace vemo::platform {

// One IPv4 default route of the main table (one next hop of it). An empty one
// (interfaceIndex 0) stands for "no default route".
struct DefaultRoute {
    quint32 gateway = 0;  // network byte order, as ForwardRow::nextHop; 0: a route on the link
    int interfaceIndex = 0;
    QString interfaceName;
    quint32 metric = 0;
    quint8 protocol = 0;          // Linux origin (rtm_protocol: 3 boot, 4 static, 16 dhcp...)
    quint32 preferredSource = 0;  // network byte order; 0 when none

    bool isEmpty() const { return interfaceIndex == 0; }
    // Dotted quad of the gateway, "0.0.0.0" for a route on the link, "" when empty.
    QString gatewayText() const;
    // The route as a row of the host tables, to delete it or to put it back.
    ForwardRow forwardRow() const;
    // The same gateway: address, interface and metric.
    bool sameGateway(const DefaultRoute& other) const;
};

class NetWatch : public QObject {
    Q_OBJECT
  public:
    explicit NetWatch(QObject* parent = nullptr);
    ~NetWatch() override;

    // Subscribes in the calling thread's network namespace and reads the tables once: what
    // the signals compare with. No signal for the state found. false (see errorText()) when
    // the kernel refuses the socket or the first read; true at once when already watching.
    bool start();
    // Closes the socket: no signal after this until the next start().
    void stop();
    bool isWatching() const { return fd_ >= 0; }
    QString errorText() const { return error_; }

    // Default routes through these interfaces are the caller's own (the tunnel's): they
    // neither count as the default gateway nor appear. A change takes effect at the next
    // turn of the event loop and is compared like any other change.
    void ignoreInterface(int index);
    void watchInterfaceAgain(int index);
    QSet<int> ignoredInterfaces() const { return ignored_; }

    // The socket's receive buffer in bytes (as SO_RCVBUF), for the next start(). A small one
    // makes the kernel drop messages sooner; 0 keeps the built-in size.
    void setReceiveBufferSize(int bytes) { receiveBuffer_ = bytes; }

    // The default gateway as last seen: the lowest metric default route of the main table
    // through an interface not ignored (the first one the kernel lists of equal metrics).
    DefaultRoute defaultGateway() const { return gateway_; }
    // Every such default route as last seen, lowest metric first.
    std::vector<DefaultRoute> defaultRoutes() const { return routes_; }
    // How often the kernel dropped messages for a full socket buffer since start().
    int overflowCount() const { return overflows_; }
    // As last seen: the link is switched on and can carry packets.
    bool linkUp(int index) const;
    // As last seen: the link is up and one of its IPv4 addresses lies on a network that holds
    // gateway (network byte order; any address for 0, a route on the link), so a gateway
    // through it can be reached without a route of anyone's making.
    bool linkReaches(int index, quint32 gateway) const;

  public slots:
    // Reads the tables again at the next turn of the event loop (after a resume, say) and
    // signals what differs.
    void recheck();

  signals:
    void defaultGatewayChanged(vemo::platform::DefaultRoute before,
                               vemo::platform::DefaultRoute now);
    // A default route through an interface not ignored was added: one that was not there at
    // the last read, or one the kernel announced as added since then (a DHCP client that
    // deletes and re-adds its route in one go).
    void defaultRouteAppeared(vemo::platform::DefaultRoute route);
    // The kernel announced a default route through an interface not ignored since the last
    // read, whether that read still found it or not: another program may have deleted it again
    // at once (a cut-off that keeps the local network's default routes out).
    void defaultRouteAnnounced(vemo::platform::DefaultRoute route);
    // A link came, went up or down, was renamed, or went away (up false).
    void linkChanged(int index, QString name, bool up);
    // The IPv4 addresses (address and prefix) of the interface changed.
    void addressesChanged(int index);
    // The tables could not be read after a change; the next change or recheck() tries again.
    void watchFailed(QString error);

  private:
    struct LinkState {
        QString name;
        bool up = false;
    };
    struct AddressKey {
        quint32 address = 0;
        int prefix = 0;
        friend auto operator<=>(const AddressKey&, const AddressKey&) = default;
    };
    struct RouteHop {
        DefaultRoute route;
        bool unicast = true;  // a blackhole/unreachable/prohibit default route is not
        int order = 0;        // the kernel's listing order
    };
    struct Tables {
        std::vector<RouteHop> defaults;  // every main-table IPv4 default route hop
        std::map<int, LinkState> links;
        std::map<int, std::vector<AddressKey>> addresses;  // sorted
    };

    void readMessages();
    void noteMessages(const char* data, std::size_t length);
    void check();
    int readTables(Tables& out);
    void derive(const Tables& tables, DefaultRoute* gateway,
                std::vector<DefaultRoute>* routes) const;
    void scheduleCheck();

    int fd_ = -1;
    void* dumpSocket_ = nullptr;  // libnl's nl_sock, opened beside fd_ in its namespace
    QSocketNotifier* notifier_ = nullptr;
    QTimer checkTimer_;
    QSet<int> ignored_;
    int receiveBuffer_ = 1 << 20;
    int overflows_ = 0;
    int failedReads_ = 0;  // reads in a row that failed, each retried a little later
    QString error_;

    Tables tables_;
    DefaultRoute gateway_;
    std::vector<DefaultRoute> routes_;
    // Default routes the kernel announced as added since the last read (gateway,
    // interface, metric).
    std::vector<DefaultRoute> announced_;
    // Links the kernel announced as down or gone since the last read.
    QSet<int> seenDown_;
};

}  // namespace vemo::platform

Q_DECLARE_METATYPE(vemo::platform::DefaultRoute)
