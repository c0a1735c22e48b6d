// Text tables of the IP helper layer: conversions, line formats, empty and failure cases.
#include <gtest/gtest.h>

#include <cstring>

#include "net/iphelper.h"
#include "support/fake_tables.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

using platform::AddrRow;
using platform::ForwardRow;
using platform::LinkRow;
using platform::NeighRow;
using test::FakeEnv;

quint32 ip(const char* dotted) {
    return ipv4FromText(QString::fromLatin1(dotted));
}

// Octets are padded with spaces, not zeros, so an address always takes 15 characters. A space
// sorts before any digit, so comparing such texts as plain strings follows the numeric order of
// the octets.
TEST(IpHelperConvert, AddressTextRendersOctetsRightAlignedInThree) {
    EXPECT_EQ(ipv4Text(0), "  0.  0.  0.  0");
    EXPECT_EQ(ipv4Text(ip("192.168.1.1")), "192.168.  1.  1");
    EXPECT_EQ(ipv4Text(ip("255.255.255.255")), "255.255.255.255");
}

TEST(IpHelperConvert, DottedTextIsStoredFirstOctetInLowestByte) {
    quint32 v = ip("10.0.0.1");
    unsigned char bytes[4];
    std::memcpy(bytes, &v, 4);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 1);
}

// Parsing reports no error, so these results are the contract. A bad part resets what was gathered
// so far, but later parts are still stored in their own place, which is why 1.2.x.4 keeps its 4
// while 1.2.3.x ends as zero.
TEST(IpHelperConvert, ParsesPartsAsTheLoopDefines) {
    struct Case {
        const char* text;
        const char* rendered;
    };
    // The last row follows from splitting at dots only: the parts are 8, 8, 8, "8 8", 8, 4 and 4.
    // The fourth is not a number and clears the first three, and nothing after it is read.
    const Case cases[] = {
        {"10.0.1", "  0.  0.  0.  0"},           // fewer than four parts
        {"", "  0.  0.  0.  0"},                 //
        {"a.b.c.d", "  0.  0.  0.  0"},          //
        {"1.2.3.x", "  0.  0.  0.  0"},          // a bad last part clears everything
        {"1.2.x.4", "  0.  0.  0.  4"},          // a bad part clears what came before it
        {"256.1.1.1", "  0.  1.  1.  1"},        // only the low 8 bits of a part count
        {"1.2.3.4.5", "  1.  2.  3.  4"},        // parts after the fourth are not read
        {"8.8.8.8 8.8.4.4", "  0.  0.  0.  0"},  // two addresses in one text
    };
    for (const auto& c : cases)
        EXPECT_EQ(ipv4Text(ip(c.text)), QString::fromLatin1(c.rendered)) << c.text;
}

// The length argument decides how many bytes are printed, with no padding up to six. Length 0 is
// the exception: it gives six zero pairs instead of an empty text, so table columns keep their
// width for interfaces that have no hardware address.
TEST(IpHelperConvert, HardwareAddressText) {
    const quint8 mac[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    EXPECT_EQ(macAddressText(mac, 6), "0A-1B-2C-3D-4E-5F");
    EXPECT_EQ(macAddressText(mac, 0), "00-00-00-00-00-00");
    EXPECT_EQ(macAddressText(mac, 2), "0A-1B");
}

// A number outside a table gives an empty name, not an error or the raw number. The line formats
// rely on this and show a blank column. The checks sit on both sides of an edge, such as 18 and 19
// for route protocols.
TEST(IpHelperNames, TablesAndTheirEdges) {
    EXPECT_EQ(routeTypeName(4), "remote");
    EXPECT_EQ(routeTypeName(5), "");
    EXPECT_EQ(routeProtocolName(3), "NETMGMT");
    EXPECT_EQ(routeProtocolName(18), "NOT_DOD");
    EXPECT_EQ(routeProtocolName(19), "");
    EXPECT_EQ(neighbourTypeName(3), "Dynamic");
    EXPECT_EQ(neighbourTypeName(5), "");
    const std::pair<quint32, const char*> ifTypes[] = {
        {1, "Other"},     {6, "Ethernet"},   {9, "TokenRing"}, {23, "PPP"},
        {24, "Loopback"}, {28, "SLIP"},      {37, "ATM"},      {71, "IEEE80211"},
        {131, "Tunnel"},  {144, "IEEE1394"}, {0, ""},          {146, ""},
    };
    for (const auto& [type, name] : ifTypes) EXPECT_EQ(interfaceTypeName(type), name) << type;
    // Type 145 marks the upper edge of the interface types. Only the presence of a name is
    // checked, not its wording, while 146 above must give none.
    EXPECT_FALSE(interfaceTypeName(145).isEmpty());
}

// Only the first metric is filled, since that is the one the expected lines show. Type and
// protocol stay raw numbers so that a case can pass values that have no name.
ForwardRow route(const char* dest, const char* mask, const char* gw, quint32 interfaceIndex,
                 quint32 type, quint32 proto, quint32 metric) {
    ForwardRow r;
    r.dest = ip(dest);
    r.mask = ip(mask);
    r.nextHop = ip(gw);
    r.interfaceIndex = interfaceIndex;
    r.type = type;
    r.proto = proto;
    r.metric[0] = metric;
    return r;
}

// The interface index is printed as eight upper-case hex digits, so 11 becomes 0000000B. The type
// name is right-aligned in 7 characters and the protocol name in 11; both turn to blanks when the
// number has no name.
TEST(IpHelperLines, RouteLineFormat) {
    struct Case {
        ForwardRow row;
        const char* line;
    };
    // The metric is eight spaces followed by at least two digits: 5 gives 05 and 25 stays 25. It
    // is not a fixed width, so 100 makes the line one character longer.
    const Case cases[] = {
        {route("0.0.0.0", "0.0.0.0", "192.168.1.1", 11, 4, 3, 25),
         "  0.  0.  0.  0|  0.  0.  0.  0|192.168.  1.  1|0000000B| remote|   00000|    "
         "NETMGMT|        25"},
        // protocol above 18 (Windows' static routes use 10006) and a type above 4: no names
        {route("10.1.2.0", "255.255.255.0", "0.0.0.0", 2, 7, 10006, 5),
         " 10.  1.  2.  0|255.255.255.  0|  0.  0.  0.  0|00000002|       |   00000|           "
         "|        05"},
        {route("10.1.2.3", "255.255.255.255", "10.1.2.1", 0x1A2B, 3, 17, 100),
         " 10.  1.  2.  3|255.255.255.255| 10.  1.  2.  1|00001A2B|  local|   00000|     "
         "STATIC|        100"},
    };
    for (const auto& c : cases) EXPECT_EQ(routeLine(c.row), QString::fromLatin1(c.line));
}

// The two formats write the same index differently: 11 is 0000000B in an address line, but a B
// right-aligned in eight characters in a neighbour line. The reassembly size is decimal, filled
// with zeros to eight digits.
TEST(IpHelperLines, AddressAndNeighbourLineFormats) {
    AddrRow a;
    a.interfaceIndex = 11;
    a.addr = ip("192.168.1.5");
    a.mask = ip("255.255.255.0");
    a.bcast = ip("192.168.1.255");
    a.reassemblySize = 65535;
    EXPECT_EQ(addressLine(a), "0000000B|192.168.  1.  5|255.255.255.  0|192.168.  1.255|00065535");

    NeighRow n;
    n.interfaceIndex = 11;
    n.physicalLength = 6;
    n.phys = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    n.addr = ip("192.168.1.1");
    n.type = 3;
    EXPECT_EQ(neighbourLine(n), "       B | 0A-1B-2C-3D-4E-5F |  192.168.  1.  1|    Dynamic");
    // The row still holds the six bytes set above, so the zeros in the next expected line come
    // from the length alone. Type 9 has no name and leaves 11 blanks.
    n.type = 9;
    n.physicalLength = 0;
    EXPECT_EQ(neighbourLine(n), "       B | 00-00-00-00-00-00 |  192.168.  1.  1|           ");
}

// The rows go in with the default route last, so the order can only come from the call. Three
// lines at the end also prove that the stale entry was dropped and not appended to.
TEST(IpHelperTables, RouteLinesAreSortedWithTheDefaultRouteFirst) {
    FakeEnv env;
    env.tables.routes = {route("10.1.2.0", "255.255.255.0", "0.0.0.0", 2, 3, 2, 0),
                         route("192.168.0.0", "255.255.0.0", "10.1.2.9", 2, 4, 3, 0),
                         route("0.0.0.0", "0.0.0.0", "10.1.2.1", 2, 4, 3, 0)};
    QStringList lines{"stale"};
    env.hostTables().routeLines(&lines);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("  0.  0.  0.  0|")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(" 10.  1.  2.  0|"));
    EXPECT_TRUE(lines[2].startsWith("192.168.  0.  0|"));
}

// An empty table and an unreadable one must stay distinguishable. Route and address lists report a
// failure as an empty list, while neighbour and adapter lists carry one line with the error
// number, "error 13" for EACCES on Linux.
TEST(IpHelperTables, EmptyAndUnreadableTables) {
    FakeEnv env;
    QStringList lines{"stale"};
    env.hostTables().routeLines(&lines);
    EXPECT_EQ(lines, QStringList{"no entries."});
    env.hostTables().addressLines(&lines);
    EXPECT_EQ(lines, QStringList{"no entries."});
    env.hostTables().neighbourLines(&lines);
    EXPECT_EQ(lines, QStringList{" ARP-cache empty."});
    env.hostTables().adapterLines(&lines);
    EXPECT_EQ(lines, QStringList{"no entries."});

    env.tables.routeError = env.tables.addressError = EACCES;
    env.tables.neighbourError = env.tables.linkError = EACCES;
    lines = QStringList{"stale"};
    env.hostTables().routeLines(&lines);
    EXPECT_TRUE(lines.isEmpty()) << "an unreadable table is no line at all, not 'no entries.'";
    // The route call has just emptied the list, so it is filled again; otherwise the next check
    // would pass even if addressLines did nothing.
    lines = QStringList{"stale"};
    env.hostTables().addressLines(&lines);
    EXPECT_TRUE(lines.isEmpty());
    env.hostTables().neighbourLines(&lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("error %1").arg(EACCES)});
    env.hostTables().adapterLines(&lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("error %1").arg(EACCES)});
    // The raw rows come back as an optional, so a caller can tell a failed read from a table with
    // no routes.
    EXPECT_FALSE(env.hostTables().forwardRows().has_value());
}

// A default-constructed HostTables has no table layer behind it. Route, address and neighbour
// calls then leave the caller's list untouched, unlike a failed read, whereas adapterLines
// replaces it with a single line of its own.
TEST(IpHelperTables, WithoutTheTableLayerListsStayAsTheyWere) {
    const HostTables none;
    QStringList lines{"kept"};
    none.routeLines(&lines);
    none.addressLines(&lines);
    none.neighbourLines(&lines);
    EXPECT_EQ(lines, QStringList{"kept"});
    none.adapterLines(&lines);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_NE(lines[0], "kept");
    EXPECT_FALSE(none.available());
    none.routeLines(nullptr);  // a missing list is ignored
}

TEST(IpHelperTables, AdapterLinesOfTwoAdaptersAndTheLoopbackLeftOut) {
    FakeEnv env;
    LinkRow lo;
    lo.index = 1;
    lo.name = "lo";
    lo.ifType = 24;
    lo.loopback = true;
    LinkRow eth;
    eth.index = 2;
    eth.name = "eth0";
    eth.ifType = 6;
    eth.mac = QByteArray::fromHex("0A1B2C3D4E5F");
    LinkRow tun;
    tun.index = 11;
    tun.name = "tun7";
    tun.alias = "vpn tunnel";
    tun.ifType = 131;
    env.tables.links = {lo, eth, tun};
    AddrRow a1;
    a1.interfaceIndex = 2;
    a1.addr = ip("10.0.0.2");
    a1.mask = ip("255.255.255.0");
    // The copy keeps interface index 2, so both addresses belong to eth0 and must end up joined in
    // one address line.
    AddrRow a2 = a1;
    a2.addr = ip("10.0.0.3");
    a2.mask = ip("255.0.0.0");
    a2.dynamic = true;
    env.tables.addresses = {a1, a2};
    env.tables.routes = {route("0.0.0.0", "0.0.0.0", "10.0.0.1", 2, 4, 3, 0)};
    env.resolver.servers["eth0"] = QStringList{"8.8.8.8", "8.8.4.4"};

    QStringList lines;
    env.hostTables().adapterLines(&lines);
    // Each adapter takes four lines: names, details, addresses and a spacer of two blanks. Without
    // an alias the name is repeated, as for eth0. Addresses are unpadded here, the gateway is
    // right-aligned in 16 characters, and only the first of the two DNS servers is shown. An
    // adapter without addresses, such as tun7, still lists one entry of zeros.
    const QStringList expected = {
        "eth0|eth0|",
        "00000002|Ethernet|0A-1B-2C-3D-4E-5F| 1|        10.0.0.1|                |           "
        "     |         8.8.8.8|IF_OPER_STATUS_NONE           ",
        "2 IP Addresse(s): 10.0.0.2/255.255.255.0 | 10.0.0.3/255.0.0.0 | ",
        "  ",
        "tun7|vpn tunnel|",
        "0000000B|Tunnel|00-00-00-00-00-00| 0|                |                |           "
        "     |                |IF_OPER_STATUS_NONE           ",
        "1 IP Addresse(s): 0.0.0.0/0.0.0.0 | ",
        "  ",
    };
    EXPECT_EQ(lines, expected);

    int count = 0;
    std::vector<AdapterInfo> records;
    ASSERT_EQ(env.hostTables().adapters(count, records), 0);
    // This must stop the test on a mismatch, because the checks below index both records. The
    // loopback is left out here too, so record 0 is eth0 and record 1 is tun7.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].GatewayTot, 1);
    EXPECT_EQ(records[0].DNSServerTot, 2);
    EXPECT_EQ(records[1].GatewayTot, 0);
    EXPECT_EQ(records[1].GatewayList.value(0), "") << "entry 0 always exists";
    EXPECT_GE(records[1].DHCPServer.size(), 2);
}

}  // namespace
}  // namespace vemo
