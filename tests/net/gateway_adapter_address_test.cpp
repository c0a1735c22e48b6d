// The adapter address reported with a registration: the adapter that holds the gateway of the
// first forwarding row, read from scripted host tables.
#include <gtest/gtest.h>

#include "net/gateway_adapter_address.h"
#include "net/iphelper.h"
#include "support/fake_tables.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

using platform::ForwardRow;
using platform::LinkRow;
using test::FakeEnv;

ForwardRow route(const char* dest, const char* mask, const char* gateway, quint32 interfaceIndex,
                 quint32 metric) {
    ForwardRow r;
    r.dest = ipv4FromText(QString::fromLatin1(dest));
    r.mask = ipv4FromText(QString::fromLatin1(mask));
    r.nextHop = ipv4FromText(QString::fromLatin1(gateway));
    r.interfaceIndex = interfaceIndex;
    r.type = 4;
    r.proto = 3;
    r.metric[0] = metric;
    return r;
}

// ifType and the loopback flag follow from one argument, so they cannot disagree. mac is bare hex:
// 0A1B2C3D4E5F becomes six bytes, and the dashes in the expected 0A-1B-2C-3D-4E-5F come from the
// code under test.
LinkRow link(quint32 index, const char* name, const char* mac, bool loopback = false) {
    LinkRow l;
    l.index = index;
    l.name = QString::fromLatin1(name);
    l.ifType = loopback ? 24 : 6;
    l.mac = QByteArray::fromHex(mac);
    l.loopback = loopback;
    return l;
}

TEST(GatewayAdapterAddress, TheAdapterOfTheFirstRowsGatewayAnswers) {
    struct Case {
        const char* what;
        std::vector<ForwardRow> routes;
        const char* expected;
    };
    // The first row is not the first one scripted. In the first case metric 5 on interface 3 wins
    // over metric 20 on interface 2 listed above it, so wlan0 answers; in the second the default
    // route wins over the subnet row listed before it.
    const Case cases[] = {
        {"the cheaper default route comes first, on the second adapter",
         {route("0.0.0.0", "0.0.0.0", "10.0.0.1", 2, 20),
          route("0.0.0.0", "0.0.0.0", "192.168.1.1", 3, 5),
          route("10.0.0.0", "255.255.255.0", "0.0.0.0", 2, 0)},
         "AA-BB-CC-00-11-22"},
        {"one default route on the first adapter",
         {route("192.168.1.0", "255.255.255.0", "0.0.0.0", 3, 0),
          route("0.0.0.0", "0.0.0.0", "10.0.0.1", 2, 0)},
         "0A-1B-2C-3D-4E-5F"},
        {"no default route: the first row is on-link, no adapter has that gateway",
         {route("10.0.0.0", "255.255.255.0", "0.0.0.0", 2, 0),
          route("172.16.0.0", "255.240.0.0", "10.0.0.9", 2, 0)},
         ""},
        {"no default route: the first row's gateway is no adapter's default gateway",
         {route("172.16.0.0", "255.240.0.0", "10.0.0.9", 2, 0)},
         ""},
        {"the default route leaves through an interface the adapter list does not hold",
         {route("0.0.0.0", "0.0.0.0", "10.9.9.1", 99, 0)},
         ""},
        {"an empty forwarding table", {}, ""},
    };
    for (const Case& c : cases) {
        // A new environment per case keeps one case's tables out of the next.
        FakeEnv env;
        env.tables.links = {link(1, "lo", "000000000000", true), link(2, "eth0", "0A1B2C3D4E5F"),
                            link(3, "wlan0", "AABBCC001122")};
        env.tables.routes = c.routes;
        EXPECT_EQ(gatewayAdapterMac(env.hostTables()), QString::fromLatin1(c.expected)) << c.what;
    }
}

TEST(GatewayAdapterAddress, UnreadableOrMissingTablesGiveNoAddress) {
    {
        // This link and route give an address when both tables can be read, so each blank answer
        // comes from the error set before it.
        FakeEnv env;
        env.tables.links = {link(2, "eth0", "0A1B2C3D4E5F")};
        env.tables.routes = {route("0.0.0.0", "0.0.0.0", "10.0.0.1", 2, 0)};
        env.tables.routeError = EACCES;
        EXPECT_EQ(gatewayAdapterMac(env.hostTables()), "") << "no route lines";
        // Cleared first, so that the second check depends on the adapter list's error alone.
        env.tables.routeError = 0;
        env.tables.linkError = EACCES;
        EXPECT_EQ(gatewayAdapterMac(env.hostTables()), "")
            << "an error line instead of the adapters";
    }
    EXPECT_EQ(gatewayAdapterMac(HostTables()), "") << "no table layer installed";
}

}  // namespace
}  // namespace vemo
