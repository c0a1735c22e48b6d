// A client killed with SIGKILL while the local network is cut off: the next start (the journal
// undo) finds the machine's default route and resolver as they were before the first start.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/iphelper.h"
#include "net/route_manager.h"
#include "platform/dialer/dialer.h"
#include "platform/dialer/process_identity.h"
#include "platform/firewall/firewall.h"
#include "platform/registry/hive_registry.h"
#include "support/hostnet_netns.h"
#include "support/stand_in_pppd.h"

namespace vemo {
namespace {

using test::HostNetTest;

const char* const kChildHive = "VEMO_HOSTNET_CHILD_MACHINE_HIVE";
const char* const kChildResolv = "VEMO_HOSTNET_CHILD_RESOLV_CONF";
const char* const kChildUserHive = "VEMO_HOSTNET_CHILD_USER_HIVE";
const QByteArray kAppliedToken = "VEMO-CUTOFF-APPLIED";
const char* const kChildDialFolder = "VEMO_HOSTNET_CHILD_DIAL_FOLDER";
const char* const kChildWaitForLink = "VEMO_HOSTNET_CHILD_WAIT_FOR_LINK";
const QByteArray kDialingToken = "VEMO-DIALING";
const QString kEntry = QStringLiteral("1215114233");

bool settled(quint32 state) {
    return state >= platform::RasCode::kFirstError;
}

// Writes the test entry (PPTP to 10.60.0.1, with credentials) and dials it: the dial's handle,
// 0 when a step failed (each failure is reported).
quint32 dialTestEntry(platform::Dialer& dialer) {
    platform::EntryProperties entry = platform::defaultEntryProperties();
    entry.serverAddress = QStringLiteral("10.60.0.1");
    EXPECT_EQ(dialer.writeEntry(kEntry, entry), 0u);
    EXPECT_EQ(dialer.writeDialCredentials(kEntry, {"u1", "p1"}), 0u);
    quint32 handle = 0;
    EXPECT_EQ(dialer.dial(kEntry, &handle), 0u);
    return handle;
}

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
    auto firewall = platform::makeNftablesFirewall();
    const HostTables hostTables(tables.get(), resolver.get(), firewall.get());
    HostJournal journal(&registry, hostTables);
    DnsManager dns(hostTables, journal, &registry);
    RouteManager::Inputs inputs;
    inputs.relayAddress = [] { return QStringLiteral("10.50.0.9"); };
    inputs.cutOffLocalNetwork = [] { return true; };
    RouteManager routes(hostTables, dns, journal, inputs);
    ASSERT_TRUE(dns.getLocalDns());
    dns.setState(DnsServersState::Local);
    dns.setChosenServers("8.8.8.8");
    routes.prepareRoutes("10.60.0.1");
    routes.connectedRoutes();
    ASSERT_TRUE(routes.flags().defaultRoutesDeleted);
    ASSERT_TRUE(routes.flags().ipv6Blocked) << firewall->error().toStdString();
    ASSERT_EQ(dns.state(), DnsServersState::ClientSet);
    std::fputs(kAppliedToken.constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::getchar();  // blocks until the parent kills this process
}

// The client side of the dial kill tests: dials through the stand-in pppd with the machine
// hive's journal, until the dial runs (or the link is up), says so and waits to be killed.
TEST(HostnetChild, DISABLED_DialAndWait) {
    const QString folder = qEnvironmentVariable(kChildDialFolder);
    const QString hive = qEnvironmentVariable(kChildHive);
    if (folder.isEmpty() || hive.isEmpty()) GTEST_SKIP() << "started by DialKill only";
    platform::HiveRegistry registry(qEnvironmentVariable(kChildUserHive), hive);
    auto tables = platform::makeRtNetlinkTables();
    HostJournal journal(&registry, HostTables(tables.get(), nullptr));
    platform::DialerSettings settings = test::standInDialerSettings(folder);
    settings.journal = &journal;
    auto dialer = platform::makeDialer(settings);
    const quint32 handle = dialTestEntry(*dialer);
    ASSERT_NE(handle, 0u);
    if (qEnvironmentVariable(kChildWaitForLink) == QLatin1String("1")) {
        ASSERT_EQ(test::waitForDialState(*dialer, handle, settled).state,
                  platform::RasCode::kConnected);
    }
    std::fputs(kDialingToken.constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::getchar();  // blocks until the parent kills this process
}

class JournalKill : public HostNetTest {
  protected:
    // Starts the client side test HostnetChild.<name> in the client namespace with the hives
    // and these variables, and reads what it prints until token; all it printed.
    QByteArray startChild(QProcess& child, const char* name,
                          const QList<std::pair<const char*, QString>>& variables,
                          const QByteArray& token) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildHive, machineHive);
        env.insert(kChildUserHive, dir.filePath("child-user.reg"));
        for (const auto& [key, value] : variables) env.insert(key, value);
        child.setProcessEnvironment(env);
        child.start("ip",
                    {"netns", "exec", net->client.name(), QCoreApplication::applicationFilePath(),
                     "--gtest_also_run_disabled_tests",
                     QStringLiteral("--gtest_filter=HostnetChild.") + name});
        QByteArray output;
        if (!child.waitForStarted(60000)) return output;
        while (!output.contains(token) && child.state() == QProcess::Running) {
            if (!child.waitForReadyRead(120000)) break;
            output += child.readAllStandardOutput();
        }
        return output + child.readAllStandardOutput();
    }

    // Starts the client side in the namespace, checks that the cut-off is in force and kills
    // it with SIGKILL. `before` gets the routes as they were.
    void applyCutOffAndKill(QStringList* before) {
        ASSERT_TRUE(net->addIpv6()) << net->error().toStdString();
        ASSERT_TRUE(net->ping(net->ipv6Beyond()));
        ASSERT_TRUE(net->pingGateway());
        writeResolvConf(kResolvConf);
        *before = net->routes();
        ASSERT_TRUE(before->contains(defaultRoute()));

        QProcess child;
        const QByteArray output = startChild(
            child, "DISABLED_ApplyCutOffAndWait",
            {{kChildResolv, resolvPath}, {"QT_QPA_PLATFORM", "offscreen"}}, kAppliedToken);
        ASSERT_TRUE(output.contains(kAppliedToken)) << output.toStdString();

        // The cut-off is in force when the client dies, IPv6 kept on the link.
        EXPECT_FALSE(net->routes().contains(defaultRoute()));
        EXPECT_FALSE(net->ping(net->ipv6Beyond()));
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
        EXPECT_TRUE(net->ping(net->ipv6Beyond()));
        EXPECT_FALSE(net->client.exec({"nft", "list", "ruleset"}).contains("vemoipclient"));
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
    env.registry = registry.get();
    EXPECT_TRUE(undoJournal());
    expectAsBefore(before);
}

TEST_F(JournalKill, TheClientsRestoreNetworkCommandPutsTheMachineBack) {
    const QString client = clientBinary();
    ASSERT_TRUE(QFileInfo(client).isExecutable()) << "the test command builds the client";
    QStringList before;
    applyCutOffAndKill(&before);
    if (HasFatalFailure()) return;

    const RestoreRun run = restoreNetwork(client);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    expectAsBefore(before);
}

// A client killed with SIGKILL while it dials, or once the link is up: its pppd ends with it,
// and the next start or --restore-network ends whatever of the dial is left (a pppd that would
// not end, the entry with the password, the per-dial files) and puts the routes back.
class DialKill : public JournalKill {
  protected:
    void SetUp() override {
        JournalKill::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dialFolder = dir.filePath("dial");
        settings = test::standInDialerSettings(dialFolder);
    }

    // Starts the client side, finds its pppd, kills the client and returns that pppd.
    platform::ProcessIdentity dialAndKill(bool waitForLink) {
        QProcess child;
        const QByteArray output = startChild(
            child, "DISABLED_DialAndWait",
            {{kChildDialFolder, dialFolder}, {kChildWaitForLink, waitForLink ? "1" : "0"}},
            kDialingToken);
        EXPECT_TRUE(output.contains(kDialingToken)) << output.toStdString();
        // The stand-in writes its report once it has read its options and set its signals up.
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(dialFolder + "/report") && !deadline.hasExpired()) QThread::msleep(5);
        platform::ProcessIdentity pppd;
        for (const platform::ProcessIdentity& p : platform::childrenOf(child.processId()))
            if (p.commandLine.contains("stand-in-pppd")) pppd = p;
        EXPECT_TRUE(platform::isRunning(pppd));
        EXPECT_TRUE(QFile::exists(entryFile()));
        child.kill();
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_FALSE(HostJournal(registry.get()).isEmpty());
        return pppd;
    }

    // Waits until the process is gone; false when it still runs after a long while.
    static bool endsWithin(const platform::ProcessIdentity& process, int ms) {
        QDeadlineTimer deadline(ms);
        while (platform::isRunning(process) && !deadline.hasExpired()) QThread::msleep(20);
        return !platform::isRunning(process);
    }

    QString reportLine() const { return "report=" + dialFolder + "/report"; }
    QString entryFile() const { return settings.phonebookFolder + "/" + kEntry; }
    QStringList runtimeFiles() const {
        return QDir(settings.runtimeFolder).entryList(QDir::Files | QDir::System);
    }
    void expectNothingOfTheDialLeft(const platform::ProcessIdentity& pppd,
                                    const QStringList& before) {
        EXPECT_FALSE(platform::isRunning(pppd));
        EXPECT_FALSE(QFile::exists(entryFile())) << "the entry holds the password";
        EXPECT_TRUE(runtimeFiles().isEmpty()) << runtimeFiles().join(' ').toStdString();
        const QStringList after = net->routes();
        EXPECT_EQ(QSet<QString>(after.begin(), after.end()),
                  QSet<QString>(before.begin(), before.end()));
        EXPECT_TRUE(HostJournal(registry.get()).isEmpty());
    }

    QString dialFolder;
    platform::DialerSettings settings;
};

TEST_F(DialKill, ThePppdOfAKilledDialEndsWithItAndTheNextStartRemovesTheRest) {
    const QStringList before = net->routes();
    test::StandInScenario scenario(dialFolder, {"outcome=wait", reportLine()});
    const platform::ProcessIdentity pppd = dialAndKill(false);
    if (HasFailure()) return;
    EXPECT_TRUE(endsWithin(pppd, 20000)) << "pppd outlived the client";
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    env.registry = registry.get();
    EXPECT_TRUE(undoJournal());
    expectNothingOfTheDialLeft(pppd, before);
}

TEST_F(DialKill, AnUpLinkEndsWithTheClientAndRestoreNetworkRemovesTheRest) {
    const QString client = clientBinary();
    ASSERT_TRUE(QFileInfo(client).isExecutable()) << "the test command builds the client";
    const QStringList before = net->routes();
    test::StandInScenario scenario(dialFolder, {"outcome=up", "interface=tunk0", reportLine()});
    const platform::ProcessIdentity pppd = dialAndKill(true);
    if (HasFailure()) return;
    EXPECT_TRUE(endsWithin(pppd, 20000)) << "pppd outlived the client";
    const RestoreRun run = restoreNetwork(client);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    expectNothingOfTheDialLeft(pppd, before);
}

// A pppd that outlives its client (here one that ignores SIGTERM) is ended by the restore, and
// only because its pid, start time and command line are those recorded.
TEST_F(DialKill, RestoreNetworkEndsARecordedPppdThatOutlivedItsClient) {
    const QString client = clientBinary();
    ASSERT_TRUE(QFileInfo(client).isExecutable()) << "the test command builds the client";
    const QStringList before = net->routes();
    test::StandInScenario scenario(
        dialFolder, {"outcome=up", "interface=tunk1", "on_term=ignore", reportLine()});
    const platform::ProcessIdentity pppd = dialAndKill(true);
    if (HasFailure()) return;
    EXPECT_TRUE(platform::isRunning(pppd));
    const RestoreRun run = restoreNetwork(client);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    expectNothingOfTheDialLeft(pppd, before);
}

// The hang-up had to kill pppd, whose own exit work would have put back the default route it
// replaced: the journal's record of the dial puts it back instead.
TEST_F(DialKill, AKilledPppdsReplacedDefaultRouteComesBack) {
    const QStringList before = net->routes();
    ASSERT_TRUE(before.contains(defaultRoute()));
    HostJournal journal(registry.get(), hostTables());
    settings.journal = &journal;
    auto dialer = platform::makeDialer(settings);
    test::StandInScenario scenario(dialFolder, {"outcome=up", "interface=tunk2", "on_term=ignore"});
    const quint32 handle = dialTestEntry(*dialer);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(test::waitForDialState(*dialer, handle, settled).state,
              platform::RasCode::kConnected);
    ASSERT_EQ(dialer->deleteEntry(kEntry), 0u);
    // What pppd's replacedefaultroute does once the link is up.
    bool replaced = false;
    net->client.ip({"route", "replace", "default", "dev", "tunk2"}, &replaced);
    ASSERT_TRUE(replaced);
    ASSERT_FALSE(net->routes().contains(defaultRoute()));
    EXPECT_EQ(dialer->hangUp(handle, 300), 0u);
    const QStringList after = net->routes();
    EXPECT_EQ(QSet<QString>(after.begin(), after.end()),
              QSet<QString>(before.begin(), before.end()));
    EXPECT_TRUE(journal.isEmpty());
}

// A change that cannot be undone is named, and the run fails: never "restored" over a route
// that is still missing.
TEST_F(JournalKill, RestoreNetworkNamesWhatItCouldNotUndo) {
    const QString client = clientBinary();
    ASSERT_TRUE(QFileInfo(client).isExecutable()) << "the test command builds the client";
    platform::ForwardRow unreachable;
    unreachable.nextHop = ipv4FromText("10.99.0.1");  // not on any link of the namespace
    unreachable.interfaceIndex = interfaceIndex("lan0");
    ASSERT_FALSE(HostJournal(registry.get()).recordDeletedRoute(unreachable).isEmpty());

    const RestoreRun run = restoreNetwork(client);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("route 0.0.0.0/0.0.0.0 via 10.99.0.1")) << run.err.toStdString();
    EXPECT_FALSE((run.out + run.err).contains("restored"));
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    EXPECT_FALSE(HostJournal(registry.get()).isEmpty()) << "kept for the next try";
}

// A second default route through a device without a gateway (PPPoE's "default dev ppp0"),
// metric 600 beside the LAN's: the killed client's cut-off took both, the restore puts both back.
TEST_F(JournalKill, RestoreNetworkPutsBackAGatewaylessDefaultRouteBesideTheLansToo) {
    const QString client = clientBinary();
    ASSERT_TRUE(QFileInfo(client).isExecutable()) << "the test command builds the client";
    for (const QStringList& args :
         {QStringList{"link", "add", "x21", "type", "veth", "peer", "name", "x22"},
          QStringList{"link", "set", "x22", "up"}, QStringList{"link", "set", "x21", "up"},
          QStringList{"route", "add", "default", "dev", "x21", "metric", "600"}}) {
        bool ok = false;
        net->client.ip(args, &ok);
        ASSERT_TRUE(ok) << args.join(' ').toStdString();
    }
    QStringList before;
    applyCutOffAndKill(&before);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(before.contains("default dev x21 scope link metric 600"))
        << before.join('\n').toStdString();
    EXPECT_FALSE(net->routes().join('\n').contains("default")) << "every default route was cut off";
    const RestoreRun run = restoreNetwork(client);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    expectAsBefore(before);
}

// The adapter whose DNS servers the client changed is gone or renamed when the client's killed
// run is undone (the boot restore runs before late adapters): a resolv.conf does not depend on
// it, and comes back byte for byte.
TEST_F(JournalKill, TheResolverFileComesBackWhenItsAdapterWasRenamed) {
    const QString client = clientBinary();
    ASSERT_TRUE(QFileInfo(client).isExecutable()) << "the test command builds the client";
    QStringList before;
    applyCutOffAndKill(&before);
    if (HasFatalFailure()) return;
    for (const QStringList& args : {QStringList{"link", "set", "lan0", "down"},
                                    QStringList{"link", "set", "lan0", "name", "lan9"},
                                    QStringList{"link", "set", "lan9", "up"}}) {
        bool ok = false;
        net->client.ip(args, &ok);
        ASSERT_TRUE(ok) << args.join(' ').toStdString();
    }
    const RestoreRun run = restoreNetwork(client);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(resolvConf(), kResolvConf);
    registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
    EXPECT_TRUE(HostJournal(registry.get()).isEmpty());
}

// A resolver whose servers belong to interfaces (systemd-resolved) or are one list for the
// machine (a resolv.conf); it records what it is asked to take back.
struct RevertRecorder : platform::ResolverBackend {
    explicit RevertRecorder(bool perInterface) : perInterface(perInterface) {}
    QString name() const override { return QStringLiteral("recorder"); }
    QStringList activeServers(const QString&) override { return {}; }
    QStringList clientServers(const QString&) override { return {}; }
    QStringList automaticServers(const QString&) override { return {}; }
    bool setServers(const QString&, const QStringList&) override { return false; }
    bool revert(const QString& interfaceName, const QStringList& knownAutomatic) override {
        reverts << interfaceName + "=" + knownAutomatic.join(',');
        return true;
    }
    bool serversPerInterface() const override { return perInterface; }
    bool perInterface;
    QStringList reverts;
};

// A machine hive whose entries cannot be removed (a full or read-only disk).
struct KeepingRegistry : platform::HiveRegistry {
    using HiveRegistry::HiveRegistry;
    bool deleteValue(platform::RegRoot, const QString&, const QString&) override { return false; }
};

class JournalRouteUndo : public HostNetTest {};

// The kernel calls a default route of the same metric "there" whichever way it leads: the undo
// puts the recorded row back beside a different one, and counts a row as back only when that
// very row is (done twice, nothing is added twice).
TEST_F(JournalRouteUndo, ADeletedDefaultRouteComesBackThroughItsOwnGateway) {
    const QString recorded = "default via " + net->gatewayAddress + " dev lan0";
    ASSERT_TRUE(net->routes().contains(recorded));
    const auto rows = hostTables().forwardRows();
    ASSERT_TRUE(rows);
    const auto row = std::find_if(rows->begin(), rows->end(), [](const platform::ForwardRow& r) {
        return r.dest == 0 && r.mask == 0;
    });
    ASSERT_NE(row, rows->end());
    ASSERT_FALSE(HostJournal(registry.get()).recordDeletedRoute(*row).isEmpty());

    const QString stranger = QStringLiteral("default dev x21 scope link");
    for (const QStringList& args :
         {QStringList{"route", "del", "default"},
          QStringList{"link", "add", "x21", "type", "veth", "peer", "name", "x22"},
          QStringList{"addr", "add", "172.16.210.1/24", "dev", "x21"},
          QStringList{"link", "set", "x22", "up"}, QStringList{"link", "set", "x21", "up"},
          QStringList{"route", "add", "default", "dev", "x21"}}) {
        bool ok = false;
        net->client.ip(args, &ok);
        ASSERT_TRUE(ok) << args.join(' ').toStdString();
    }
    ASSERT_TRUE(net->routes().contains(stranger));
    ASSERT_FALSE(net->routes().contains(recorded));

    HostJournal::UndoReport report;
    EXPECT_TRUE(undoJournal(&report)) << report.notUndone.join('\n').toStdString();
    const QStringList after = net->routes();
    EXPECT_TRUE(after.contains(recorded)) << after.join('\n').toStdString();
    EXPECT_TRUE(after.contains(stranger)) << "a row the client never touched stays";
    EXPECT_TRUE(HostJournal(registry.get()).isEmpty());

    ASSERT_FALSE(HostJournal(registry.get()).recordDeletedRoute(*row).isEmpty());
    EXPECT_TRUE(undoJournal());
    EXPECT_EQ(net->routes(), after) << "the row that is there counts as put back";
}

TEST(JournalDnsUndo, TheEntryOfAGoneInterfaceIsUndoneAsItsResolverAllows) {
    const struct {
        const char* what;
        std::optional<bool> perInterface;  // no resolver at all when unset
        bool undone;
        QStringList reverts;
        bool remark;
    } cases[] = {
        {"resolv.conf: put back all the same", false, true, {"gone0=10.53.0.1,10.53.0.2"}, false},
        {"resolved: went with the link", true, true, {}, true},
        {"no resolver yet: kept", std::nullopt, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        platform::HiveRegistry registry(dir.filePath("user.reg"), dir.filePath("machine.reg"));
        ASSERT_TRUE(HostJournal(&registry).recordDns("gone0", "", "10.53.0.1,10.53.0.2"));
        RevertRecorder resolver(c.perInterface.value_or(false));
        HostJournal journal(&registry, HostTables(nullptr, c.perInterface ? &resolver : nullptr));
        HostJournal::UndoReport report;
        EXPECT_EQ(journal.undo(&report), c.undone);
        EXPECT_EQ(resolver.reverts, c.reverts);
        EXPECT_EQ(report.remarks.join('\n').contains("gone0"), c.remark);
        EXPECT_EQ(report.notUndone.isEmpty(), c.undone);
        EXPECT_EQ(journal.isEmpty(), c.undone);
    }
}

TEST(JournalDnsUndo, AChangeUndoneWhoseEntryCannotBeRemovedIsNotCalledNotUndone) {
    QTemporaryDir dir;
    KeepingRegistry registry(dir.filePath("user.reg"), dir.filePath("machine.reg"));
    ASSERT_TRUE(HostJournal(&registry).recordDns("gone0", "", "10.53.0.1"));
    RevertRecorder resolver(false);
    HostJournal::UndoReport report;
    EXPECT_FALSE(HostJournal(&registry, HostTables(nullptr, &resolver)).undo(&report));
    EXPECT_EQ(resolver.reverts, QStringList{"gone0=10.53.0.1"});
    EXPECT_TRUE(report.notUndone.isEmpty()) << report.notUndone.join('\n').toStdString();
    EXPECT_EQ(report.journalKept, QStringList{"DNS servers of gone0"});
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

// Another program's servers take the place of the adapter's entry in one write: there is never
// a moment with no entry (a crash then would leave the client's servers for good), and never
// two (the older one, undone last, would bring back what the newer one replaced).
TEST(HostJournalDns, AReplacedEntryIsWrittenOverInPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::HiveRegistry registry(dir.filePath("user.reg"), dir.filePath("machine.reg"));
    HostJournal journal(&registry);
    ASSERT_TRUE(journal.replaceDns("eth9", "", "10.53.0.1")) << "made when there was none";
    ASSERT_TRUE(journal.recordDns("eth9", "", "10.53.0.2"));
    ASSERT_TRUE(journal.recordDns("wlan9", "", "10.54.0.1"));
    const QStringList before =
        registry.valueNames(platform::RegRoot::LocalMachine, HostJournal::kKey);
    ASSERT_EQ(before.size(), 3);

    ASSERT_TRUE(journal.replaceDns("eth9", "", "192.0.2.53"));
    const QStringList after =
        registry.valueNames(platform::RegRoot::LocalMachine, HostJournal::kKey);
    EXPECT_EQ(after, (QStringList{before.at(0), before.at(2)}))
        << "the first entry is written over, the second dropped, the other adapter's kept";
    const std::optional<platform::RegValue> written =
        registry.readValue(platform::RegRoot::LocalMachine, HostJournal::kKey, after.value(0));
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->text.contains("192.0.2.53")) << written->text.toStdString();
    EXPECT_TRUE(journal.recordedNameServer("wlan9").has_value());
}

}  // namespace
}  // namespace vemo
