// The DNS manager in a network namespace: the local adapter found by the default gateway, the
// servers written through the TCP/IP interface keys into a resolv.conf, restored as they were.
#include "net/dns_manager.h"

#include <cstdio>

#include "net/host_journal.h"
#include "net/route_manager.h"
#include "support/echo_wait.h"
#include "support/hostnet_netns.h"

namespace vemo {
namespace {

using test::HostNetTest;

// Records which interface each write was for, then passes it on.
struct RecordingResolver : platform::ResolverBackend {
    explicit RecordingResolver(platform::ResolverBackend& inner) : inner(inner) {}
    QString name() const override { return inner.name(); }
    QStringList activeServers(const QString& i) override { return inner.activeServers(i); }
    QStringList clientServers(const QString& i) override { return inner.clientServers(i); }
    QStringList automaticServers(const QString& i) override { return inner.automaticServers(i); }
    bool setServers(const QString& i, const QStringList& s) override {
        writes << i + "=" + s.join(',');
        return inner.setServers(i, s);
    }
    bool revert(const QString& i, const QStringList& k) override {
        writes << i + "=";
        return inner.revert(i, k);
    }
    // As systemd-resolved when perInterface: servers kept per link, asked over it.
    bool serversPerInterface() const override {
        return perInterface ? *perInterface : inner.serversPerInterface();
    }
    void setRewriteHandler(RewriteHandler handler) override {
        inner.setRewriteHandler(std::move(handler));
    }
    bool watchingServers() const override { return inner.watchingServers(); }
    bool asksServersOverTheirInterface() const override {
        return perInterface ? *perInterface : inner.asksServersOverTheirInterface();
    }
    platform::ResolverBackend& inner;
    QStringList writes;
    std::optional<bool> perInterface;
};

const QByteArray kAutomatic =
    "# written by the network manager\n"
    "search example.test\n"
    "nameserver 10.53.0.1\n"
    "nameserver 10.53.0.2\n"
    "options edns0\n";

class DnsManagerNetns : public HostNetTest {
  protected:
    void SetUp() override {
        HostNetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        startClient();
        ASSERT_TRUE(net->addTunnel("10.8.0.5"));
    }

    // The local servers read, as at a dial's start, and the user's choice for the tunnel.
    bool readLocalDnsAndChoose(const QString& servers) {
        if (!dns->readLocalDns()) return false;
        dns->setChosenServers(servers);
        return true;
    }

    // A client as a run starts it, over the machine hive: the view reads and writes through
    // the recording resolver.
    void startClient() {
        recording = std::make_unique<RecordingResolver>(*resolver);
        registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
        platform::installTcpipInterfaceView(*registry, *recording);
        env.registry = registry.get();
        env.resolver = recording.get();
        hostTablesNow = hostTables();
        journal = std::make_unique<HostJournal>(registry.get(), hostTablesNow);
        dns = std::make_unique<DnsManager>(hostTablesNow, *journal, registry.get(),
                                           [this] { return tunnelAddress; });
    }

    bool journalEmpty() { return HostJournal(registry.get()).isEmpty(); }

    std::unique_ptr<RecordingResolver> recording;
    QString tunnelAddress = "10.8.0.5";
    HostTables hostTablesNow;
    std::unique_ptr<HostJournal> journal;
    std::unique_ptr<DnsManager> dns;
};

TEST_F(DnsManagerNetns, AutomaticServersAreRecordedSetAndRestored) {
    writeResolvConf(kAutomatic);
    ASSERT_TRUE(dns->getLocalDns());
    EXPECT_EQ(dns->localGateway(), net->gatewayAddress);
    EXPECT_EQ(dns->localAdapter(), "lan0");
    EXPECT_EQ(dns->localServers(), "10.53.0.1,10.53.0.2");
    EXPECT_EQ(dns->localServersSource(), LocalServersSource::Adapter);

    ASSERT_TRUE(dns->setLocalDns("8.8.8.8,8.8.4.4"));
    EXPECT_EQ(dns->state(), DnsServersState::ClientSet);
    EXPECT_EQ(resolvConf(),
              "# written by the network manager\n"
              "search example.test\n"
              "nameserver 8.8.8.8 # vemoipclient\n"
              "nameserver 8.8.4.4 # vemoipclient\n"
              "#vemoipclient-kept# nameserver 10.53.0.1\n"
              "#vemoipclient-kept# nameserver 10.53.0.2\n"
              "options edns0\n");
    EXPECT_FALSE(journalEmpty());

    ASSERT_TRUE(dns->restoreLocalDns());
    EXPECT_EQ(resolvConf(), kAutomatic);
    EXPECT_TRUE(journalEmpty());
    EXPECT_EQ(recording->writes, (QStringList{"lan0=8.8.8.8,8.8.4.4", "lan0="}));
}

// Lines the client wrote (left by a client that died) were read as servers
// set by hand and the restore wrote them back for good. They are never the user's: the
// adapter's own servers are recorded and come back.
TEST_F(DnsManagerNetns, TheClientsLeftoverLinesAreNeverTakenForTheUsers) {
    const QByteArray leftover =
        "search example.test\n"
        "nameserver 1.1.1.1 # vemoipclient\n"
        "#vemoipclient-kept# nameserver 10.53.0.1\n";
    writeResolvConf(leftover);
    ASSERT_TRUE(dns->getLocalDns());
    EXPECT_EQ(dns->localServers(), "10.53.0.1");
    EXPECT_EQ(dns->localServersSource(), LocalServersSource::Adapter);

    ASSERT_TRUE(dns->setLocalDns("9.9.9.9"));
    EXPECT_TRUE(resolvConf().contains("nameserver 9.9.9.9 # vemoipclient\n"));
    EXPECT_FALSE(resolvConf().contains("1.1.1.1"));
    ASSERT_TRUE(dns->restoreLocalDns());
    EXPECT_EQ(resolvConf(), "search example.test\nnameserver 10.53.0.1\n");
    EXPECT_TRUE(journalEmpty());
}

TEST_F(DnsManagerNetns, LeftoverLinesAreNotRecordedAsTheOriginalInTheJournal) {
    writeResolvConf(
        "nameserver 1.1.1.1 # vemoipclient\n"
        "#vemoipclient-kept# nameserver 1.0.0.1 # vemoipclient\n"
        "#vemoipclient-kept# nameserver 10.53.0.1\n");
    ASSERT_TRUE(dns->getLocalDns());
    ASSERT_TRUE(dns->setLocalDns("9.9.9.9"));
    EXPECT_EQ(HostJournal(registry.get()).recordedNameServer("lan0"), QString());
    // The journal's undo (a client that died) puts the adapter's own servers back.
    ASSERT_TRUE(undoJournal());
    EXPECT_EQ(resolvConf(), "nameserver 10.53.0.1\n");
}

TEST_F(DnsManagerNetns, SpecialListsAndRefusedInput) {
    writeResolvConf(kAutomatic);
    ASSERT_TRUE(dns->getLocalDns());
    dns->setState(DnsServersState::Local);

    EXPECT_TRUE(dns->setLocalDns(""));
    EXPECT_EQ(dns->state(), DnsServersState::Local) << "an empty list changes nothing at all";
    EXPECT_TRUE(recording->writes.isEmpty());

    EXPECT_TRUE(dns->setLocalDns(DnsManager::kNoList));
    EXPECT_EQ(dns->state(), DnsServersState::ClientSet);
    EXPECT_EQ(recording->writes, QStringList{"lan0="});
    EXPECT_EQ(resolvConf(), kAutomatic);

    // A list that is not addresses never reaches the resolver file.
    dns->setState(DnsServersState::Local);
    recording->writes.clear();
    EXPECT_FALSE(dns->setLocalDns("8.8.8.8\noptions rotate"));
    EXPECT_FALSE(dns->setLocalDns("8.8.8.8,dns.example"));
    EXPECT_EQ(dns->state(), DnsServersState::Local);
    EXPECT_TRUE(recording->writes.isEmpty());
    EXPECT_EQ(resolvConf(), kAutomatic);
    EXPECT_TRUE(journalEmpty());
}

TEST_F(DnsManagerNetns, VpnServersGoToTheAdapterHoldingTheTunnelAddress) {
    writeResolvConf(kAutomatic);
    ASSERT_TRUE(dns->getLocalDns());
    ASSERT_TRUE(dns->setVpnDns("8.8.8.8"));
    EXPECT_EQ(recording->writes, QStringList{"tun7=8.8.8.8"});
    EXPECT_EQ(dns->state(), DnsServersState::ClientSet);

    // Without a tunnel address nothing is written, yet the state says servers were set.
    recording->writes.clear();
    dns->setState(DnsServersState::Local);
    tunnelAddress.clear();
    EXPECT_TRUE(dns->setVpnDns("8.8.4.4"));
    EXPECT_TRUE(recording->writes.isEmpty());
    EXPECT_EQ(dns->state(), DnsServersState::ClientSet);
}

TEST_F(DnsManagerNetns, ConnectedThenReleasedThroughTheRouteManager) {
    writeResolvConf(kAutomatic);
    RouteManager routes(hostTablesNow, *dns, *journal);
    ASSERT_TRUE(readLocalDnsAndChoose("8.8.8.8"));
    routes.connectedRoutes();
    EXPECT_EQ(recording->writes, (QStringList{"lan0=8.8.8.8", "tun7=8.8.8.8"}));
    EXPECT_EQ(dns->state(), DnsServersState::ClientSet);
    routes.connectedRoutes();
    EXPECT_EQ(recording->writes.size(), 2) << "not applied again while the client's are set";

    routes.releaseRoutes();
    EXPECT_EQ(dns->state(), DnsServersState::Local);
    EXPECT_EQ(resolvConf(), kAutomatic);
}

// The servers set for the tunnel are its connection's: taken back at the release, whether the
// link is still up or (as after a hang-up) already gone, so that nothing of them is left in the
// journal for the next start to undo.
TEST_F(DnsManagerNetns, TheTunnelsServersEndWithTheConnection) {
    writeResolvConf(kAutomatic);
    RouteManager routes(hostTablesNow, *dns, *journal);
    ASSERT_TRUE(readLocalDnsAndChoose("8.8.8.8"));
    for (const bool linkGoneFirst : {false, true}) {
        SCOPED_TRACE(linkGoneFirst ? "the link went first" : "the link is still up");
        recording->writes.clear();
        routes.connectedRoutes();
        ASSERT_TRUE(recording->writes.contains("tun7=8.8.8.8"))
            << recording->writes.join(' ').toStdString();
        if (linkGoneFirst) {
            bool removed = false;
            net->client.ip({"link", "del", "tun7"}, &removed);
            ASSERT_TRUE(removed);
        }
        routes.releaseRoutes();
        EXPECT_EQ(resolvConf(), kAutomatic);
        EXPECT_TRUE(journalEmpty());
    }
    routes.exitRoutes();
    EXPECT_TRUE(journalEmpty());
}

// With servers per link (systemd-resolved) the tunnel's link takes every query: the local
// link was given the tunnel's servers too, and resolved sent queries there in the clear. It is
// left alone while the tunnel is there, and taken back only when the client changed it.
TEST_F(DnsManagerNetns, APerLinkResolverNeverGetsTheTunnelsServersOnTheLocalLink) {
    writeResolvConf(kAutomatic);
    recording->perInterface = true;
    RouteManager routes(hostTablesNow, *dns, *journal);
    ASSERT_TRUE(readLocalDnsAndChoose("8.8.8.8"));
    routes.connectedRoutes();
    EXPECT_EQ(recording->writes, QStringList{"tun7=8.8.8.8"});
    EXPECT_EQ(dns->state(), DnsServersState::ClientSet);
    routes.releaseRoutes();
    EXPECT_EQ(recording->writes, (QStringList{"tun7=8.8.8.8", "tun7="}))
        << "nothing of the local link's is taken back: the client never changed it";
    EXPECT_EQ(dns->state(), DnsServersState::Local);
    EXPECT_TRUE(journalEmpty());

    // Without a tunnel a server choice is the local link's own, and is taken back again.
    recording->writes.clear();
    tunnelAddress.clear();
    ASSERT_TRUE(dns->setLocalDns("9.9.9.9"));
    ASSERT_TRUE(dns->restoreLocalDns());
    EXPECT_EQ(recording->writes, (QStringList{"lan0=9.9.9.9", "lan0="}));
    EXPECT_TRUE(journalEmpty());
    EXPECT_FALSE(dns->setLocalDns("9.9.9.9\noptions rotate")) << "refused before any link";
}

// Another program rewrites resolv.conf while connected (a DHCP renewal): its servers would be
// asked outside the tunnel. The client's servers are written again at once, and the journal's
// entries now name the other program's servers, so that an undo after a crash gives its latest
// file back and never the servers it replaced.
TEST_F(DnsManagerNetns, AResolvConfRewrittenWhileConnectedIsTakenOverAndComesBackAfterACrash) {
    struct Case {
        const char* name;
        QByteArray theirs;
    } cases[] = {
        {"with servers", "# renewed\nsearch lan.test\nnameserver 10.9.9.9\n"},
        {"without servers", "search lan.test\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeResolvConf(kAutomatic);
        auto routes = std::make_unique<RouteManager>(hostTablesNow, *dns, *journal);
        ASSERT_TRUE(readLocalDnsAndChoose("8.8.8.8"));
        routes->connectedRoutes();
        ASSERT_TRUE(recording->watchingServers());
        const int before = dns->serversRewrittenByOthers();

        const QString fresh = dir.filePath("resolv.conf.dhcp");
        QFile f(fresh);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(c.theirs), c.theirs.size());
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(),
                           QFile::encodeName(resolvPath).constData()),
                  0);
        ASSERT_TRUE(test::waitUntil([&] {
            return resolver->activeServers("") == QStringList{"8.8.8.8"};
        })) << "the client's servers never came back:\n"
            << resolvConf().toStdString();
        EXPECT_EQ(dns->serversRewrittenByOthers(), before + 1);
        EXPECT_FALSE(dns->takeUnrecordedChange());

        // The client dies: nothing of this process undoes anything, nor watches any more.
        routes.reset();
        dns.reset();
        journal.reset();
        registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
        recording.reset();
        resolver = platform::makeResolvConfBackend(resolvPath);
        platform::installTcpipInterfaceView(*registry, *resolver);
        env.registry = registry.get();
        env.resolver = resolver.get();
        EXPECT_FALSE(journalEmpty());
        ASSERT_TRUE(undoJournal());
        EXPECT_EQ(resolvConf(), c.theirs) << "the other program's latest file, as it wrote it";
        EXPECT_TRUE(journalEmpty());

        // A client again, for the next case.
        startClient();
    }
}

// Taken back in the normal course, the other program's file is what is left, and the watch ends.
TEST_F(DnsManagerNetns, TheReleaseGivesBackTheOtherProgramsFileAndEndsTheWatch) {
    writeResolvConf(kAutomatic);
    RouteManager routes(hostTablesNow, *dns, *journal);
    ASSERT_TRUE(readLocalDnsAndChoose("8.8.8.8"));
    routes.connectedRoutes();
    const QByteArray theirs = "nameserver 10.9.9.9\noptions edns0\n";
    writeResolvConf(theirs);
    ASSERT_TRUE(test::waitUntil([&] {
        return resolver->activeServers("") == QStringList{"8.8.8.8"};
    })) << resolvConf().toStdString();
    routes.releaseRoutes();
    EXPECT_EQ(resolvConf(), theirs);
    EXPECT_FALSE(recording->watchingServers());
    EXPECT_TRUE(journalEmpty());
}

}  // namespace
}  // namespace vemo
