// The client's firewall table in a network namespace with IPv6: while it is in place IPv6 goes
// nowhere beyond the link, IPv4 is untouched unless the cut-off holds, and once removed nothing
// of it is left. The cut-off is proved with real packets: the kernel refuses a datagram the
// table drops on its way out (EPERM), and what passes is received at the gateway.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/firewall/firewall.h"
#include "support/netns_fixture.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

// Runs the firewall against a client and a gateway joined in namespaces of their own, and checks
// the nft text built from a policy without any namespace. The fixture moves the test's thread into
// the client, so the firewall, the nft listings and the probes all meet the same tables.
// FirewallCutOff builds on it with addresses and listening sockets at the gateway: its tests apply
// a policy, send probes and judge them by the errno and by what the gateway received. Each
// successful call on the firewall replaces or removes its one table, so the steps within a test
// depend on their order.
class NftablesFirewall : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString reason = test::netnsUnavailableReason();
        // GTEST_SKIP returns from this method only, with the three members still empty. TearDown()
        // runs even then, and resetting an empty member does nothing.
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        net = std::make_unique<test::GatewayNet>(QStringLiteral("fw"));
        ASSERT_TRUE(net->ok()) << net->error().toStdString();
        ASSERT_TRUE(net->addIpv6()) << net->error().toStdString();
        inside.emplace(net->client);
        ASSERT_TRUE(inside->ok());
        // Made once the thread is inside the client's namespace: a thread's namespace decides
        // which nftables tables its sockets and child processes see.
        firewall = platform::makeNftablesFirewall();
    }

    // The reverse of SetUp(): the thread has to leave the client's namespace before the object
    // that owns that namespace goes.
    void TearDown() override {
        firewall.reset();
        inside.reset();
        net.reset();
    }

    // Lists the whole namespace, not just the client's table, so a test can also see what became
    // of tables that belong to others.
    QString ruleset() const { return net->client.exec({"nft", "list", "ruleset"}); }

    std::unique_ptr<test::GatewayNet> net;
    std::optional<test::NetnsEntered> inside;
    std::unique_ptr<platform::Firewall> firewall;
};

TEST_F(NftablesFirewall, IPv6StopsAtTheLinkWhileTheTableIsInPlace) {
    // Without this ping the failed one below would prove nothing: a missing route would look just
    // like a block.
    ASSERT_TRUE(net->ping(net->ipv6Beyond())) << "IPv6 works before";
    ASSERT_TRUE(firewall->blockIpv6()) << firewall->error().toStdString();
    EXPECT_TRUE(firewall->tablePresent());
    EXPECT_TRUE(ruleset().contains("table inet vemoipclient"));
    EXPECT_FALSE(net->ping(net->ipv6Beyond())) << "IPv6 leaves while blocked";
    EXPECT_TRUE(net->ping(QStringLiteral("::1"))) << "loopback stays open";
    EXPECT_TRUE(net->pingGateway()) << "IPv4 is left to the routes";

    ASSERT_TRUE(firewall->blockIpv6()) << "a second block replaces the table";
    EXPECT_EQ(ruleset().count("table inet vemoipclient"), 1);

    ASSERT_TRUE(firewall->removeTable()) << firewall->error().toStdString();
    EXPECT_FALSE(firewall->tablePresent());
    // Looks for the bare name rather than the table's heading, so a leftover that mentions it
    // elsewhere in the ruleset counts too.
    EXPECT_FALSE(ruleset().contains("vemoipclient")) << ruleset().toStdString();
    EXPECT_TRUE(net->ping(net->ipv6Beyond())) << "IPv6 works again";
}

TEST_F(NftablesFirewall, OnlyItsOwnTableIsEverTouched) {
    bool ok = false;
    // The other table is of the same family, inet, as the client's. A removal that flushed the
    // ruleset or the family would take it along, and the checks at the end would find it gone.
    net->client.exec({"nft", "add table inet other; add chain inet other keep"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(firewall->removeTable()) << "no table of ours is nothing to remove";
    ASSERT_TRUE(firewall->blockIpv6());
    ASSERT_TRUE(firewall->removeTable());
    EXPECT_TRUE(ruleset().contains("table inet other")) << ruleset().toStdString();
    EXPECT_TRUE(ruleset().contains("chain keep"));
}

// Values that must never reach nftables: each fails the whole call with a message naming it.
TEST(FirewallPolicyText, RefusesEveryValueThatIsNotExactlyIpv4OrAnInterfaceName) {
    // One bad value in an otherwise good policy; the label tells which row failed, as the loop's
    // expectations look alike.
    struct Case {
        const char* what;
        platform::FirewallPolicy policy;
    };
    const auto with = [](auto change) {
        platform::FirewallPolicy p;
        p.cutOff = true;
        p.serverAddress = QStringLiteral("198.51.100.7");
        change(p);
        return p;
    };
    const Case cases[] = {
        {"three parts", with([](auto& p) { p.serverAddress = "1.2.3"; })},
        {"five parts", with([](auto& p) { p.serverAddress = "1.2.3.4.5"; })},
        {"part over 255", with([](auto& p) { p.serverAddress = "1.2.3.256"; })},
        {"leading zero", with([](auto& p) { p.serverAddress = "1.2.3.010"; })},
        {"sign", with([](auto& p) { p.serverAddress = "1.2.3.+4"; })},
        {"space after", with([](auto& p) { p.serverAddress = "1.2.3.4 "; })},
        {"empty part", with([](auto& p) { p.serverAddress = "1..3.4"; })},
        {"name", with([](auto& p) { p.serverAddress = "vpn.example"; })},
        {"IPv6", with([](auto& p) { p.relayAddress = "2001:db8::1"; })},
        {"nft text", with([](auto& p) { p.relayAddress = "1.2.3.4 accept; flush ruleset"; })},
        {"local DNS", with([](auto& p) {
             // The bad entry comes second, after a good one, so a check of the first entry alone
             // would not pass.
             p.localDnsServers = {"9.9.9.9", "9.9.9"};
         })},
        {"tunnel DNS", with([](auto& p) { p.dnsServers = {"x"}; })},
        {"empty DNS", with([](auto& p) { p.dnsServers = {""}; })},
        {"network without prefix", with([](auto& p) { p.connectedNetworks = {"10.0.0.0"}; })},
        {"prefix 33", with([](auto& p) { p.connectedNetworks = {"10.0.0.0/33"}; })},
        {"prefix leading zero", with([](auto& p) { p.connectedNetworks = {"10.0.0.0/08"}; })},
        {"empty prefix", with([](auto& p) { p.connectedNetworks = {"10.0.0.0/"}; })},
        {"two prefixes", with([](auto& p) { p.connectedNetworks = {"10.0.0.0/8/8"}; })},
        {"negative prefix", with([](auto& p) { p.connectedNetworks = {"10.0.0.0/-1"}; })},
        {"16 characters", with([](auto& p) { p.tunnelInterface = "abcdefghijklmnop"; })},
        {"quote", with([](auto& p) { p.tunnelInterface = "ppp0\" accept"; })},
        {"space", with([](auto& p) { p.tunnelInterface = "ppp 0"; })},
        {"slash", with([](auto& p) { p.tunnelInterface = "ppp/0"; })},
        {"colon", with([](auto& p) { p.tunnelInterface = "ppp0:1"; })},
        {"wildcard", with([](auto& p) { p.tunnelInterface = "ppp*"; })},
        {"dot", with([](auto& p) { p.tunnelInterface = "."; })},
        {"newline", with([](auto& p) { p.tunnelInterface = "ppp0\n"; })},
        {"not ASCII", with([](auto& p) { p.tunnelInterface = QString::fromUtf8("ppp\xc3\xa9"); })},
    };
    for (const Case& c : cases) {
        // New for each row, so a message left by the row before cannot satisfy the check.
        QString error;
        EXPECT_TRUE(platform::nftablesPolicyText(c.policy, &error).isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // The cut-off's values are checked even while it is off: a caller's bad value shows at once.
    platform::FirewallPolicy off;
    off.blockIpv6 = true;
    off.relayAddress = QStringLiteral("1.2.3.999");
    QString error;
    EXPECT_TRUE(platform::nftablesPolicyText(off, &error).isEmpty());
    EXPECT_TRUE(error.contains("relay")) << error.toStdString();
}

TEST(FirewallPolicyText, TakesTheEdgesOfWhatIsValid) {
    platform::FirewallPolicy p;
    p.cutOff = true;
    p.serverAddress = QStringLiteral("255.255.255.255");
    p.relayAddress = QStringLiteral("0.0.0.0");
    p.tunnelInterface = QStringLiteral("abcdefghijklmno");
    p.connectedNetworks = {QStringLiteral("192.168.1.20/24"), QStringLiteral("0.0.0.0/0"),
                           QStringLiteral("10.1.2.3/32")};
    QString error;
    const QString text = platform::nftablesPolicyText(p, &error);
    ASSERT_FALSE(text.isEmpty()) << error.toStdString();
    EXPECT_TRUE(text.contains("192.168.1.0/24")) << "an address with its prefix names its network";
    EXPECT_TRUE(text.contains("0.0.0.0/0"));
    EXPECT_TRUE(text.contains("10.1.2.3/32"));
    EXPECT_TRUE(text.contains("\"abcdefghijklmno\""));
}

// How a probe datagram is sent.
struct Send {
    // A socket bound to a device sends through it whatever the routes would choose, which is how a
    // test tries to go past the tunnel or into it.
    QString device;        // SO_BINDTODEVICE when set
    quint16 fromPort = 0;  // bound source port when set
};

// The cut-off in a namespace: the gateway holds, on its loopback, an address beyond it, the
// line's server, the local DNS server and another DNS server, each reached by the client's
// default route through lan0.
class FirewallCutOff : public NftablesFirewall {
  protected:
    void SetUp() override {
        NftablesFirewall::SetUp();
        // A skip or a fatal failure in the base SetUp() returns only from there, so it is asked
        // for here; going on would use a net that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        const QString n = QString::number(net->subnet);
        beyond = "10." + n + ".1.1";
        server = "10." + n + ".2.1";
        localDns = "10." + n + ".3.1";
        otherDns = "10." + n + ".4.1";
        tunnelDns = "10." + n + ".5.1";
        for (const QString& a : {beyond, server, localDns, otherDns, tunnelDns}) {
            bool ok = false;
            net->gateway.ip({"addr", "add", a + "/32", "dev", "lo"}, &ok);
            ASSERT_TRUE(ok) << a.toStdString();
        }
        // The gateway's sockets, opened in its namespace; they stay there once the thread is
        // back in the client's.
        test::NetnsEntered atGateway(net->gateway);
        ASSERT_TRUE(atGateway.ok());
        udpReceiver = openSocket(SOCK_DGRAM, 53);
        tcpListener = openSocket(SOCK_STREAM, 1723);
        ASSERT_GE(udpReceiver, 0);
        ASSERT_GE(tcpListener, 0);
        // Nothing calls accept(): the kernel completes the handshake for a listening socket by
        // itself, and the backlog of 16 is ample for these tests.
        ASSERT_EQ(listen(tcpListener, 16), 0);
    }

    // Closes the sockets before the namespaces are taken down, as an open socket keeps its
    // namespace alive. After a skipped SetUp() both are still -1 and nothing is closed.
    void TearDown() override {
        if (udpReceiver >= 0) close(udpReceiver);
        if (tcpListener >= 0) close(tcpListener);
        NftablesFirewall::TearDown();
    }

    // Binds to the wildcard address, so one socket serves all the addresses on the gateway's
    // loopback. The caller owns the descriptor; -1 means that the socket or the bind failed.
    static int openSocket(int type, quint16 port) {
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0) return fd;
        if (fd >= 0) close(fd);
        return -1;
    }

    // The result of inet_pton is not looked at, so callers must pass dotted IPv4 text, not a name.
    static sockaddr_in endpoint(const QString& address, quint16 port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr);
        return to;
    }

    // One datagram from the client; 0 when the kernel sent it, else the errno (EPERM: the
    // table dropped it).
    static int sendUdp(const QString& address, quint16 port, const Send& how = {}) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        if (!how.device.isEmpty()) {
            const QByteArray name = how.device.toLatin1();
            if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(), name.size()) != 0) {
                // Kept before close(), which may overwrite errno.
                const int e = errno;
                close(fd);
                return e;
            }
        }
        if (how.fromPort) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_port = htons(how.fromPort);
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
                const int e = errno;
                close(fd);
                return e;
            }
        }
        const sockaddr_in to = endpoint(address, port);
        const char payload[] = "probe";
        // The socket is not connected, so an ICMP "port unreachable" coming back is not reported
        // here. That is why probes to ports where nobody listens, such as 9 or 1701, still give 0
        // when the table lets them out.
        const ssize_t n = sendto(fd, payload, sizeof payload, 0,
                                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const int result = n < 0 ? errno : 0;
        close(fd);
        return result;
    }

    // Whether the gateway's port 53 received a datagram for the address (waits until one comes,
    // at most long enough for a loaded machine).
    bool receivedAt(const QString& address) const {
        // Takes one datagram, the oldest in the queue. A test that reads has to read each datagram
        // that got through to port 53, in the order sent, or a later call compares the wrong one.
        pollfd p{udpReceiver, POLLIN, 0};
        if (poll(&p, 1, 20000) != 1) return false;
        sockaddr_in local{};
        char buffer[64];
        iovec io{buffer, sizeof buffer};
        // Aligned because the CMSG macros read it as cmsghdr; CMSG_SPACE has room for the header
        // and padding as well as the data.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        if (recvmsg(udpReceiver, &m, 0) < 0) return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                // The destination address from the packet's header. The socket is bound to the
                // wildcard, so this is the only sign of which of the gateway's addresses was
                // meant.
                local.sin_addr = info.ipi_addr;
            }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
        return QString::fromLatin1(text) == address;
    }

    // Whether a TCP connection to the address completes (bounded wait).
    static bool tcpConnects(const QString& address, quint16 port) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        const sockaddr_in to = endpoint(address, port);
        bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        if (!connected && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int soError = -1;
            socklen_t len = sizeof soError;
            // POLLOUT also comes when the connection failed, so SO_ERROR has the last word: 0
            // means connected. Being non-blocking, the attempt ends after 20 seconds at the
            // latest.
            connected = poll(&p, 1, 20000) == 1 &&
                        getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
        }
        close(fd);
        return connected;
    }

    // The base for the cut-off tests, returned by value so each can change its own copy. It names
    // no tunnel interface and no relay, and it lists the local DNS server without asking to keep
    // it. The network is given as the client's address with its prefix.
    platform::FirewallPolicy cutOffPolicy() const {
        platform::FirewallPolicy p;
        p.blockIpv6 = true;
        p.cutOff = true;
        p.serverAddress = server;
        p.localDnsServers = {localDns};
        p.connectedNetworks = {net->clientAddress + "/24"};
        p.dnsServers = {tunnelDns};
        return p;
    }

    void enablePacketInfo() {
        const int one = 1;
        setsockopt(udpReceiver, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    }

    QString table() const {
        return net->client.exec({"nft", "list", "table", "inet", "vemoipclient"});
    }

    QString beyond, server, localDns, otherDns, tunnelDns;
    int udpReceiver = -1;
    int tcpListener = -1;
};

TEST_F(FirewallCutOff, OnlyTheServerTheLocalNetworkAndDhcpAreReachedOutsideTheTunnel) {
    enablePacketInfo();
    ASSERT_EQ(sendUdp(beyond, 53), 0) << "reachable before the cut-off";
    ASSERT_TRUE(receivedAt(beyond));

    ASSERT_TRUE(firewall->applyPolicy(cutOffPolicy())) << firewall->error().toStdString();

    EXPECT_EQ(sendUdp(beyond, 9), EPERM) << "beyond the gateway";
    // The same datagram as the one before, now tied to the link: choosing the interface by hand
    // gives no way round the cut-off.
    EXPECT_EQ(sendUdp(beyond, 9, {.device = net->lan}), EPERM) << "a socket bound to lan0";
    EXPECT_EQ(sendUdp(server, 9), EPERM) << "the server on a port no line uses";
    EXPECT_EQ(sendUdp(server, 1701), 0) << "L2TP to the server";
    EXPECT_TRUE(tcpConnects(server, 1723)) << "PPTP's control connection to the server";
    EXPECT_FALSE(net->ping(beyond)) << "ICMP beyond the gateway";
    EXPECT_TRUE(net->pingGateway()) << "the connected network";

    EXPECT_EQ(sendUdp(otherDns, 53), EPERM) << "DNS to a server not chosen";
    EXPECT_EQ(sendUdp(tunnelDns, 53, {.device = net->lan}), EPERM)
        << "the tunnel's DNS server is not reached outside the tunnel";
    EXPECT_EQ(sendUdp(localDns, 53), EPERM) << "local DNS is dropped unless kept";

    platform::FirewallPolicy keep = cutOffPolicy();
    keep.keepLocalDns = true;
    ASSERT_TRUE(firewall->applyPolicy(keep)) << firewall->error().toStdString();
    EXPECT_EQ(sendUdp(localDns, 53), 0);
    EXPECT_TRUE(receivedAt(localDns)) << "local DNS kept";
    EXPECT_EQ(sendUdp(localDns, 54), EPERM) << "only port 53 to the local DNS server";

    EXPECT_EQ(sendUdp("255.255.255.255", 67, {.device = net->lan, .fromPort = 68}), 0)
        << "DHCP broadcast";
    // Differs from the probe above only in its source port, 69 for 68, so the refusal shows that
    // the rule looks at the source port too.
    EXPECT_EQ(sendUdp("255.255.255.255", 67, {.device = net->lan, .fromPort = 69}), EPERM)
        << "only the DHCP client's port";

    const QString text = table();
    EXPECT_TRUE(text.contains("tcp dport 1723")) << text.toStdString();
    EXPECT_TRUE(text.contains("udp dport 1701"));
    // GRE is checked in the table's text only; no probe here sends it.
    EXPECT_TRUE(text.contains("ip protocol gre"));
    EXPECT_TRUE(text.contains("nd-neighbor-solicit")) << "the IPv6 part stays with the cut-off";
    EXPECT_FALSE(net->ping(net->ipv6Beyond()));

    // Replaces the cut-off's table with one for IPv6 alone, so the address refused above must be
    // reachable again.
    ASSERT_TRUE(firewall->blockIpv6()) << "back to IPv6 only";
    EXPECT_EQ(sendUdp(beyond, 53), 0);
    EXPECT_TRUE(receivedAt(beyond));
}

TEST_F(FirewallCutOff, TheTunnelAndTheRelayAreOpenButDnsOnlyToTheChosenServers) {
    ASSERT_TRUE(net->addTunnel(QStringLiteral("10.99.0.2"))) << net->error().toStdString();
    platform::FirewallPolicy p = cutOffPolicy();
    p.tunnelInterface = QStringLiteral("tun7");
    p.relayAddress = otherDns;
    ASSERT_TRUE(firewall->applyPolicy(p)) << firewall->error().toStdString();

    // Asks only that the table did not drop the datagram. Another errno from the tunnel device
    // would pass, and nothing here checks that it arrives.
    EXPECT_NE(sendUdp(beyond, 9, {.device = "tun7"}), EPERM) << "anything into the tunnel";
    EXPECT_NE(sendUdp(tunnelDns, 53, {.device = "tun7"}), EPERM) << "the tunnel's DNS";
    // The same address and device as the first probe, but port 53 in place of 9: the port alone
    // turns the verdict.
    EXPECT_EQ(sendUdp(beyond, 53, {.device = "tun7"}), EPERM) << "other DNS, tunnel or not";
    EXPECT_EQ(sendUdp(beyond, 9), EPERM) << "still nothing beyond the gateway outside it";
    EXPECT_EQ(sendUdp(otherDns, 9), 0) << "the relay, any protocol";
    EXPECT_EQ(sendUdp("127.0.0.1", 53), 0) << "a local stub resolver stays reachable";
}

TEST_F(FirewallCutOff, ABadValueLeavesTheTableInPlaceAsItWas) {
    ASSERT_TRUE(firewall->applyPolicy(cutOffPolicy())) << firewall->error().toStdString();
    const QString before = table();
    platform::FirewallPolicy bad = cutOffPolicy();
    // The quote would close the interface's name in the nft text and let the rest be read as
    // commands.
    bad.tunnelInterface = QStringLiteral("tun7\"; flush ruleset; \"");
    EXPECT_FALSE(firewall->applyPolicy(bad));
    EXPECT_TRUE(firewall->error().contains("tunnel interface")) << firewall->error().toStdString();
    // Equal text shows that the refused call neither removed nor reloaded anything different; the
    // probe after it shows that the kernel still enforces the old table.
    EXPECT_EQ(table(), before);
    EXPECT_EQ(sendUdp(beyond, 9), EPERM);
}

}  // namespace
}  // namespace vemo
