// A client killed with SIGKILL while the local network is cut off: the next start (the journal
// undo) finds the machine's default route and resolver as they were before the first start.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>

#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/iphelper.h"
#include "net/route_manager.h"
#include "support/hostnet_netns.h"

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

class JournalKill : public HostNetTest {
  protected:
    // Starts the client side in the namespace, checks that the cut-off is in force and kills
    // it with SIGKILL. `before` gets the routes as they were.
    void applyCutOffAndKill(QStringList* before) {
        ASSERT_TRUE(net->pingGateway());
        writeResolvConf(kResolvConf);
        *before = net->routes();
        ASSERT_TRUE(before->contains(defaultRoute()));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildHive, machineHive);
        env.insert(kChildUserHive, dir.filePath("child-user.reg"));
        env.insert(kChildResolv, resolvPath);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start("ip",
                    {"netns", "exec", net->client.name(), QCoreApplication::applicationFilePath(),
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
        EXPECT_FALSE(net->routes().contains(defaultRoute()));
        EXPECT_TRUE(resolvConf().contains("nameserver 8.8.8.8 # vemoipclient"));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_FALSE(HostJournal(registry.get()).isEmpty());
    }

    void expectAsBefore(const QStringList& before) {
        QStringList after = net->routes();
        EXPECT_EQ(QSet<QString>(after.begin(), after.end()),
                  QSet<QString>(before.begin(), before.end()));
        EXPECT_EQ(resolvConf(), kResolvConf);
        EXPECT_TRUE(HostJournal(registry.get()).isEmpty());
    }

    QString defaultRoute() const { return "default via " + net->gatewayAddress + " dev lan0"; }

    static QString clientBinary() {
        return qEnvironmentVariable("VEMO_BINARY_DIR", QStringLiteral(VEMO_BINARY_DIR)) +
               "/src/vemoipclient";
    }

    struct RestoreRun {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // `vemoipclient --restore-network` in the namespace, as at boot: no display, no Qt platform
    // plugin chosen, a runtime folder of its own.
    RestoreRun restoreNetwork(const QString& client) {
        QProcess restore;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEMO_RESOLVER", "resolvconf:" + resolvPath);
        env.insert("VEMO_RUNTIME_DIR", dir.filePath("runtime"));
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        restore.setProcessEnvironment(env);
        restore.start(
            "ip", {"netns", "exec", net->client.name(), client, "--restore-network",
                   "--machine-hive", machineHive, "--user-hive", dir.filePath("restore-user.reg")});
        RestoreRun run;
        if (!restore.waitForFinished(120000)) return run;
        run.exitCode = restore.exitCode();
        run.out = QString::fromLocal8Bit(restore.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(restore.readAllStandardError());
        return run;
    }
};

TEST_F(JournalKill, TheStartUpUndoPutsTheMachineBack) {
    QStringList before;
    applyCutOffAndKill(&before);
    if (HasFatalFailure()) return;
    // Start again: a fresh registry over the same machine hive, the undo first.
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    platform::installTcpipInterfaceView(*registry, *resolver);
    cs().env.registry = registry.get();
    EXPECT_TRUE(undoHostJournal());
    expectAsBefore(before);
}

TEST_F(JournalKill, TheClientsRestoreNetworkCommandPutsTheMachineBack) {
    const QString client = clientBinary();
    if (!QFileInfo(client).isExecutable()) GTEST_SKIP() << "the client is not built";
    QStringList before;
    applyCutOffAndKill(&before);
    if (HasFatalFailure()) return;

    const RestoreRun run = restoreNetwork(client);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    expectAsBefore(before);
}

// A change that cannot be undone is named, and the run fails: never "restored" over a route
// that is still missing.
TEST_F(JournalKill, RestoreNetworkNamesWhatItCouldNotUndo) {
    const QString client = clientBinary();
    if (!QFileInfo(client).isExecutable()) GTEST_SKIP() << "the client is not built";
    platform::ForwardRow unreachable;
    unreachable.nexthop = strtoipaddr("10.99.0.1");  // not on any link of the namespace
    unreachable.ifindex = ifindex("lan0");
    ASSERT_FALSE(HostJournal(registry.get()).recordDeletedRoute(unreachable).isEmpty());

    const RestoreRun run = restoreNetwork(client);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("route 0.0.0.0/0.0.0.0 via 10.99.0.1")) << run.err.toStdString();
    EXPECT_FALSE((run.out + run.err).contains("restored"));
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    EXPECT_FALSE(HostJournal(registry.get()).isEmpty()) << "kept for the next try";
}

// Two clients' worth of writers appending at once (as a second start once did while the first
// was connected): every entry gets a name of its own.
TEST(JournalAppend, ConcurrentWritersKeepEveryEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString machineHive = dir.filePath("machine.reg");
    constexpr int kPerWriter = 200;
    std::atomic<int> refused{0};
    const auto writer = [&](quint32 firstOctet) {
        platform::HiveRegistry registry(dir.filePath("user.reg"), machineHive);
        HostJournal journal(&registry);
        for (int i = 0; i < kPerWriter; ++i) {
            platform::ForwardRow row;
            row.dest = firstOctet | (static_cast<quint32>(i) << 24);
            row.mask = 0xFFFFFFFFu;
            if (journal.recordAddedRoute(row).isEmpty()) ++refused;
        }
    };
    std::thread first(writer, 1), second(writer, 2);
    first.join();
    second.join();
    EXPECT_EQ(refused.load(), 0);
    platform::HiveRegistry reader(dir.filePath("user.reg"), machineHive);
    EXPECT_EQ(reader.valueNames(platform::RegRoot::LocalMachine, HostJournal::kKey).size(),
              2 * kPerWriter);
}

}  // namespace
}  // namespace vemo
