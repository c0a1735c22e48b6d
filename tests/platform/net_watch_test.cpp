// The network watch in network namespaces of its own, with the kernel's real rtnetlink
// messages: the default gateway moving on its link or to another link, a default route deleted
// and re-added, routes through an ignored interface, links and addresses, a burst of changes,
// messages the kernel dropped, and the namespace the watch was started in.
//
// Changes are made by `ip` while the test's thread waits for it, so the messages of one step
// are all queued before the watch reads any: what one step causes is answered by one read.
// "Nothing was said" is shown by a later change the watch must report (settle()): the kernel
// queues the messages in order, so the watch has read everything before it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/rtnetlink.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "platform/netlink/net_watch.h"
#include "support/echo_wait.h"
#include "support/netns_fixture.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

using platform::DefaultRoute;
using platform::NetWatch;

QString describe(const DefaultRoute& r) {
    if (r.isEmpty()) return QStringLiteral("no default route");
    return QStringLiteral("%1 via %2 (#%3) metric %4")
        .arg(r.gatewayText(), r.interfaceName)
        .arg(r.interfaceIndex)
        .arg(r.metric);
}

quint32 ipv4(const QString& text) {
    quint32 v = 0;
    inet_pton(AF_INET, text.toLatin1().constData(), &v);
    return v;
}

class NetWatchTest : public ::testing::Test {
  public:
    void SetUp() override {
        const QString reason = test::netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        net = std::make_unique<test::GatewayNet>(QStringLiteral("nw"));
        ASSERT_TRUE(net->ok()) << net->error().toStdString();
        inside.emplace(net->client);
        ASSERT_TRUE(inside->ok());
        watch = std::make_unique<NetWatch>();
        QObject::connect(watch.get(), &NetWatch::defaultGatewayChanged,
                         [this](const DefaultRoute& before, const DefaultRoute& now) {
                             gateways.append({before, now});
                         });
        QObject::connect(watch.get(), &NetWatch::defaultRouteAppeared,
                         [this](const DefaultRoute& route) { appeared.append(route); });
        QObject::connect(watch.get(), &NetWatch::linkChanged,
                         [this](int index, const QString& name, bool up) {
                             links.append({index, name, up});
                         });
        QObject::connect(watch.get(), &NetWatch::addressesChanged,
                         [this](int index) { addresses.append(index); });
    }

    void TearDown() override {
        watch.reset();
        inside.reset();
        net.reset();
    }

    void startWatch() {
        ASSERT_TRUE(watch->start()) << watch->errorText().toStdString();
        ASSERT_TRUE(watch->isWatching());
    }

    void ip(const QStringList& args) {
        bool ok = false;
        net->client.ip(args, &ok);
        ASSERT_TRUE(ok) << "ip " << args.join(' ').toStdString();
    }

    // `ip -batch` of the lines: one process, so one burst of messages.
    void ipBatch(const QStringList& lines) {
        BatchFile file(lines.join('\n') + '\n');
        ASSERT_TRUE(file.ok());
        ip({"-batch", file.path()});
    }

    int indexOf(const QString& link) const {
        return net->client.ip({"-o", "link", "show", link}).section(':', 0, 0).trimmed().toInt();
    }

    DefaultRoute expected(const QString& gatewayAddress, const QString& link, quint32 metric) {
        DefaultRoute r;
        r.gateway = ipv4(gatewayAddress);
        r.interfaceIndex = indexOf(link);
        r.interfaceName = link;
        r.metric = metric;
        return r;
    }

    // Another link "eth1" (172.16.N.2/24, carrier up through its peer "eth1p").
    void addSecondLink() {
        ip({"link", "add", "eth1", "type", "veth", "peer", "name", "eth1p"});
        ip({"addr", "add", secondAddress() + "/24", "dev", "eth1"});
        ip({"link", "set", "eth1p", "up"});
        ip({"link", "set", "eth1", "up"});
    }
    QString secondAddress() const { return QStringLiteral("172.16.%1.2").arg(net->subnet); }
    QString secondGateway() const { return QStringLiteral("172.16.%1.1").arg(net->subnet); }
    QString lanHost(int host) const {
        return QStringLiteral("10.%1.0.%2").arg(net->subnet).arg(host);
    }

    // The LAN's default route again at another metric.
    void lanDefaultAtMetric(int metric) {
        ip({"route", "del", "default"});
        ip({"route", "add", "default", "via", net->gatewayAddress, "dev", "lan0", "metric",
            QString::number(metric)});
    }

    static bool waitFor(const std::function<bool()>& condition) {
        return test::waitUntil(condition, std::chrono::seconds(20));
    }

    // A new address on the loopback, and the event loop run until the watch reported it: every
    // message before it has been read and answered by then.
    void settle() {
        const int before = static_cast<int>(addresses.count());
        ip({"addr", "add", QStringLiteral("127.1.0.%1/32").arg(++settles), "dev", "lo"});
        ASSERT_TRUE(waitFor([&] { return addresses.count() > before; }))
            << "the watch did not report a new address";
        QCoreApplication::processEvents();
    }

    DefaultRoute gatewayArg(int signal, int argument) const {
        return argument == 0 ? gateways.at(signal).first : gateways.at(signal).second;
    }
    DefaultRoute appearedArg(int signal) const { return appeared.at(signal); }

    // A file of `ip -batch` lines that lives for one call.
    class BatchFile {
      public:
        explicit BatchFile(const QString& text) {
            ok_ = dir_.isValid();
            path_ = dir_.filePath(QStringLiteral("batch"));
            QFile f(path_);
            ok_ = ok_ && f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.size();
        }
        bool ok() const { return ok_; }
        const QString& path() const { return path_; }

      private:
        QTemporaryDir dir_;
        QString path_;
        bool ok_ = false;
    };

    std::unique_ptr<test::GatewayNet> net;
    std::optional<test::NetnsEntered> inside;
    std::unique_ptr<NetWatch> watch;
    // What the watch said, in order.
    struct LinkEvent {
        int index;
        QString name;
        bool up;
    };
    QList<std::pair<DefaultRoute, DefaultRoute>> gateways;
    QList<DefaultRoute> appeared;
    QList<LinkEvent> links;
    QList<int> addresses;
    int settles = 0;
};

// How the default gateway moves, each in namespaces of its own: prepared, watched, changed.
struct GatewayMove {
    const char* name;
    std::function<void(NetWatchTest&)> prepare, change;
    std::function<DefaultRoute(NetWatchTest&)> before, now;
};

class GatewayMoveTest : public NetWatchTest, public ::testing::WithParamInterface<GatewayMove> {};

TEST_P(GatewayMoveTest, IsToldOnceWithBothGateways) {
    const GatewayMove& move = GetParam();
    move.prepare(*this);
    if (HasFatalFailure()) return;
    startWatch();
    const QString before = describe(move.before(*this));
    ASSERT_EQ(describe(watch->defaultGateway()), before);

    move.change(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return gateways.count() > 0; })) << "no defaultGatewayChanged";
    settle();
    ASSERT_EQ(gateways.count(), 1);
    EXPECT_EQ(describe(gatewayArg(0, 0)), before);
    EXPECT_EQ(describe(gatewayArg(0, 1)), describe(move.now(*this)));
    EXPECT_EQ(describe(watch->defaultGateway()), describe(move.now(*this)));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, GatewayMoveTest,
    ::testing::Values(
        GatewayMove{"AnotherGatewayOnTheSameLink", [](NetWatchTest&) {},
                    [](NetWatchTest& t) {
                        t.ip({"route", "replace", "default", "via", t.lanHost(5), "dev", "lan0"});
                    },
                    [](NetWatchTest& t) { return t.expected(t.net->gatewayAddress, "lan0", 0); },
                    [](NetWatchTest& t) { return t.expected(t.lanHost(5), "lan0", 0); }},
        // Wi-Fi (metric 600) to Ethernet (metric 100) when the cable goes in.
        GatewayMove{"ToAnotherLinkOfLowerMetric",
                    [](NetWatchTest& t) {
                        t.lanDefaultAtMetric(600);
                        t.addSecondLink();
                    },
                    [](NetWatchTest& t) {
                        t.ip({"route", "add", "default", "via", t.secondGateway(), "dev", "eth1",
                              "metric", "100"});
                    },
                    [](NetWatchTest& t) { return t.expected(t.net->gatewayAddress, "lan0", 600); },
                    [](NetWatchTest& t) { return t.expected(t.secondGateway(), "eth1", 100); }},
        // The cable comes out: the kernel drops the link's routes without a message of
        // their own, and the Wi-Fi's default route is the one left.
        GatewayMove{"BackWhenTheLowerMetricLinkGoesDown",
                    [](NetWatchTest& t) {
                        t.lanDefaultAtMetric(600);
                        t.addSecondLink();
                        t.ip({"route", "add", "default", "via", t.secondGateway(), "dev", "eth1",
                              "metric", "100"});
                    },
                    [](NetWatchTest& t) {
                        t.ip({"link", "set", "eth1", "down"});
                    },
                    [](NetWatchTest& t) { return t.expected(t.secondGateway(), "eth1", 100); },
                    [](NetWatchTest& t) { return t.expected(t.net->gatewayAddress, "lan0", 600); }},
        GatewayMove{"ToNone", [](NetWatchTest&) {},
                    [](NetWatchTest& t) {
                        t.ip({"route", "del", "default"});
                    },
                    [](NetWatchTest& t) { return t.expected(t.net->gatewayAddress, "lan0", 0); },
                    [](NetWatchTest&) { return DefaultRoute{}; }}),
    [](const ::testing::TestParamInfo<GatewayMove>& info) { return std::string(info.param.name); });

TEST_F(NetWatchTest, ADefaultRouteDeletedAndAddedAgainAppears) {
    startWatch();
    const DefaultRoute lan = expected(net->gatewayAddress, "lan0", 0);

    // A DHCP client renewing its lease in one go: the table ends as it was, and still the
    // route was added.
    ipBatch(
        {"route del default",
         QStringLiteral("route add default via %1 dev lan0 proto dhcp").arg(net->gatewayAddress)});
    ASSERT_TRUE(waitFor([&] { return appeared.count() > 0; })) << "the re-added route went unseen";
    settle();
    ASSERT_EQ(appeared.count(), 1);
    EXPECT_EQ(describe(appearedArg(0)), describe(lan));
    EXPECT_EQ(appearedArg(0).protocol, RTPROT_DHCP);
    EXPECT_EQ(gateways.count(), 0) << "the gateway is the same";

    // Deleted (as the cut-off does) and added again in turns of their own.
    ip({"route", "del", "default"});
    ASSERT_TRUE(waitFor([&] { return gateways.count() == 1; })) << "the deletion went unseen";
    EXPECT_EQ(describe(gatewayArg(0, 1)), describe(DefaultRoute{}));
    EXPECT_EQ(appeared.count(), 1);
    ip({"route", "add", "default", "via", net->gatewayAddress, "dev", "lan0"});
    ASSERT_TRUE(waitFor([&] { return appeared.count() == 2; })) << "the re-added route went unseen";
    EXPECT_EQ(describe(appearedArg(1)), describe(lan));
    ASSERT_TRUE(waitFor([&] { return gateways.count() == 2; }));
    EXPECT_EQ(describe(gatewayArg(1, 0)), describe(DefaultRoute{}));
    EXPECT_EQ(describe(gatewayArg(1, 1)), describe(lan));

    // The row deletes the very route it describes.
    const platform::ForwardRow row = appearedArg(1).forwardRow();
    EXPECT_EQ(row.dest, 0u);
    EXPECT_EQ(row.mask, 0u);
    EXPECT_EQ(row.nextHop, ipv4(net->gatewayAddress));
    EXPECT_EQ(row.interfaceIndex, static_cast<quint32>(indexOf("lan0")));
    EXPECT_EQ(row.metric[0], 0u);
    EXPECT_EQ(platform::makeRtNetlinkTables()->deleteRoute(row), 0);
    ASSERT_TRUE(waitFor([&] { return gateways.count() == 3; }));
}

TEST_F(NetWatchTest, ACutOffDeletingInTheReceiverSeesEveryRenewal) {
    // What the cut-off does on each appearance: delete the route again, from the slot.
    startWatch();
    auto tables = platform::makeRtNetlinkTables();
    int deleted = 0;
    QObject::connect(watch.get(), &NetWatch::defaultRouteAppeared, [&](const DefaultRoute& r) {
        if (tables->deleteRoute(r.forwardRow()) == 0) ++deleted;
    });
    ip({"route", "del", "default"});
    ASSERT_TRUE(waitFor([&] { return gateways.count() == 1; }));
    for (int renewal = 1; renewal <= 3; ++renewal) {
        ip({"route", "add", "default", "via", net->gatewayAddress, "dev", "lan0", "proto", "dhcp"});
        ASSERT_TRUE(waitFor([&] { return deleted == renewal; })) << "renewal " << renewal;
        // The deletion in the slot is seen like any other: no default route is left.
        ASSERT_TRUE(waitFor([&] { return watch->defaultGateway().isEmpty(); }));
    }
    EXPECT_EQ(net->routes().filter("default").size(), 0)
        << net->routes().join(QStringLiteral("; ")).toStdString();
}

// Another program deletes each default route as it comes (a cut-off in the privileged helper):
// the read finds none, yet every one was announced; one through an ignored interface was not.
TEST_F(NetWatchTest, ARouteDeletedBeforeTheReadIsStillAnnounced) {
    addSecondLink();
    if (HasFatalFailure()) return;
    startWatch();
    QList<DefaultRoute> announced;
    QObject::connect(watch.get(), &NetWatch::defaultRouteAnnounced,
                     [&](const DefaultRoute& route) { announced.append(route); });
    ip({"route", "del", "default"});
    settle();
    gateways.clear();
    watch->ignoreInterface(indexOf("eth1"));
    ipBatch({QStringLiteral("route add default via %1 dev lan0 metric 7").arg(net->gatewayAddress),
             QStringLiteral("route add default via %1 dev eth1 metric 8").arg(secondGateway()),
             "route del default dev lan0", "route del default dev eth1"});
    settle();
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(describe(announced.at(0)), describe(expected(net->gatewayAddress, "lan0", 7)));
    EXPECT_EQ(appeared.count(), 0) << "a route the read did not find appeared";
    EXPECT_EQ(gateways.count(), 0);
    EXPECT_TRUE(watch->defaultGateway().isEmpty());
}

// Whether a link, as last read, reaches a gateway: up, with an address on its network.
TEST_F(NetWatchTest, ALinkReachesAGatewayOnTheNetworkOfItsAddress) {
    addSecondLink();
    if (HasFatalFailure()) return;
    ip({"link", "add", "eth2", "type", "veth", "peer", "name", "eth2p"});
    ip({"link", "set", "eth2p", "up"});
    ip({"link", "set", "eth2", "up"});
    if (HasFatalFailure()) return;
    startWatch();
    // A veth's carrier comes a moment after it is switched on.
    ASSERT_TRUE(waitFor([&] {
        return watch->linkUp(indexOf("eth1")) && watch->linkUp(indexOf("eth2"));
    })) << "the links did not come up";
    struct Reach {
        const char* link;
        QString gateway;
        bool reaches;
    };
    const auto check = [&](const std::vector<Reach>& rows, const char* when) {
        for (const Reach& row : rows)
            EXPECT_EQ(watch->linkReaches(indexOf(row.link), ipv4(row.gateway)), row.reaches)
                << when << ": " << row.link << " to " << row.gateway.toStdString();
    };
    check({{"lan0", net->gatewayAddress, true},
           {"lan0", lanHost(254), true},
           {"lan0", secondGateway(), false},
           {"eth1", secondGateway(), true},
           {"eth1", "0.0.0.0", true},   // a route on the link
           {"eth2", "0.0.0.0", false},  // up, but no address
           {"lo", net->gatewayAddress, false}},
          "up");
    EXPECT_FALSE(watch->linkUp(9999));
    EXPECT_FALSE(watch->linkReaches(9999, 0));
    ip({"link", "set", "eth1", "down"});
    ip({"addr", "add", "192.168.77.2/30", "dev", "eth2"});
    settle();
    check({{"eth1", secondGateway(), false},
           {"eth2", "192.168.77.1", true},
           {"eth2", "192.168.77.5", false}},
          "after the change");
    EXPECT_FALSE(watch->linkUp(indexOf("eth1")));
}

// A default route through the tunnel, ignored or not.
class IgnoredInterfaceTest : public NetWatchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IgnoredInterfaceTest, DefaultRouteThroughIt) {
    const bool ignored = GetParam();
    lanDefaultAtMetric(100);
    // A veth pair plays the tunnel device: what counts is the interface, not its kind.
    ip({"link", "add", "ppp9", "type", "veth", "peer", "name", "ppp9p"});
    ip({"addr", "add", "10.200.0.2/32", "dev", "ppp9"});
    ip({"link", "set", "ppp9p", "up"});
    ip({"link", "set", "ppp9", "up"});
    if (HasFatalFailure()) return;
    startWatch();
    const int tunnel = indexOf("ppp9");
    if (ignored) watch->ignoreInterface(tunnel);
    settle();
    ASSERT_EQ(gateways.count(), 0) << "ignoring an interface with no route changes nothing";

    // The tunnel's own default route, ahead of the LAN's, as the route manager adds it in
    // global mode.
    ip({"route", "add", "default", "dev", "ppp9", "metric", "0"});
    settle();
    const DefaultRoute lan = expected(net->gatewayAddress, "lan0", 100);
    DefaultRoute viaTunnel;
    viaTunnel.interfaceIndex = tunnel;
    viaTunnel.interfaceName = QStringLiteral("ppp9");
    if (ignored) {
        EXPECT_EQ(gateways.count(), 0);
        EXPECT_EQ(appeared.count(), 0);
        EXPECT_EQ(describe(watch->defaultGateway()), describe(lan));
        ASSERT_EQ(watch->defaultRoutes().size(), 1u);

        // No longer ignored (the tunnel is down, its route left behind): it counts now.
        watch->watchInterfaceAgain(tunnel);
        ASSERT_TRUE(waitFor([&] { return gateways.count() > 0; }));
        settle();
    }
    ASSERT_EQ(gateways.count(), 1);
    EXPECT_EQ(describe(gatewayArg(0, 0)), describe(lan));
    EXPECT_EQ(describe(gatewayArg(0, 1)), describe(viaTunnel));
    EXPECT_EQ(gatewayArg(0, 1).gatewayText(), QStringLiteral("0.0.0.0"));
    ASSERT_EQ(appeared.count(), 1);
    EXPECT_EQ(describe(appearedArg(0)), describe(viaTunnel));
    EXPECT_EQ(watch->defaultRoutes().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Tunnel, IgnoredInterfaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Ignored" : "NotIgnored");
                         });

TEST_F(NetWatchTest, LinksGoingDownUpAndAway) {
    startWatch();
    const int lan = indexOf("lan0");
    auto sawLink = [&](int index, const QString& name, bool up) {
        for (const LinkEvent& e : links)
            if (e.index == index && e.name == name && e.up == up) return true;
        return false;
    };

    ip({"link", "set", "lan0", "down"});
    ASSERT_TRUE(waitFor([&] { return sawLink(lan, "lan0", false); })) << "no link down";
    // The kernel drops the link's routes without telling: the read finds it.
    ASSERT_TRUE(waitFor([&] { return gateways.count() == 1; }));
    EXPECT_EQ(describe(gatewayArg(0, 1)), describe(DefaultRoute{}));

    ip({"link", "set", "lan0", "up"});
    ASSERT_TRUE(waitFor([&] { return sawLink(lan, "lan0", true); })) << "no link up";

    addSecondLink();
    const int second = indexOf("eth1");
    ASSERT_TRUE(waitFor([&] { return sawLink(second, "eth1", true); })) << "new link unseen";
    ip({"link", "del", "eth1"});
    ASSERT_TRUE(waitFor([&] { return sawLink(second, "eth1", false); })) << "link gone unseen";
    settle();
    for (const LinkEvent& e : links) EXPECT_NE(e.index, indexOf("lo"));
}

TEST_F(NetWatchTest, AddressesChangedOnlyWhenTheAddressesDo) {
    startWatch();
    const int lan = indexOf("lan0");
    auto countFor = [&](int index) {
        int n = 0;
        for (int changed : addresses) n += changed == index;
        return n;
    };
    ip({"addr", "add", lanHost(9) + "/24", "dev", "lan0"});
    ASSERT_TRUE(waitFor([&] { return countFor(lan) == 1; })) << "added address unseen";

    // A renewed lease only refreshes the lifetimes.
    ip({"addr", "change", lanHost(9) + "/24", "dev", "lan0", "valid_lft", "3600", "preferred_lft",
        "3600"});
    settle();
    EXPECT_EQ(countFor(lan), 1) << "a lifetime is no address change";

    ip({"addr", "del", lanHost(9) + "/24", "dev", "lan0"});
    ASSERT_TRUE(waitFor([&] { return countFor(lan) == 2; })) << "removed address unseen";
}

TEST_F(NetWatchTest, ABurstOfRouteChangesIsAnsweredOnce) {
    startWatch();
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("route replace default via %1 dev lan0").arg(lanHost(100 + i));
    ipBatch(lines);
    ASSERT_TRUE(waitFor([&] { return gateways.count() > 0; })) << "the burst went unseen";
    settle();
    ASSERT_EQ(gateways.count(), 1) << "one read for the whole burst";
    EXPECT_EQ(describe(gatewayArg(0, 0)), describe(expected(net->gatewayAddress, "lan0", 0)));
    EXPECT_EQ(describe(gatewayArg(0, 1)), describe(expected(lanHost(149), "lan0", 0)));
    // Only the route still there at the read appeared.
    ASSERT_EQ(appeared.count(), 1);
    EXPECT_EQ(describe(appearedArg(0)), describe(expected(lanHost(149), "lan0", 0)));
    EXPECT_EQ(watch->overflowCount(), 0);
}

TEST_F(NetWatchTest, MessagesTheKernelDroppedCostAFullRead) {
    // The smallest buffer the kernel allows holds a few messages: a burst overflows it.
    watch->setReceiveBufferSize(1);
    startWatch();
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("route add 192.0.2.%1/32 via %2").arg(i).arg(net->gatewayAddress);
    lines << QStringLiteral("route replace default via %1 dev lan0").arg(lanHost(7));
    lines << QStringLiteral("addr add %1/24 dev lan0").arg(lanHost(8));
    ipBatch(lines);
    ASSERT_TRUE(waitFor([&] { return gateways.count() > 0; })) << "the burst went unseen";
    settle();
    EXPECT_GT(watch->overflowCount(), 0) << "the buffer did not overflow: nothing shown";
    ASSERT_EQ(gateways.count(), 1);
    EXPECT_EQ(describe(gatewayArg(0, 1)), describe(expected(lanHost(7), "lan0", 0)));
    EXPECT_EQ(describe(watch->defaultGateway()), describe(expected(lanHost(7), "lan0", 0)));
    const int lan = indexOf("lan0");
    EXPECT_TRUE(addresses.contains(lan));

    // And the watch goes on.
    ip({"route", "del", "default"});
    ASSERT_TRUE(waitFor([&] { return gateways.count() == 2; })) << "deaf after the overflow";
    EXPECT_TRUE(watch->defaultGateway().isEmpty());
}

TEST_F(NetWatchTest, WatchesTheNamespaceItWasStartedIn) {
    startWatch();
    const DefaultRoute home = expected(net->gatewayAddress, "lan0", 0);

    // The thread moves on to another namespace with a default route of its own.
    test::Netns other(QStringLiteral("nwo"));
    ASSERT_TRUE(other.ok());
    for (const QStringList& args :
         {QStringList{"link", "add", "lan0", "type", "veth", "peer", "name", "lan0p"},
          QStringList{"addr", "add", "192.168.77.2/24", "dev", "lan0"},
          QStringList{"link", "set", "lan0p", "up"}, QStringList{"link", "set", "lan0", "up"},
          QStringList{"route", "add", "default", "via", "192.168.77.1"}}) {
        bool ok = false;
        other.ip(args, &ok);
        ASSERT_TRUE(ok) << args.join(' ').toStdString();
    }
    test::NetnsEntered elsewhere(other);
    ASSERT_TRUE(elsewhere.ok());
    bool ok = false;
    other.ip({"route", "replace", "default", "via", "192.168.77.9"}, &ok);
    ASSERT_TRUE(ok);

    // Only the watched namespace's change is told, read from that namespace's tables.
    ip({"route", "replace", "default", "via", lanHost(5), "dev", "lan0"});
    ASSERT_TRUE(waitFor([&] { return gateways.count() > 0; })) << "the watched change unseen";
    settle();
    ASSERT_EQ(gateways.count(), 1);
    EXPECT_EQ(describe(gatewayArg(0, 0)), describe(home));
    EXPECT_EQ(describe(gatewayArg(0, 1)), describe(expected(lanHost(5), "lan0", 0)));
}

TEST_F(NetWatchTest, AStoppedWatchSaysNothing) {
    startWatch();
    ip({"route", "del", "default"});
    watch->stop();
    ASSERT_FALSE(watch->isWatching());
    QCoreApplication::processEvents();
    ip({"link", "set", "lan0", "down"});
    QCoreApplication::processEvents();
    EXPECT_EQ(gateways.count() + links.count(), 0);

    // Started again, it compares with the tables as they are then.
    startWatch();
    EXPECT_TRUE(watch->defaultGateway().isEmpty());
    ip({"link", "set", "lan0", "up"});
    ip({"route", "add", "default", "via", net->gatewayAddress, "dev", "lan0"});
    ASSERT_TRUE(waitFor([&] { return gateways.count() == 1; }));
    EXPECT_EQ(describe(gatewayArg(0, 0)), describe(DefaultRoute{}));
}

}  // namespace
}  // namespace vemo
