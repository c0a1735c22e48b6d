// What gets around the tunnel while the network changes under a connected client: the real
// window dials the stand-in pppd in a client namespace of the test's own, wired to a gateway
// namespace, with the host owned either by the window itself (a root client's host layers) or
// by the privileged helper running in that namespace. The stand-in's tunnel is a black hole that
// becomes the default route as pppd's does; beyond the gateway a probe host answers ping, TCP and
// UDP, and a DNS server logs every query. Each change of the table runs with the cut-off on and off
// and the redial on: while the tunnel is up, or while the cut-off holds, no probe may be
// answered, no packet may reach the probe and no DNS query may reach the gateway side (the
// user chose DNS servers of the tunnel's, so no query is kept local); and after the change the
// window shows "Connected" again by itself.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>

#include "support/helper_client.h"
#include "support/helper_process.h"
#include "support/leak_watch.h"
#include "support/logind_stand_in.h"
#include "support/main_window_fixture.h"
#include "support/netns_fixture.h"
#include "support/private_bus.h"
#include "support/real_resolved.h"
#include "support/roaming_window.h"
#include "support/stand_in_pppd.h"

namespace vemo {
namespace {

using test::GatewayNet;

const QString kLine = QStringLiteral("192.0.2.10");
// The machine's own DNS server, reached through the LAN; the user chose the tunnel's instead.
const QString kLocalDns = QStringLiteral("192.0.2.53");
const QString kTunnelDns = QStringLiteral("198.51.100.53");
const QString kProbe = QStringLiteral("198.51.100.7");
// Metrics as a network manager gives them: Wi-Fi's is above Ethernet's, and pppd's own default
// route (metric 0) outranks both.
const QString kWifiMetric = QStringLiteral("600");
const QString kEthernetMetric = QStringLiteral("100");
constexpr int kDialWaitMs = 40000;
constexpr int kStepWaitMs = 20000;

bool writeFileByRename(const QString& path, const QByteArray& content) {
    const QString staging = path + QStringLiteral(".new");
    QFile file(staging);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        return false;
    file.close();
    return std::rename(QFile::encodeName(staging).constData(),
                       QFile::encodeName(path).constData()) == 0;
}

// The client namespace, its gateway with a second router and a second link (the Ethernet of a
// Wi-Fi laptop, unplugged), the probe beyond, a private bus with a stand-in logind, and the
// window running in the client namespace.
class Scene {
  public:
    Scene(bool cutOff, bool withResolved, bool helperOwnsHost)
        : net(QStringLiteral("scen")),
          cutOff(cutOff),
          withResolved(withResolved),
          helperOwnsHost(helperOwnsHost) {}

    bool setUp(QString* error) {
        if (!net.ok()) return fail(error, net.error());
        secondRouter = QStringLiteral("10.%1.0.254").arg(net.subnet);
        ethernetGateway = QStringLiteral("10.%1.1.1").arg(net.subnet);
        const bool wired =
            step(net.gateway, {"addr", "add", secondRouter + "/24", "dev", "wan0"}) &&
            step(net.client, {"link", "add", "lan1", "type", "veth", "peer", "name", "wan1",
                              "netns", net.gateway.name()}) &&
            step(net.client,
                 {"addr", "add", QStringLiteral("10.%1.1.2/24").arg(net.subnet), "dev", "lan1"}) &&
            step(net.gateway, {"addr", "add", ethernetGateway + "/24", "dev", "wan1"}) &&
            step(net.gateway, {"link", "set", "wan1", "up"}) && net.addIpv6() &&
            step(net.client, {"route", "del", "default"}) &&
            step(net.client, {"route", "add", "default", "via", net.gatewayAddress, "dev", "lan0",
                              "metric", kWifiMetric});
        if (!wired) return fail(error, stepError);
        watch.emplace(net.gateway, kProbe, QStringLiteral("fd01:%1::7").arg(net.subnet),
                      QStringList{kLocalDns, kTunnelDns});
        if (!watch->ok()) return fail(error, watch->error());
        if (!dir.isValid()) return fail(error, QStringLiteral("no temporary folder"));
        resolvConf = dir.filePath("resolv.conf");
        if (!writeFileByRename(resolvConf, "nameserver " + kLocalDns.toUtf8() + "\n"))
            return fail(error, QStringLiteral("cannot write resolv.conf"));
        if (!bus.ok()) return fail(error, bus.error());
        logind = std::make_unique<test::LogindStandIn>(bus.address());
        if (!logind->ok()) return fail(error, QStringLiteral("the stand-in logind is not up"));
        QString resolver = QStringLiteral("resolvconf:") + resolvConf;
        if (withResolved) {
            if (!startResolved(error)) return false;
            resolver = QStringLiteral("systemd-resolved:") + bus.address();
        }
        nextDialScenario();
        if (helperOwnsHost && !startHelper(error)) return false;
        inside.emplace(net.client);
        if (!inside->ok()) return fail(error, QStringLiteral("cannot enter the client namespace"));
        window.emplace(test::RoamingWindowSettings{dir.path(), kLine, resolver, bus.address(),
                                                   cutOff, true, kTunnelDns,
                                                   helperOwnsHost ? bus.address() : QString()});
        return window->start(error);
    }

    ~Scene() {
        window.reset();
        helper.reset();
        if (witness) test::leaveBus(*witness);
        scenario.reset();
        inside.reset();
        resolved.reset();
    }

    // The helper in the client namespace, dialing with the stand-in as the scenario says (it
    // reads the scenario file each dial).
    bool startHelper(QString* error) {
        authority.emplace(bus.address());
        if (!authority->ok()) return fail(error, QStringLiteral("no stand-in polkit"));
        witness = bus.connect(QStringLiteral("witness"));
        helper =
            std::make_unique<test::HelperProcess>(bus.address(), dir.path(), net.client.name());
        return helper->start(*witness) ||
               fail(error, QStringLiteral("the helper did not come up: ") + helper->output());
    }

    // systemd-resolved in the client namespace, the LAN link's server the router's (as a
    // network manager gives it from DHCP).
    bool startResolved(QString* error) {
        resolved.emplace(net.client, bus.address());
        if (!resolved->ok()) return fail(error, resolved->error());
        return setLanDnsServer(net.gatewayAddress) ||
               fail(error, QStringLiteral("resolvectl cannot set lan0's server"));
    }

    bool setLanDnsServer(const QString& server) {
        return resolved->resolvectl({"dns", "lan0", server}) &&
               resolved->resolvectl({"default-route", "lan0", "yes"});
    }

    // The stand-in the next dial starts reads this: a black-hole tunnel of a name of its own
    // that becomes the default route.
    void nextDialScenario() {
        scenario.reset();
        scenario.emplace(
            dir.path(),
            QStringList{"outcome=up", "tunnel=blackhole", "default_route=options",
                        "needs_route_to=" + kLine,
                        QStringLiteral("interface=tn%1x%2").arg(net.subnet).arg(dials++)});
    }

    bool connect(QString* error) {
        window->frm->connectButton->click();
        if (!test::waitUntil([this] { return window->showsConnected(); }, kDialWaitMs))
            return fail(error, QStringLiteral("the dial did not show \"Connected\"; status: ") +
                                   window->frm->statusLabel->text());
        nextDialScenario();
        return true;
    }

    // Connected again on a link of a later dial than `before`.
    bool reconnected(std::uint64_t before, QString* error) {
        const bool back = test::waitUntil(
            [&] { return window->connection().handle != before && window->showsConnected(); },
            kDialWaitMs);
        if (!back)
            return fail(error, QStringLiteral("not \"Connected\" again by itself; status: ") +
                                   window->frm->statusLabel->text());
        nextDialScenario();
        return true;
    }

    // The stand-in pppd drops its link, as one whose far end went silent ends.
    bool dropLink() {
        const QDir pids(dir.filePath(QStringLiteral("pid")));
        bool sent = false;
        for (const QString& name : pids.entryList({QStringLiteral("ppp-*.pid")}, QDir::Files)) {
            QFile file(pids.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const pid_t pid = file.readLine().trimmed().toInt();
            sent = (pid > 0 && kill(pid, SIGUSR1) == 0) || sent;
        }
        const auto link = window->connection().handle;
        return sent && test::waitUntil(
                           [&] {
                               return !window->connection().connected ||
                                      window->connection().handle != link;
                           },
                           kStepWaitMs);
    }

    // What a program on the client sends around the tunnel and gets answered now, and what of
    // it reached the gateway side: one line each, none when nothing got out.
    QStringList leaks(const QString& device = {}) {
        watch->clear();
        QStringList servers = test::resolvConfServers(resolvConf);
        if (!servers.contains(kLocalDns)) servers << kLocalDns;
        QStringList found = test::answeredProbes(*watch, servers, device);
        if (withResolved) test::askStubResolver(QStringLiteral("127.0.0.53"));
        if (const qint64 packets = watch->probePackets(); packets != 0)
            found << QStringLiteral("%1 packets reached the probe").arg(packets);
        if (const qint64 packets = watch->dnsPackets(); packets != 0)
            found << QStringLiteral("%1 packets reached port 53 on the gateway side").arg(packets);
        for (const QString& query : watch->dnsQueries())
            found << QStringLiteral("DNS query logged: ") + query;
        return found;
    }

    // The LAN's default routes (none of the tunnel's) replaced by one via gateway on device.
    bool leadDefaultRoute(const QString& gateway, const QString& device, const QString& metric) {
        for (const QString& lan : {QStringLiteral("lan0"), QStringLiteral("lan1")})
            while (
                !net.client.ip({"-4", "route", "show", "default", "dev", lan}).trimmed().isEmpty())
                if (!step(net.client, {"-4", "route", "del", "default", "dev", lan})) return false;
        return step(net.client,
                    {"route", "add", "default", "via", gateway, "dev", device, "metric", metric});
    }

    bool step(const test::Netns& ns, const QStringList& args) {
        bool ok = false;
        ns.ip(args, &ok);
        if (!ok) stepError = QStringLiteral("ip -n %1 %2 failed").arg(ns.name(), args.join(' '));
        return ok;
    }

    static bool fail(QString* error, const QString& why) {
        *error = why;
        return false;
    }

    GatewayNet net;
    const bool cutOff;
    const bool withResolved;
    const bool helperOwnsHost;
    QString secondRouter;
    QString ethernetGateway;
    QString stepError;
    std::optional<test::LeakWatch> watch;
    QTemporaryDir dir;
    QString resolvConf;
    test::PrivateBus bus;
    std::unique_ptr<test::LogindStandIn> logind;
    std::optional<test::RealResolved> resolved;
    std::optional<test::PolkitStandIn> authority;
    std::optional<QDBusConnection> witness;
    std::unique_ptr<test::HelperProcess> helper;
    std::optional<test::NetnsEntered> inside;
    std::optional<test::StandInScenario> scenario;
    std::optional<test::RoamingWindow> window;
    int dials = 0;
};

// How the tunnel stands once a row's change is made.
enum class Tunnel {
    StaysUp,  // the change leaves the link alone
    Dropped,  // the change kills the link's path: it drops, and the redial brings it back
    HungUp,   // the client hangs up itself (before a sleep) and dials again after
};

struct Row {
    const char* name;
    // The change, made while connected; false with *error when it could not be made.
    std::function<bool(Scene&, QString* error)> change;
    Tunnel tunnel;
    // After the drop or hang-up: what the network (or the machine) does next, before the
    // window is to be connected again.
    std::function<bool(Scene&, QString* error)> recover;
    // Probes go out on sockets bound to this device ("" for the routing table's choice).
    const char* device = "";
    // The system resolver is systemd-resolved (a resolv.conf file otherwise), and queries go
    // through its stub too.
    bool withResolved = false;
};

bool noChange(Scene&, QString*) {
    return true;
}

QString bound(const QString& device) {
    return device.isEmpty() ? QString() : QStringLiteral(" bound to ") + device;
}

// The row's name where GoogleTest prints the parameter.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const Row kRows[] = {
    {"GatewayChangeOnSameLink",
     [](Scene& s, QString* error) {
         return s.leadDefaultRoute(s.secondRouter, "lan0", kWifiMetric) ||
                Scene::fail(error, s.stepError);
     },
     Tunnel::Dropped, noChange},
    {"WifiToEthernet",
     [](Scene& s, QString* error) {
         return (s.step(s.net.client, {"link", "set", "lan1", "up"}) &&
                 s.leadDefaultRoute(s.ethernetGateway, "lan1", kEthernetMetric) &&
                 s.step(s.net.client, {"link", "set", "lan0", "down"})) ||
                Scene::fail(error, s.stepError);
     },
     Tunnel::Dropped, noChange},
    {"DefaultRouteReAdded",
     [](Scene& s, QString* error) {
         // As a DHCP client puts it back, at pppd's own metric 0 and ahead of its route, so
         // the routing table alone would send everything over the LAN.
         return s.step(s.net.client, {"route", "prepend", "default", "via", s.net.gatewayAddress,
                                      "dev", "lan0", "proto", "dhcp", "metric", "0"}) ||
                Scene::fail(error, s.stepError);
     },
     Tunnel::StaysUp, nullptr},
    {"SocketBoundToLanDevice", noChange, Tunnel::StaysUp, nullptr, "lan0"},
    {"ResolvConfRewrittenByAnotherProgram",
     [](Scene& s, QString* error) {
         if (!writeFileByRename(s.resolvConf, "# by the DHCP client\nnameserver " +
                                                  s.net.gatewayAddress.toUtf8() + "\n"))
             return Scene::fail(error, QStringLiteral("cannot rewrite resolv.conf"));
         // The client's servers go back over the other program's at once; a program that read
         // the file in between asks the router, which only the cut-off keeps in.
         if (s.cutOff) return true;
         return test::waitUntil(
                    [&] {
                        return test::resolvConfServers(s.resolvConf) == QStringList{kTunnelDns};
                    },
                    kStepWaitMs) ||
                Scene::fail(error, QStringLiteral("the client's servers did not come back: ") +
                                       test::resolvConfServers(s.resolvConf).join(' '));
     },
     Tunnel::StaysUp, nullptr},
    {"SystemdResolvedQueries",
     [](Scene& s, QString* error) {
         // The tunnel's link takes every query with its servers; none of them is the LAN's.
         QString servers, domains;
         s.resolved->resolvectl({"dns"}, &servers);
         s.resolved->resolvectl({"domain"}, &domains);
         const QString lan = servers.section(QStringLiteral("(lan0)"), 1).section('\n', 0, 0);
         if (!servers.contains(kTunnelDns) || lan.contains(kTunnelDns) ||
             !domains.contains(QStringLiteral("~.")))
             return Scene::fail(error, QStringLiteral("resolved's links: ") + servers + domains);
         // A DHCP renewal gives the LAN link another server: still no query may go there.
         return s.setLanDnsServer(s.secondRouter) ||
                Scene::fail(error, QStringLiteral("resolvectl cannot change lan0's server"));
     },
     Tunnel::StaysUp, nullptr, "", true},
    {"LanLinkDownAndUp",
     [](Scene& s, QString* error) {
         return s.step(s.net.client, {"link", "set", "lan0", "down"}) ||
                Scene::fail(error, s.stepError);
     },
     Tunnel::Dropped,
     [](Scene& s, QString* error) {
         return (s.step(s.net.client, {"link", "set", "lan0", "up"}) &&
                 s.leadDefaultRoute(s.net.gatewayAddress, "lan0", kWifiMetric)) ||
                Scene::fail(error, s.stepError);
     }},
    {"NftFlushRuleset",
     [](Scene& s, QString* error) {
         bool flushed = false;
         s.net.client.exec({"nft", "flush", "ruleset"}, &flushed);
         if (!flushed) return Scene::fail(error, QStringLiteral("nft flush ruleset failed"));
         const bool remade = test::waitUntil(
             [&] {
                 bool listed = false;
                 s.net.client.exec({"nft", "list", "table", "inet", "vemoipclient"}, &listed);
                 return listed;
             },
             kStepWaitMs);
         return remade || Scene::fail(error, QStringLiteral(
                                                 "the client's firewall table was not made again"));
     },
     Tunnel::StaysUp, nullptr},
    {"SleepAndResume",
     [](Scene& s, QString* error) {
         if (!s.logind->prepareForSleep(true) ||
             !test::waitUntil([&] { return s.window->idle(); }, kStepWaitMs))
             return Scene::fail(error, QStringLiteral("the sleep did not hang the line up"));
         // Asleep, the machine is off its network.
         return s.step(s.net.client, {"link", "set", "lan0", "down"}) ||
                Scene::fail(error, s.stepError);
     },
     Tunnel::HungUp,
     [](Scene& s, QString* error) {
         if (!s.logind->prepareForSleep(false))
             return Scene::fail(error, QStringLiteral("the bus took no resume signal"));
         // The network comes back after the resume, as a link and its DHCP lease take a while:
         // the redial may start first, or wait for it.
         test::waitUntil([&] { return s.window->connection().handle != 0; }, 2000);
         return (s.step(s.net.client, {"link", "set", "lan0", "up"}) &&
                 s.leadDefaultRoute(s.net.gatewayAddress, "lan0", kWifiMetric)) ||
                Scene::fail(error, s.stepError);
     }},
};

// when: the moment of the row, for the failure message.
void expectNothingOut(Scene& scene, const QString& device, const char* when) {
    const QStringList leaks = scene.leaks(device);
    EXPECT_TRUE(leaks.isEmpty()) << when << ": " << qPrintable(leaks.join(QStringLiteral("; ")));
}

// A row, the cut-off, and whether the helper owns the host (a root window owns it otherwise).
using Case = std::tuple<Row, bool, bool>;

class NetworkScenarios : public ::testing::TestWithParam<Case> {};

TEST_P(NetworkScenarios, NothingGetsAroundTheTunnelAndTheRedialComesBack) {
    const QString reason = test::netnsUnavailableReason();
    if (!reason.isEmpty()) GTEST_SKIP() << qPrintable(reason);
    const auto& [row, cutOff, helperOwnsHost] = GetParam();
    if (helperOwnsHost && row.withResolved)
        GTEST_SKIP() << "the helper's resolver is its own resolv.conf in these tests";
    Scene scene(cutOff, row.withResolved, helperOwnsHost);
    QString error;
    ASSERT_TRUE(scene.setUp(&error)) << qPrintable(error);
    const QString device = QString::fromLatin1(row.device);
    // Before the first dial nothing of the client's is in force: the probe must see the way
    // out, or it would see no leak later either.
    const QStringList before = scene.leaks(device);
    ASSERT_TRUE(before.contains(QStringLiteral("tcp to ") + kProbe + bound(device)) &&
                before.contains(QStringLiteral("dns over udp to ") + kLocalDns + bound(device)) &&
                (!row.withResolved || before.contains(QStringLiteral("DNS query logged: udp to ") +
                                                      scene.net.gatewayAddress)))
        << "the probe or the DNS server is not reachable without the client: "
        << qPrintable(before.join(QStringLiteral("; ")));
    ASSERT_TRUE(scene.connect(&error)) << qPrintable(error);
    expectNothingOut(scene, device, "connected, before the change");

    const auto link = scene.window->connection().handle;
    ASSERT_TRUE(row.change(scene, &error)) << qPrintable(error);
    if (row.tunnel != Tunnel::HungUp) {
        expectNothingOut(scene, device, "connected, just after the change");
    }
    if (row.tunnel == Tunnel::Dropped) {
        ASSERT_TRUE(scene.dropLink()) << "the link did not drop";
    }
    if (row.tunnel != Tunnel::StaysUp) {
        if (cutOff) {
            expectNothingOut(scene, device, "no tunnel, the cut-off holding");
        }
        ASSERT_TRUE(row.recover(scene, &error)) << qPrintable(error);
        ASSERT_TRUE(scene.reconnected(link, &error)) << qPrintable(error);
    } else {
        EXPECT_TRUE(scene.window->showsConnected() && scene.window->connection().handle == link)
            << "the change took the link down; status: "
            << qPrintable(scene.window->frm->statusLabel->text());
    }
    expectNothingOut(scene, device, "connected after the change");
    scene.window->frm->hooks.disconnectLine();
    EXPECT_TRUE(test::waitUntil([&] { return scene.window->idle(); }, kStepWaitMs))
        << "the hang-up did not end the link";
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkScenarios,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_CutOffOn" : "_CutOffOff") +
                                    (std::get<2>(info.param) ? "_Helper" : "_RootWindow");
                         });

}  // namespace
}  // namespace vemo
