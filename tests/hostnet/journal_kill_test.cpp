// A client killed with SIGKILL while the local network is cut off: the next start (the journal
// undo) finds the machine's default route and resolver as they were before the first start.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <cstdio>

#include "hostnet_netns.h"
#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/route_manager.h"

namespace vemo {
namespace {

using test::HostNetTest;

const char* const kChildHive = "VEMO_HOSTNET_CHILD_MACHINE_HIVE";
const char* const kChildResolv = "VEMO_HOSTNET_CHILD_RESOLV_CONF";
const char* const kChildUserHive = "VEMO_HOSTNET_CHILD_USER_HIVE";
const QByteArray kAppliedToken = "VEMO-CUTOFF-APPLIED";

const QByteArray kResolvConf =
    "search example.test\n"
    "nameserver 10.53.0.1\n"
    "options edns0\n";

// The client side of the kill test. It runs only when the parent test starts it (inside the
// test's namespace, through `ip netns exec`), applies the cut-off and a DNS choice as a
// connecting client does, says so on stdout and waits to be killed.
TEST(HostnetChild, DISABLED_ApplyCutOffAndWait) {
    QString hive = qEnvironmentVariable(kChildHive);
    QString resolvPath = qEnvironmentVariable(kChildResolv);
    if (hive.isEmpty() || resolvPath.isEmpty()) GTEST_SKIP() << "started by JournalKill only";
    platform::HiveRegistry registry(qEnvironmentVariable(kChildUserHive), hive);
    auto tables = platform::makeRtNetlinkTables();
    auto resolver = platform::makeResolvConfBackend(resolvPath);
    platform::installTcpipInterfaceView(registry, *resolver);
    cs().env.registry = &registry;
    cs().env.nettables = tables.get();
    cs().env.resolver = resolver.get();
    auto& s = cs();
    s.directip = "10.50.0.9";
    s.stoplocalflag = "2";
    s.seldnsvalue = "8.8.8.8";

    DnsManager dns;
    RouteManager routes(dns);
    ASSERT_TRUE(dns.getlocaldns());
    s.dnsstate = "1";
    routes.prepareroutes("10.60.0.1");
    routes.connectedroutes();
    ASSERT_TRUE(s.defroutedelflag);
    ASSERT_EQ(s.dnsstate, "2");
    std::fputs(kAppliedToken.constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::getchar();  // blocks until the parent kills this process
}

class JournalKill : public HostNetTest {};

TEST_F(JournalKill, CutOffIsUndoneAfterTheClientWasKilled) {
    ASSERT_TRUE(net->pingGateway());
    writeResolvConf(kResolvConf);
    const QStringList before = net->routes();
    const QString defaultRoute = "default via " + net->gatewayAddress + " dev lan0";
    ASSERT_TRUE(before.contains(defaultRoute));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildHive, machineHive);
    env.insert(kChildUserHive, dir.filePath("child-user.reg"));
    env.insert(kChildResolv, resolvPath);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start("ip", {"netns", "exec", net->client.name(), QCoreApplication::applicationFilePath(),
                       "--gtest_also_run_disabled_tests",
                       "--gtest_filter=HostnetChild.DISABLED_ApplyCutOffAndWait"});
    ASSERT_TRUE(child.waitForStarted(60000));
    QByteArray output;
    while (!output.contains(kAppliedToken) && child.state() == QProcess::Running) {
        if (!child.waitForReadyRead(120000)) break;
        output += child.readAllStandardOutput();
    }
    output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains(kAppliedToken)) << output.toStdString();

    // The cut-off is in force when the client dies.
    EXPECT_FALSE(net->routes().contains(defaultRoute));
    EXPECT_TRUE(resolvConf().contains("nameserver 8.8.8.8 # vemoipclient"));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Start again: a fresh registry over the same machine hive, the undo first.
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    platform::installTcpipInterfaceView(*registry, *resolver);
    cs().env.registry = registry.get();
    EXPECT_FALSE(HostJournal(registry.get()).isEmpty());
    EXPECT_TRUE(undoHostJournal());
    QStringList after = net->routes();
    EXPECT_EQ(QSet<QString>(after.begin(), after.end()),
              QSet<QString>(before.begin(), before.end()));
    EXPECT_EQ(resolvConf(), kResolvConf);
    EXPECT_TRUE(HostJournal(registry.get()).isEmpty());
}

}  // namespace
}  // namespace vemo
