// The text tables and route writes on the real tables of a network namespace, with `ip` as the
// independent witness.
#include <cerrno>

#include "net/iphelper.h"
#include "support/hostnet_netns.h"

namespace vemo {
namespace {

using test::NetnsTest;

// The fixture adds nothing of its own; the network under test, hostTables() and interfaceIndex()
// come from NetnsTest. The tests change the namespace with ip commands or traffic, then compare
// what the table layer reads with what the setup implies.
class IpHelperNetns : public NetnsTest {};

TEST_F(IpHelperNetns, RouteLinesOfTheNamespaceTable) {
    const int n = net->subnet;
    // index 11 and origins without a name of their own
    bool ok = false;
    // Forcing index 11 lets the expected line contain the literal 0000000B, where the other
    // indexes have to be looked up. A veth device is created as a pair, hence the peer x12, which
    // is not used further.
    net->client.ip(
        {"link", "add", "name", "x11", "index", "11", "type", "veth", "peer", "name", "x12"}, &ok);
    ASSERT_TRUE(ok);
    net->client.ip({"addr", "add", "172.16.200.1/24", "dev", "x11"}, &ok);
    ASSERT_TRUE(ok);
    net->client.ip({"link", "set", "x11", "up"}, &ok);
    ASSERT_TRUE(ok);
    // Protocol 42 has no name in the table, so this route must show a blank protocol column. The
    // dhcp route below shows up as BOOTP, and its metric 7 as 07.
    net->client.ip({"route", "add", "10.99.0.0/16", "via", net->gatewayAddress, "proto", "42"},
                   &ok);
    ASSERT_TRUE(ok);
    net->client.ip({"route", "add", "10.98.0.0/16", "via", net->gatewayAddress, "proto", "dhcp",
                    "metric", "7"},
                   &ok);
    ASSERT_TRUE(ok);

    const QString lan =
        QStringLiteral("%1").arg(interfaceIndex("lan0"), 8, 16, QLatin1Char('0')).toUpper();
    const QString gw = QStringLiteral(" 10.%1.  0.  1").arg(o3(n));
    QStringList expected = {
        "  0.  0.  0.  0|  0.  0.  0.  0|" + gw + "|" + lan +
            "| remote|   00000|    NETMGMT|        00",
        " 10." + o3(n) + ".  0.  0|255.255.255.  0|  0.  0.  0.  0|" + lan +
            "|  local|   00000|      LOCAL|        00",
        " 10. 98.  0.  0|255.255.  0.  0|" + gw + "|" + lan +
            "| remote|   00000|      BOOTP|        07",
        " 10. 99.  0.  0|255.255.  0.  0|" + gw + "|" + lan +
            "| remote|   00000|           |        00",
        "172. 16.200.  0|255.255.255.  0|  0.  0.  0.  0|0000000B|  local|   00000|      LOCAL|    "
        "    00",
    };
    // The place of the namespace's own subnet depends on its number: 5 sorts before the 10.98
    // route, 150 after the 10.99 one. The default route stays out of the sort because it must come
    // first in any case.
    std::sort(expected.begin() + 1, expected.end());
    QStringList lines;
    hostTables().routeLines(&lines);
    EXPECT_EQ(lines, expected);
}

TEST_F(IpHelperNetns, AddressNeighbourAndAdapterLines) {
    const int n = net->subnet;
    const quint32 lan = interfaceIndex("lan0");
    ASSERT_TRUE(net->addTunnel("10.8.0.5"));
    const quint32 tun = interfaceIndex("tun7");

    QStringList lines;
    // This has to run before any traffic to the gateway. The ping below makes the kernel resolve
    // the gateway's hardware address, which creates the single entry expected next.
    hostTables().neighbourLines(&lines);
    EXPECT_EQ(lines, QStringList{" ARP-cache empty."});
    ASSERT_TRUE(net->pingGateway());
    hostTables().neighbourLines(&lines);
    // The address is read on the gateway's own interface, so the expected value does not come from
    // the neighbour table being tested.
    const QString gwMac = macOf(net->gateway, "wan0");
    EXPECT_EQ(lines, QStringList{QStringLiteral("%1 | %2 |   10.%3.  0.  1|    Dynamic")
                                     .arg(QString::number(lan, 16).toUpper(), 8)
                                     .arg(gwMac, o3(n))});

    hostTables().addressLines(&lines);
    const QString hexLan = QStringLiteral("%1").arg(lan, 8, 16, QLatin1Char('0')).toUpper();
    const QString hexTun = QStringLiteral("%1").arg(tun, 8, 16, QLatin1Char('0')).toUpper();
    // The lines do not follow the interface index: loopback has index 1 and comes last. Loopback
    // is listed here, although the adapter lines below leave it out. It and the tunnel have no
    // broadcast address and show zeros.
    EXPECT_EQ(lines, (QStringList{
                         hexTun + "| 10.  8.  0.  5|255.255.255.255|  0.  0.  0.  0|00065535",
                         hexLan + "| 10." + o3(n) + ".  0.  2|255.255.255.  0| 10." + o3(n) +
                             ".  0.255|00065535",
                         "00000001|127.  0.  0.  1|255.  0.  0.  0|  0.  0.  0.  0|00065535",
                     }));

    hostTables().adapterLines(&lines);
    const QString blank16(16, ' ');
    // The gateway is unpadded text right-aligned in 16 characters, so subnet 5 would give eight
    // spaces and 10.5.0.1. Columns without a value keep the same width in blanks.
    EXPECT_EQ(lines,
              (QStringList{
                  "lan0|lan0|",
                  hexLan + "|Ethernet|" + macOf(net->client, "lan0") + "| 0|" +
                      QStringLiteral("10.%1.0.1").arg(n).rightJustified(16) + "|" + blank16 + "|" +
                      blank16 + "|" + blank16 + "|IF_OPER_STATUS_NONE" + QString(11, ' '),
                  QStringLiteral("1 IP Addresse(s): 10.%1.0.2/255.255.255.0 | ").arg(n),
                  "  ",
                  "tun7|tun7|",
                  hexTun + "|Tunnel|00-00-00-00-00-00| 0|" + blank16 + "|" + blank16 + "|" +
                      blank16 + "|" + blank16 + "|IF_OPER_STATUS_NONE" + QString(11, ' '),
                  "1 IP Addresse(s): 10.8.0.5/255.255.255.255 | ",
                  "  ",
              }));
}

// The full mask makes this a route to a single host. Type 3 and protocol 3 are the numbers that
// route lines show as local and NETMGMT.
ForwardRow hostRoute(const QString& dest, const QString& gw, quint32 interfaceIndex) {
    ForwardRow r;
    r.dest = ipv4FromText(dest);
    r.mask = ipv4FromText("255.255.255.255");
    r.nextHop = ipv4FromText(gw);
    r.interfaceIndex = interfaceIndex;
    r.type = 3;
    r.proto = 3;
    return r;
}

TEST_F(IpHelperNetns, RouteWritesAndTheirRefusals) {
    const quint32 lan = interfaceIndex("lan0");
    const ForwardRow host = hostRoute("10.77.7.7", net->gatewayAddress, lan);
    const QString shown = "10.77.7.7 via " + net->gatewayAddress + " dev lan0";

    ASSERT_EQ(hostTables().createRoute(host), 0);
    EXPECT_TRUE(net->routes().contains(shown));
    // Creating never replaces: a second identical route is refused with EEXIST.
    EXPECT_EQ(hostTables().createRoute(host), EEXIST);
    // This delete also prepares the first refused case, which deletes the same route again and
    // expects ESRCH.
    ASSERT_EQ(hostTables().deleteRoute(host), 0);
    EXPECT_FALSE(net->routes().contains(shown));

    struct Case {
        const char* what;
        ForwardRow row;
        int error;
    };
    ForwardRow noMask = host;
    noMask.mask = ipv4FromText("255.0.255.0");
    const Case refused[] = {
        {"delete of a route that is not there", host, ESRCH},
        // the kernel's own answers come through unchanged
        {"unknown interface, via a gateway", hostRoute("10.77.7.8", net->gatewayAddress, 65540),
         ENETUNREACH},
        {"unknown interface, directly connected", hostRoute("10.77.7.8", "0.0.0.0", 65540), ENODEV},
        {"mask that is no prefix", noMask, EINVAL},
    };
    for (const auto& c : refused) {
        // The description selects the call: text starting with "delete" goes to deleteRoute,
        // anything else to createRoute. Wording a new case therefore also decides what it tests.
        int rc = std::string(c.what).rfind("delete", 0) == 0 ? hostTables().deleteRoute(c.row)
                                                             : hostTables().createRoute(c.row);
        EXPECT_EQ(rc, c.error) << c.what;
    }

    // A route row read back from the table is written back unchanged (origin and metric too).
    bool ok = false;
    net->client.ip(
        {"route", "add", "10.66.0.0/16", "via", net->gatewayAddress, "proto", "42", "metric", "9"},
        &ok);
    ASSERT_TRUE(ok);
    auto rows = hostTables().forwardRows();
    ASSERT_TRUE(rows.has_value());
    auto it = std::find_if(rows->begin(), rows->end(),
                           [](const ForwardRow& r) { return r.dest == ipv4FromText("10.66.0.0"); });
    ASSERT_NE(it, rows->end());
    // The snapshot must precede the delete. The row itself was copied out of the table, so it
    // outlives the route and can be used to create it again. Deleting first is required, since
    // creating an existing route fails, and the check in between proves that the route was really
    // gone.
    const QStringList before = net->routes();
    ASSERT_EQ(hostTables().deleteRoute(*it), 0);
    EXPECT_NE(net->routes(), before);
    ASSERT_EQ(hostTables().createRoute(*it), 0);
    EXPECT_EQ(net->routes(), before);
}

}  // namespace
}  // namespace vemo
