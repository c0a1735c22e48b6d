// The route manager's compound steps on the routing table of a network namespace, checked with
// `ip -4 route show` run inside it.
#include <linux/capability.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/route_manager.h"
#include "support/dropped_capability.h"
#include "support/echo_wait.h"
#include "support/hostnet_netns.h"

namespace vemo {
namespace {

using test::HostNetTest;

QSet<QString> asSet(const QStringList& l) {
    return QSet<QString>(l.begin(), l.end());
}

class RouteManagerNetns : public HostNetTest {
  protected:
    void SetUp() override {
        HostNetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        build();
        gw = net->gatewayAddress;
        connected = QStringLiteral("10.%1.0.0/24 dev lan0 proto kernel scope link src %2")
                        .arg(net->subnet)
                        .arg(net->clientAddress);
        defaultRoute = "default via " + gw + " dev lan0";
    }

    // Fresh managers over the current machine hive, as a new run builds them: the local DNS
    // servers read, the relay address and the cut-off preference from the fixture.
    void build() {
        routes_.reset();
        dns.reset();
        hostTablesNow = hostTables();
        journal = std::make_unique<HostJournal>(registry.get(), hostTablesNow);
        dns = std::make_unique<DnsManager>(hostTablesNow, *journal, registry.get());
        dns->recordLocalServers("10.53.0.1,10.53.0.2", LocalServersSource::Adapter);
        dns->setState(DnsServersState::Local);
        RouteManager::Inputs inputs;
        inputs.relayAddress = [this] { return relayAddress; };
        inputs.cutOffLocalNetwork = [this] { return cutOff; };
        inputs.modeIndex = [this] { return modeIndex; };
        inputs.tunnelAddress = [this] { return tunnelAddress; };
        inputs.reportUnrecordedChange = [this] { ++unrecordedReports; };
        inputs.reportIpv6Unprotected = [this] { ++ipv6Reports; };
        routes_ = std::make_unique<RouteManager>(hostTablesNow, *dns, *journal, inputs);
    }

    QString via(const QString& dest) const { return dest + " via " + gw + " dev lan0"; }
    bool ipv6Leaves() const { return net->ping(net->ipv6Beyond()); }
    bool tableOfOurs() const {
        return net->client.exec({"nft", "list", "ruleset"}).contains("vemoipclient");
    }

    // A second link "x21" (172.16.210.1/24, up) for a default route without a gateway.
    void addGatewaylessLink() {
        for (const QStringList& args :
             {QStringList{"link", "add", "x21", "type", "veth", "peer", "name", "x22"},
              QStringList{"addr", "add", "172.16.210.1/24", "dev", "x21"},
              QStringList{"link", "set", "x22", "up"}, QStringList{"link", "set", "x21", "up"}}) {
            bool ok = false;
            net->client.ip(args, &ok);
            ASSERT_TRUE(ok) << args.join(' ').toStdString();
        }
    }

    // Replaces every default route of the client namespace by these (`ip route add` arguments).
    void setDefaultRoutes(const QList<QStringList>& defaults) {
        bool ok = true;
        while (ok) net->client.ip({"route", "del", "default"}, &ok);
        for (const QStringList& args : defaults) {
            net->client.ip(QStringList{"route", "add"} + args, &ok);
            ASSERT_TRUE(ok) << args.join(' ').toStdString();
        }
    }
    QSet<QString> routes() const { return asSet(net->routes()); }
    bool journalEmpty() { return HostJournal(registry.get()).isEmpty(); }
    const RouteFlags& flags() const { return routes_->flags(); }

    QString relayAddress = QStringLiteral("10.50.0.9");
    bool cutOff = false;
    int modeIndex = 0;      // the global mode's
    QString tunnelAddress;  // none: no tunnel interface is known
    int unrecordedReports = 0;
    int ipv6Reports = 0;
    HostTables hostTablesNow;
    std::unique_ptr<HostJournal> journal;
    std::unique_ptr<DnsManager> dns;
    std::unique_ptr<RouteManager> routes_;
    QString gw, connected, defaultRoute;
};

TEST_F(RouteManagerNetns, DirectAddressGetsOneHostRouteViaTheLocalGateway) {
    ASSERT_TRUE(net->pingGateway());
    cutOff = false;
    routes_->prepareRoutes("10.60.0.1");
    EXPECT_TRUE(flags().relayRouteAdded);
    EXPECT_EQ(routes(), (QSet<QString>{defaultRoute, connected, via("10.50.0.9")}));
    EXPECT_EQ(routes_->localGateway, gw);
    EXPECT_EQ(routes_->localGatewayIndex, interfaceIndex("lan0"));

    // Once per connection: a second dial before its hang-up adds nothing, even for a new
    // address.
    relayAddress = "10.50.0.10";
    routes_->prepareRoutes("10.60.0.1");
    EXPECT_EQ(routes(), (QSet<QString>{defaultRoute, connected, via("10.50.0.9")}));

    routes_->exitRoutes();
    EXPECT_EQ(routes(), (QSet<QString>{defaultRoute, connected}));
    EXPECT_TRUE(journalEmpty());
}

TEST_F(RouteManagerNetns, CutOffReleaseAndExit) {
    addSecondDefaultRoute();
    ASSERT_TRUE(net->pingGateway());
    const QSet<QString> before = routes();
    const QString second = "default via 172.16.200.254 dev x11 metric 50";
    const QString secondNet = "172.16.200.0/24 dev x11 proto kernel scope link src 172.16.200.1";
    ASSERT_TRUE(before.contains(second));
    cutOff = true;

    routes_->prepareRoutes("10.60.0.1");
    // every default route is gone; DNS and server host routes lead to the local gateway
    EXPECT_EQ(routes(), (QSet<QString>{connected, secondNet, via("10.50.0.9"), via("10.53.0.1"),
                                       via("10.53.0.2"), via("10.60.0.1")}));
    EXPECT_TRUE(flags().relayRouteAdded && flags().defaultRoutesDeleted && flags().dnsRoutesAdded &&
                flags().serverRouteAdded);
    EXPECT_EQ(routes_->dnsServerRoutes[0].destination, "10.53.0.1");
    EXPECT_EQ(routes_->dnsServerRoutes[1].destination, "10.53.0.2");
    EXPECT_FALSE(journalEmpty());

    // A hang-up takes back the DNS and server host routes, and only those.
    routes_->releaseRoutes();
    EXPECT_EQ(routes(), (QSet<QString>{connected, secondNet, via("10.50.0.9")}));
    EXPECT_FALSE(flags().dnsRoutesAdded || flags().serverRouteAdded);
    EXPECT_TRUE(flags().defaultRoutesDeleted) << "the cut-off stays while disconnected";

    // The next dial puts the host routes back.
    routes_->prepareRoutes("10.60.0.1");
    EXPECT_EQ(routes(), (QSet<QString>{connected, secondNet, via("10.50.0.9"), via("10.53.0.1"),
                                       via("10.53.0.2"), via("10.60.0.1")}));

    // The exit puts back every default route, the one through the other link included.
    routes_->exitRoutes();
    EXPECT_EQ(routes(), before);
    EXPECT_FALSE(flags().defaultRoutesDeleted);
    EXPECT_TRUE(journalEmpty());
    EXPECT_TRUE(undoJournal()) << "a second undo finds nothing to do";
    EXPECT_EQ(routes(), before);
}

// Each connection of the window's own route steps starts clean, as each client of the helper
// does: after the exit put everything back, the next connection makes every change again
// (none is taken for made because a flag of the last one says so), and after a hang-up the
// next connection's relay route leads to the relay it has now, the last one's going.
TEST_F(RouteManagerNetns, EachConnectionMakesItsOwnChanges) {
    ASSERT_TRUE(net->pingGateway());
    const QSet<QString> before = routes();
    const auto cutOffFor = [this](const QString& relay, const QString& server) {
        return QSet<QString>{connected, via(relay), via("10.53.0.1"), via("10.53.0.2"),
                             via(server)};
    };
    cutOff = true;
    routes_->prepareRoutes("10.60.0.1");
    routes_->connectedRoutes();
    ASSERT_EQ(routes(), cutOffFor("10.50.0.9", "10.60.0.1"));
    routes_->exitRoutes();
    ASSERT_EQ(routes(), before);

    routes_->prepareRoutes("10.60.0.2");
    EXPECT_EQ(routes(), cutOffFor("10.50.0.9", "10.60.0.2")) << "after the exit";
    EXPECT_TRUE(flags().relayRouteAdded && flags().defaultRoutesDeleted && flags().dnsRoutesAdded &&
                flags().serverRouteAdded);

    routes_->releaseRoutes();
    relayAddress = "10.50.0.10";
    routes_->prepareRoutes("10.60.0.3");
    EXPECT_EQ(routes(), cutOffFor("10.50.0.10", "10.60.0.3")) << "after a hang-up";

    routes_->releaseRoutes();
    routes_->exitRoutes();
    EXPECT_EQ(routes(), before);
    EXPECT_TRUE(journalEmpty());
}

// A host route the system would not take back at a hang-up stays recorded for the exit, but it
// is no route of the next connection: that one adds its own and takes only those back.
TEST_F(RouteManagerNetns, ARouteLeftAtAHangUpIsNotTheNextConnections) {
    ASSERT_TRUE(net->pingGateway());
    const QSet<QString> before = routes();
    cutOff = true;
    routes_->prepareRoutes("10.60.0.1");
    {
        test::DroppedCapability noNetAdmin(CAP_NET_ADMIN);
        ASSERT_TRUE(noNetAdmin.ok());
        routes_->releaseRoutes();
    }
    ASSERT_TRUE(routes().contains(via("10.60.0.1"))) << "the hang-up could not take it back";

    routes_->prepareRoutes("10.60.0.2");
    EXPECT_TRUE(routes().contains(via("10.60.0.2"))) << "the next line's server is reachable";
    EXPECT_TRUE(flags().serverRouteAdded);
    routes_->releaseRoutes();
    EXPECT_FALSE(routes().contains(via("10.60.0.2")));

    routes_->exitRoutes();
    EXPECT_EQ(routes(), before);
    EXPECT_TRUE(journalEmpty());
}

// Machines with more than one default route, one of them through a device without a gateway
// (PPPoE's "default dev ppp0", a tunnel), in either order of metrics: the cut-off takes every
// default route away, and both a clean exit and the journal of a killed client put back exactly
// what was there. Host routes go the way of the first default route: through the device when it
// has no gateway, never through loopback; the gateway stays reachable.
TEST_F(RouteManagerNetns, EveryDefaultRouteComesBackWhateverItsShape) {
    struct Shape {
        const char* what;
        const char* lanMetric;         // of the default route via the gateway on lan0
        const char* deviceMetric;      // of "default dev x21"
        bool hostRoutesThroughDevice;  // x21's route is the first
    };
    const Shape shapes[] = {
        {"gateway-less second", "100", "600", false},
        {"gateway-less first", "100", "50", true},
    };
    addGatewaylessLink();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        setDefaultRoutes({{"default", "via", gw, "dev", "lan0", "metric", shape.lanMetric},
                          {"default", "dev", "x21", "metric", shape.deviceMetric}});
        ASSERT_TRUE(net->pingGateway());
        const QSet<QString> before = routes();
        for (bool cleanExit : {true, false}) {
            SCOPED_TRACE(cleanExit ? "exit" : "kill -9 and undo");
            cutOff = true;
            build();
            routes_->prepareRoutes("10.60.0.1");
            for (const QString& route : routes())
                EXPECT_FALSE(route.startsWith("default")) << route.toStdString();
            const QString hostRoute = shape.hostRoutesThroughDevice
                                          ? QStringLiteral("10.53.0.1 dev x21 scope link")
                                          : via("10.53.0.1");
            EXPECT_TRUE(routes().contains(hostRoute))
                << QStringList(routes().values()).join('\n').toStdString();
            EXPECT_TRUE(net->pingGateway());
            if (cleanExit) {
                routes_->exitRoutes();
            } else {
                build();  // the next run finds the journal
                EXPECT_TRUE(undoJournal());
            }
            EXPECT_EQ(routes(), before);
            EXPECT_TRUE(journalEmpty());
        }
    }
}

// The only default route has no gateway and goes out through the LAN link itself: the relay,
// DNS and server host routes go through lan0, and a server at the gateway's own address stays
// reachable.
TEST_F(RouteManagerNetns, ADefaultRouteWithoutAGatewayLeadsHostRoutesThroughItsDevice) {
    setDefaultRoutes({{"default", "dev", "lan0"}});
    ASSERT_TRUE(net->pingGateway());  // leaves a "0.0.0.0 dev lo" neighbour entry, as any traffic
    const QSet<QString> before = routes();
    cutOff = true;
    routes_->prepareRoutes(gw);
    EXPECT_EQ(routes_->localGateway, "0.0.0.0");
    EXPECT_EQ(routes_->localGatewayIndex, interfaceIndex("lan0"));
    const QSet<QString> during = routes();
    for (const QString& host : {QStringLiteral("10.50.0.9"), QStringLiteral("10.53.0.1"),
                                QStringLiteral("10.53.0.2"), gw})
        EXPECT_TRUE(during.contains(host + " dev lan0 scope link"))
            << host.toStdString() << "\n"
            << QStringList(during.values()).join('\n').toStdString();
    for (const QString& route : during)
        EXPECT_FALSE(route.contains("dev lo")) << route.toStdString();
    EXPECT_TRUE(net->pingGateway());
    routes_->exitRoutes();
    EXPECT_EQ(routes(), before);
    EXPECT_TRUE(journalEmpty());
}

TEST_F(RouteManagerNetns, ExitBringsTheDefaultRouteBackWithoutANeighbourEntry) {
    ASSERT_TRUE(net->flushNeighbours());
    cutOff = true;
    routes_->prepareRoutes("10.60.0.1");
    EXPECT_FALSE(routes().contains(defaultRoute));
    EXPECT_EQ(routes_->localGatewayIndex, interfaceIndex("lan0"))
        << "taken from the default route's own row";
    EXPECT_TRUE(routes().contains(via("10.53.0.1")));

    routes_->exitRoutes();
    EXPECT_TRUE(routes().contains(defaultRoute));
    EXPECT_TRUE(journalEmpty());
}

TEST_F(RouteManagerNetns, TurningTheCutOffOffTakesEffectAtTheNextDial) {
    ASSERT_TRUE(net->pingGateway());
    cutOff = true;
    routes_->prepareRoutes("10.60.0.1");
    ASSERT_FALSE(routes().contains(defaultRoute));

    cutOff = false;
    EXPECT_FALSE(routes().contains(defaultRoute)) << "saving the setting changes nothing";
    routes_->prepareRoutes("10.60.0.1");
    EXPECT_EQ(routes(), (QSet<QString>{defaultRoute, connected, via("10.50.0.9")}));
    EXPECT_FALSE(flags().defaultRoutesDeleted || flags().dnsRoutesAdded ||
                 flags().serverRouteAdded);
}

TEST_F(RouteManagerNetns, AListWithAFreeFirstEntryAddsNothingButDeletesEveryListedRoute) {
    ASSERT_TRUE(net->pingGateway());
    routes_->buildDefaultRoutes();  // discovery
    routes_->buildServerRoutes("");
    routes_->serverRoutes[5] = RouteEntry{"10.70.0.1", "255.255.255.255", gw};
    const QSet<QString> before = routes();
    routes_->addServerRoutes();
    EXPECT_EQ(routes(), before);

    // Deleting looks at every entry, and takes the rows the client added (here one recorded as
    // its own) by their whole row: the machine's route to the same host through another way
    // stays, and nothing of it is recorded.
    bool ok = false;
    net->client.ip({"route", "add", "10.70.0.1", "dev", "lan0"}, &ok);
    ASSERT_TRUE(ok);
    const QSet<QString> withMachines = routes();
    net->client.ip({"route", "add", "10.70.0.1", "via", gw, "metric", "5"}, &ok);
    ASSERT_TRUE(ok);
    const auto rows = hostTablesNow.forwardRows();
    ASSERT_TRUE(rows);
    const auto ours = std::find_if(rows->begin(), rows->end(), [&](const ForwardRow& r) {
        return r.dest == ipv4FromText("10.70.0.1") && r.metric[0] == 5;
    });
    ASSERT_NE(ours, rows->end());
    ASSERT_FALSE(journal->recordAddedRoute(*ours).isEmpty());
    routes_->deleteServerRoutes();
    EXPECT_EQ(routes(), withMachines);
    EXPECT_TRUE(journalEmpty());
}

// Rows of the machine that share a destination with a host route of the client (another
// prefix, another gateway), and host routes asked for an address that stands for a network or
// for every route: a run from prepare to exit adds only the client's own /32 and deletes only
// it.
TEST_F(RouteManagerNetns, HostRouteDeletionsNeverReachTheMachinesOwnRows) {
    const QString network = QStringLiteral("10.%1.0.0").arg(net->subnet);
    const QString neighbour = QStringLiteral("10.%1.0.7").arg(net->subnet);
    const struct {
        const char* what;
        QString relay;
        QStringList machineRow;  // `ip route add` arguments, none: the table as it is
        bool hostRouteAdded;
    } cases[] = {
        {"relay at a routed network's address",
         "10.50.0.0",
         {"10.50.0.0/16", "via", gw, "dev", "lan0"},
         true},
        {"relay with a route of its own through another gateway",
         "10.50.0.9",
         {"10.50.0.9", "via", neighbour, "dev", "lan0", "metric", "5"},
         true},
        {"relay at the connected network's address", network, {}, false},
        {"relay 0.0.0.0", "0.0.0.0", {}, false},
        {"relay at the broadcast address", "255.255.255.255", {}, false},
        {"relay at a multicast address", "224.0.0.251", {}, false},
        {"relay on loopback", "127.0.0.1", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        if (!c.machineRow.isEmpty())
            net->client.ip(QStringList{"route", "add"} + c.machineRow, &ok);
        ASSERT_TRUE(ok);
        const QSet<QString> before = routes();
        relayAddress = c.relay;
        cutOff = false;
        build();
        routes_->prepareRoutes("10.60.0.1");
        QSet<QString> expected = before;
        if (c.hostRouteAdded) expected.insert(via(c.relay));
        EXPECT_EQ(routes(), expected);
        routes_->exitRoutes();
        EXPECT_EQ(routes(), before);
        EXPECT_TRUE(journalEmpty());
        if (!c.machineRow.isEmpty()) net->client.ip({"route", "del", c.machineRow[0]}, &ok);
    }
}

// Whatever a server answer holds, only a dotted IPv4 address names a route: anything else is a
// free entry, so neither an add nor a delete (nor the exit) touches the default route.
TEST_F(RouteManagerNetns, AnAddressThatDoesNotParseNamesNoRoute) {
    ASSERT_TRUE(net->pingGateway());
    const QSet<QString> before = routes();
    for (const char* relayAddress :
         {"not-an-address", "10.50.0", "10.50.0.9.1", "::1", "256.1.1.1"}) {
        SCOPED_TRACE(relayAddress);
        relayAddress = relayAddress;
        cutOff = false;
        build();
        routes_->prepareRoutes("10.60.0.1");
        routes_->exitRoutes();
        EXPECT_EQ(routes(), before);
        EXPECT_TRUE(journalEmpty());
    }
    // Every list the deletes read.
    const RouteEntry garbage{"gateway", "255.255.255.255", gw};
    for (RouteList* list : {&routes_->modeRoutes, &routes_->relayRoutes, &routes_->defaultRoutes,
                            &routes_->serverRoutes, &routes_->dnsServerRoutes})
        (*list)[0] = garbage;
    routes_->deleteModeRoutes();
    routes_->deleteRelayRoutes();
    routes_->deleteDefaultRoutes();
    routes_->deleteServerRoutes();
    routes_->deleteDnsServerRoutes();
    EXPECT_EQ(routes(), before);
    EXPECT_TRUE(journalEmpty());
}

// The default route the cut-off took away comes back as it was, origin, source and metric
// included, both at a clean exit and through the journal of a client that died.
TEST_F(RouteManagerNetns, TheDefaultRouteComesBackWithItsAttributes) {
    ASSERT_TRUE(net->pingGateway());
    bool ok = false;
    net->client.ip({"route", "del", "default"}, &ok);
    ASSERT_TRUE(ok);
    net->client.ip({"route", "add", "default", "via", gw, "dev", "lan0", "proto", "dhcp", "src",
                    net->clientAddress, "metric", "100"},
                   &ok);
    ASSERT_TRUE(ok);
    const QSet<QString> before = routes();
    const QString dhcpDefault =
        QStringLiteral("default via %1 dev lan0 proto dhcp src %2 metric 100")
            .arg(gw, net->clientAddress);
    ASSERT_TRUE(before.contains(dhcpDefault));
    for (bool cleanExit : {true, false}) {
        SCOPED_TRACE(cleanExit ? "exit" : "journal undo");
        cutOff = true;
        build();
        routes_->prepareRoutes("10.60.0.1");
        ASSERT_FALSE(routes().contains(dhcpDefault));
        if (cleanExit)
            routes_->exitRoutes();
        else
            EXPECT_TRUE(undoJournal());
        EXPECT_EQ(routes(), before);
        EXPECT_TRUE(journalEmpty());
    }
}

// A machine hive that cannot be written: the client makes no change it could not undo after a
// crash, sets no flag, and says why once.
TEST_F(RouteManagerNetns, NoChangeIsMadeWithoutItsRecord) {
    ASSERT_TRUE(net->pingGateway());
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"),
                                                        dir.filePath("not-a-folder/machine.reg"));
    platform::installTcpipInterfaceView(*registry, *resolver);
    env.registry = registry.get();
    build();
    cutOff = true;
    const QSet<QString> before = routes();

    routes_->prepareRoutes("10.60.0.1");
    EXPECT_EQ(routes(), before);
    EXPECT_FALSE(flags().relayRouteAdded || flags().defaultRoutesDeleted ||
                 flags().dnsRoutesAdded || flags().serverRouteAdded);
    EXPECT_EQ(unrecordedReports, 1) << "told once";

    routes_->exitRoutes();
    EXPECT_EQ(routes(), before);
}

// Without CAP_NET_ADMIN the kernel refuses every route write: no flag may claim otherwise, and
// a later dial with the right makes the changes.
TEST_F(RouteManagerNetns, ARefusedChangeSetsNoFlag) {
    ASSERT_TRUE(net->pingGateway());
    cutOff = true;
    const QSet<QString> before = routes();
    {
        test::DroppedCapability noNetAdmin(CAP_NET_ADMIN);
        ASSERT_TRUE(noNetAdmin.ok());
        routes_->prepareRoutes("10.60.0.1");
    }
    EXPECT_EQ(routes(), before);
    EXPECT_FALSE(flags().relayRouteAdded || flags().defaultRoutesDeleted ||
                 flags().dnsRoutesAdded || flags().serverRouteAdded);
    EXPECT_TRUE(journalEmpty());

    routes_->prepareRoutes("10.60.0.1");
    EXPECT_TRUE(flags().relayRouteAdded && flags().defaultRoutesDeleted && flags().dnsRoutesAdded &&
                flags().serverRouteAdded);
    EXPECT_FALSE(routes().contains(defaultRoute));
    routes_->exitRoutes();
    EXPECT_EQ(routes(), before);
    EXPECT_TRUE(journalEmpty());
}

// IPv6 goes around an IPv4 tunnel and the cut-off unless it is stopped: while a tunnel is up, and
// while the cut-off is in force (connected or not), no IPv6 packet leaves beyond the link; a
// disconnect without the cut-off, the exit and the journal of a killed client let it out again,
// and no table of ours is left.
TEST_F(RouteManagerNetns, IPv6StaysOnTheLinkWhileATunnelIsUpOrTheCutOffIsOn) {
    ASSERT_TRUE(net->addIpv6()) << net->error().toStdString();
    ASSERT_TRUE(net->pingGateway());
    ASSERT_TRUE(ipv6Leaves());
    const QSet<QString> before = routes();

    cutOff = false;
    routes_->prepareRoutes("10.60.0.1");
    EXPECT_TRUE(ipv6Leaves()) << "dialing, no cut-off";
    routes_->connectedRoutes();
    EXPECT_TRUE(flags().ipv6Blocked);
    EXPECT_FALSE(ipv6Leaves()) << "connected";
    EXPECT_TRUE(net->pingGateway()) << "IPv4 is the routes' business";
    routes_->releaseRoutes();
    EXPECT_TRUE(ipv6Leaves()) << "disconnected";
    EXPECT_FALSE(tableOfOurs());
    routes_->exitRoutes();

    for (bool cleanExit : {true, false}) {
        SCOPED_TRACE(cleanExit ? "exit" : "kill -9 and undo");
        cutOff = true;
        build();
        routes_->prepareRoutes("10.60.0.1");
        EXPECT_FALSE(ipv6Leaves()) << "cut off, dialing";
        routes_->connectedRoutes();
        routes_->releaseRoutes();
        EXPECT_FALSE(ipv6Leaves()) << "cut off, disconnected";
        if (cleanExit) {
            routes_->exitRoutes();
        } else {
            build();
            EXPECT_TRUE(undoJournal());
        }
        EXPECT_TRUE(ipv6Leaves());
        EXPECT_FALSE(tableOfOurs());
        EXPECT_EQ(routes(), before);
        EXPECT_TRUE(journalEmpty());
    }
    EXPECT_EQ(ipv6Reports, 0);
}

// While the cut-off holds, the firewall lets IPv4 leave only to the line, the relay, the local
// DNS servers and the connected networks: a default route another program puts back (a DHCP
// renewal) and a socket bound to the LAN device get nowhere beyond the gateway.
TEST_F(RouteManagerNetns, WhileTheCutOffHoldsARouteAddedBackCarriesNothingBeyondTheGateway) {
    const QString beyond = QStringLiteral("198.51.100.7");
    bool ok = false;
    net->gateway.ip({"addr", "add", beyond + "/32", "dev", "lo"}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(net->ping(beyond)) << "the address beyond the gateway answers before";
    cutOff = true;
    routes_->prepareRoutes("10.60.0.1");
    ASSERT_TRUE(flags().defaultRoutesDeleted);
    net->client.ip({"route", "add", "default", "via", gw, "dev", "lan0"}, &ok);
    ASSERT_TRUE(ok) << "the route put back by another program";
    EXPECT_FALSE(net->ping(beyond)) << "the cut-off's table let a packet out";
    net->client.exec({"ping", "-c", "1", "-W", "1", "-I", "lan0", beyond}, &ok);
    EXPECT_FALSE(ok) << "a socket bound to the LAN device went around the cut-off";
    EXPECT_TRUE(net->pingGateway()) << "the connected network stays reachable";

    routes_->exitRoutes();
    EXPECT_TRUE(net->ping(beyond)) << "the exit lets the local network out again";
    EXPECT_FALSE(tableOfOurs());
}

// The global mode's tunnel carries everything, with the cut-off off too: while it is up a
// socket bound to the LAN device gets nowhere beyond the gateway, while the tunnel and the
// connected network stay open; the hang-up lets the LAN out again. The other modes send what
// their routes leave out over the LAN, so the table keeps only IPv6 in for them.
TEST_F(RouteManagerNetns, WhileTheGlobalModesTunnelIsUpNothingLeavesAroundIt) {
    const QString beyond = QStringLiteral("198.51.100.7");
    bool ok = false;
    net->gateway.ip({"addr", "add", beyond + "/32", "dev", "lo"}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(net->addTunnel("10.64.0.2")) << net->error().toStdString();
    tunnelAddress = QStringLiteral("10.64.0.2");
    const auto leavesOverLan = [&] {
        bool answered = false;
        net->client.exec({"ping", "-c", "1", "-W", "1", "-I", "lan0", beyond}, &answered);
        return answered;
    };
    // Nothing answers in the tunnel: a request the table let in shows in its counters.
    const auto tunnelCountersAfterPing = [&] {
        net->client.exec({"ping", "-c", "1", "-W", "1", "-I", "tun7", beyond});
        return net->client.ip({"-s", "link", "show", "tun7"});
    };
    ASSERT_TRUE(leavesOverLan());
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "global mode" : "another mode");
        modeIndex = mode;
        cutOff = false;
        routes_->prepareRoutes("10.60.0.1");
        EXPECT_TRUE(leavesOverLan()) << "dialing, no tunnel yet";
        routes_->connectedRoutes();
        EXPECT_EQ(leavesOverLan(), mode != 0) << "connected";
        const QString before = net->client.ip({"-s", "link", "show", "tun7"});
        EXPECT_NE(tunnelCountersAfterPing(), before) << "the tunnel's own traffic was stopped";
        EXPECT_TRUE(net->pingGateway()) << "the connected network stays reachable";
        routes_->releaseRoutes();
        EXPECT_TRUE(leavesOverLan()) << "after the hang-up";
        EXPECT_FALSE(tableOfOurs());
    }
    routes_->exitRoutes();
    EXPECT_EQ(ipv6Reports, 0);
}

// Another program flushing the ruleset (a firewall service reloading) takes the table away while
// it is in force: it is made again at once and the user is told once.
TEST_F(RouteManagerNetns, AFlushedTableIsMadeAgainAndToldOnce) {
    int remade = 0;
    RouteManager::Inputs inputs = routes_->inputs();
    inputs.reportFirewallRemade = [&remade] { ++remade; };
    routes_->setInputs(inputs);
    cutOff = true;
    routes_->prepareRoutes("10.60.0.1");
    ASSERT_TRUE(tableOfOurs());
    net->client.exec({"nft", "flush", "ruleset"});
    EXPECT_TRUE(test::waitUntil([&] { return remade > 0; }, std::chrono::seconds(10)))
        << "the loss went unnoticed";
    EXPECT_TRUE(tableOfOurs());
    EXPECT_EQ(remade, 1);
    routes_->exitRoutes();
    EXPECT_FALSE(tableOfOurs());
    EXPECT_TRUE(journalEmpty());
}

// The route manager following the network: a watch on the client namespace.
void followTheNetwork(RouteManager& routes) {
    RouteManager::Inputs inputs = routes.inputs();
    inputs.makeNetWatch = [] { return std::make_unique<platform::NetWatch>(); };
    routes.setInputs(inputs);
}

// DHCP gives another gateway on the same link while the cut-off holds: the host routes to the
// line's server, the relay and the local DNS servers move to it, the default route it brings is
// deleted again, and the exit puts back the new network's default route, not the old one.
TEST_F(RouteManagerNetns, AnotherGatewayOnTheLinkTakesTheHostRoutesAndNothingElse) {
    followTheNetwork(*routes_);
    const QString newGateway = QStringLiteral("10.%1.0.254").arg(net->subnet);
    relayAddress = "198.51.100.20";
    cutOff = true;
    routes_->prepareRoutes("10.60.0.1");
    ASSERT_TRUE(routes().contains(via("10.60.0.1"))) << net->routes().join('\n').toStdString();
    bool ok = false;
    net->client.ip({"route", "add", "default", "via", newGateway, "dev", "lan0"}, &ok);
    ASSERT_TRUE(ok);
    const auto movedTo = [&](const QString& dest) {
        return routes().contains(dest + " via " + newGateway + " dev lan0");
    };
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return movedTo("10.60.0.1") && movedTo("198.51.100.20") && movedTo("10.53.0.1") &&
                   movedTo("10.53.0.2") &&
                   !routes().contains("default via " + newGateway + " dev lan0");
        },
        std::chrono::seconds(10)))
        << net->routes().join('\n').toStdString();
    EXPECT_FALSE(routes().contains(via("10.60.0.1"))) << "a host route stayed on the old gateway";

    routes_->exitRoutes();
    EXPECT_TRUE(routes().contains("default via " + newGateway + " dev lan0"))
        << net->routes().join('\n').toStdString();
    EXPECT_FALSE(routes().contains(defaultRoute)) << "the old network's route came back";
    EXPECT_FALSE(movedTo("10.60.0.1"));
    EXPECT_TRUE(journalEmpty());
}

// The LAN link goes down and up: the kernel drops the routes through it, and the relay's host
// route is made again once the link is back.
TEST_F(RouteManagerNetns, TheRelayRouteComesBackWithItsLink) {
    followTheNetwork(*routes_);
    relayAddress = "198.51.100.20";
    routes_->prepareRoutes("10.60.0.1");
    ASSERT_TRUE(routes().contains(via("198.51.100.20")));
    bool ok = false;
    net->client.ip({"link", "set", "lan0", "down"}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(test::waitUntil([&] { return !routes().contains(via("198.51.100.20")); },
                                std::chrono::seconds(5)));
    net->client.ip({"link", "set", "lan0", "up"}, &ok);
    ASSERT_TRUE(ok);
    // Made again from what the table holds then (no default route yet), so its origin may read
    // otherwise.
    const auto relayRoute = [&] {
        return !net->routes()
                    .filter(QRegularExpression(
                        "^" + QRegularExpression::escape(via("198.51.100.20")) + "( |$)"))
                    .isEmpty();
    };
    EXPECT_TRUE(test::waitUntil(relayRoute, std::chrono::seconds(10)))
        << net->routes().join('\n').toStdString();
    routes_->exitRoutes();
    EXPECT_FALSE(relayRoute());
    EXPECT_TRUE(journalEmpty());
}

// A system where the table cannot be made (no nftables): the user is told, and nothing of it
// stays recorded.
TEST_F(RouteManagerNetns, AFirewallThatCannotBeMadeIsReportedAndNotRecorded) {
    struct Refusing : platform::Firewall {
        bool applyPolicy(const platform::FirewallPolicy&) override { return false; }
        bool removeTable() override { return true; }
        bool tablePresent() override { return false; }
        QString error() const override { return QStringLiteral("no nftables"); }
    } refusing;
    env.firewall = &refusing;
    build();
    ASSERT_TRUE(net->pingGateway());
    cutOff = false;
    routes_->prepareRoutes("10.60.0.1");
    routes_->connectedRoutes();
    EXPECT_EQ(ipv6Reports, 1);
    EXPECT_FALSE(flags().ipv6Blocked);
    routes_->releaseRoutes();
    routes_->exitRoutes();
    EXPECT_TRUE(journalEmpty());
    env.firewall = firewall.get();
}

}  // namespace
}  // namespace vemo
