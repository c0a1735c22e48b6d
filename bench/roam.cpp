// How long the connection engine takes to be back on line after the machine's network changes
// under it, printed as the stand-in pppd's own time to READY=1 measured in the same run (a dial
// through the dialer layer alone) plus the excess:
//   - another default gateway on the same link while connected with the cut-off on: from the
//     change to the redial's "Connected";
//   - a suspend and resume as logind announces them (a stand-in logind on a dbus-daemon of this
//     program's own): from PrepareForSleep(false) to the redial's "Connected";
//   - the same with the network gone over the sleep as a laptop's Wi-Fi goes (its address and
//     link taken down before the sleep, the link up at the resume) and its lease (address and
//     default route) back 2 s after the resume: from the lease's return to "Connected".
// The window is the real one with the start-up's host layers (rtnetlink tables, resolv.conf,
// nftables) in a client namespace of this program's own wired to a gateway namespace, so the
// route manager follows the namespace's network as it follows the host's. Redial and the cut-off
// are on; every timer runs at its shipped period on the real clock. Needs root; says so and
// exits 0 otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "app/client_session.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "bench_timing.h"
#include "core/client_context.h"
#include "core/host_network_layers.h"
#include "core/preferences.h"
#include "core/service_settings.h"
#include "platform/clock/real_clock.h"
#include "platform/dialer/dialer.h"
#include "platform/registry/hive_registry.h"
#include "platform/sleep/sleep_watch.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/logind_stand_in.h"
#include "support/netns_fixture.h"
#include "support/private_bus.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/stand_in_pppd.h"
#include "vpn/vpn_engine.h"

namespace {

using namespace vemo;
using bench::median;

constexpr int kRuns = 5;
// The first link of a roaming run drops this long after its READY=1: late enough for the window
// to have shown "Connected" (its status poll runs each second).
constexpr int kDropAfterMs = 2500;
// The gateway changes this much before that drop, so the drop follows the change, as the drop
// of a tunnel over the old gateway does, and never comes first.
constexpr int kChangeLeadMs = 30;
// Time "asleep" between the hang-up before the sleep and the resume.
constexpr int kAsleepMs = 500;
// The lease comes back this long after the resume.
constexpr int kLeaseAfterResumeMs = 2000;
const QString kLine = QStringLiteral("192.0.2.10");
const QString kDnsServer = QStringLiteral("192.0.2.53");

// A redial after a change may wait for pppd's own work: a longer bound than the others'.
qint64 serveUntil(const std::function<bool()>& done, int timeoutMs = 30000,
                  qint64* longestTurn = nullptr) {
    return bench::serveUntil(done, timeoutMs, longestTurn);
}

// What one run took; -1 everywhere when it failed.
struct Roam {
    qint64 total = -1;           // the change (or resume) to "Connected" again
    qint64 dropSeen = -1;        // the change to the dialer's report of the drop
    qint64 redialed = -1;        // the change (or resume) to the redial's dial started
    qint64 heldBeforeDrop = -1;  // the longest turn of the event loop before the drop's report
    bool routeFollowed = false;  // the line's host route led via the new gateway afterwards
};

struct Bench {
    explicit Bench(test::GatewayNet& net) : net(net) {}

    test::GatewayNet& net;
    QTemporaryDir dir;
    platform::DialerSettings settings;
    std::unique_ptr<platform::Dialer> dialer;
    ClientSession session;
    std::unique_ptr<MainWindow> frm;
    test::ScriptedIcmp icmp;
    std::unique_ptr<test::LogindStandIn> logind;
    QString otherGateway;  // the address the next change leads the default route to
    QString error;

    ConnectionState& connection() { return session.connection; }

    // The window's connection after a hang-up: no handle, not connected.
    bool idle() { return !connection().connected && connection().handle == 0; }

    // The stand-in's own time from dial() to READY=1 (the dialer reporting the link up).
    qint64 standInReadyMs() {
        return bench::standInReadyMs(dir.path(), *dialer, QStringLiteral("tunr9"), kLine);
    }

    // The route the namespace takes to the line's server, as `ip route get` says.
    QString routeToLine() const {
        return net.client.ip({"-4", "route", "get", kLine}).section('\n', 0, 0).trimmed();
    }

    // Connected with the cut-off on; then another gateway of the link's subnet becomes the
    // default route (as a DHCP lease from another router would make it) and the link drops.
    //
    // The drop is the stand-in's own (drop_after_ms, exit status 16): a link pppd ends itself,
    // as it ends one whose LCP echo goes unanswered once its packets no longer reach the server
    // through the old gateway (status 15); the dialer reports both as the remote end gone.
    // Ending it with SIGTERM instead would be pppd hung up by a signal (status 5), which the
    // dialer reports as an orderly disconnect: not what a dead path does to a link. pppd's own
    // wait for the echo (kLcpEchoIntervalSeconds x kLcpEchoFailures) is left out: the drop
    // comes at most kChangeLeadMs after the change, and the time is measured from the change.
    Roam gatewayChangeToConnected() {
        Roam roam;
        std::optional<test::StandInScenario> scenario;
        scenario.emplace(dir.path(),
                         QStringList{"outcome=up", "interface=tunr0",
                                     QStringLiteral("drop_after_ms=%1").arg(kDropAfterMs)});
        quint32 first = 0;
        QElapsedTimer sinceReady;
        QElapsedTimer sinceChange;
        const QMetaObject::Connection watch = QObject::connect(
            dialer.get(), &platform::Dialer::statusChanged,
            [&](const platform::ConnectionStatus& status) {
                if (first == 0 || status.handle != first) return;
                if (status.state == platform::RasCode::kConnected && !sinceReady.isValid())
                    sinceReady.start();
                else if (status.state != platform::RasCode::kConnected && sinceChange.isValid() &&
                         roam.dropSeen < 0)
                    roam.dropSeen = sinceChange.elapsed();
            });
        frm->connectButton->click();
        first = static_cast<quint32>(connection().handle);
        const bool up = first != 0 && serveUntil([this] { return connection().connected; }) >= 0;
        const bool onTime = up && serveUntil([&] {
                                      return sinceReady.isValid() &&
                                             sinceReady.elapsed() >= kDropAfterMs - kChangeLeadMs;
                                  }) >= 0;
        if (!onTime || sinceReady.elapsed() >= kDropAfterMs) {
            QObject::disconnect(watch);
            error = up ? QStringLiteral("the link dropped before the gateway could change")
                       : QStringLiteral("the first dial did not come up");
            frm->hooks.disconnectLine();
            return {};
        }
        // The redial's stand-in reads its scenario when it starts; this one has read its own.
        scenario.emplace(dir.path(), QStringList{"outcome=up", "interface=tunr1"});
        bool changed = false;
        net.client.ip({"route", "add", "default", "via", otherGateway, "dev", net.lan}, &changed);
        sinceChange.start();
        if (!changed) {
            QObject::disconnect(watch);
            error = QStringLiteral("cannot add a default route via %1").arg(otherGateway);
            frm->hooks.disconnectLine();
            return {};
        }
        const QString newGateway = otherGateway;
        otherGateway = newGateway == net.gatewayAddress ? secondGateway() : net.gatewayAddress;
        roam.heldBeforeDrop = 0;
        const bool dropped =
            serveUntil([&] { return roam.dropSeen >= 0; }, 30000, &roam.heldBeforeDrop) >= 0;
        const bool redialed =
            dropped && serveUntil([&] {
                           return connection().handle != 0 && connection().handle != first;
                       }) >= 0;
        roam.redialed = sinceChange.elapsed();
        const bool back = redialed && serveUntil([this] { return connection().connected; }) >= 0;
        roam.total = sinceChange.elapsed();
        QObject::disconnect(watch);
        roam.routeFollowed = routeToLine().contains(QStringLiteral(" via ") + newGateway + " ");
        frm->hooks.disconnectLine();
        serveUntil([this] { return idle(); });
        if (!back) {
            error = !dropped   ? QStringLiteral("the link did not drop after the change")
                    : redialed ? QStringLiteral("the redial after the change did not come up")
                               : QStringLiteral("no redial after the drop");
            return {};
        }
        return roam;
    }

    // Connected through the stand-in's interface first; logind announces a sleep (the window
    // hangs up and lets its lock go); the redial's stand-in will bring up redialed. False with
    // the error set when any of it fails.
    bool dialAndSleep(std::optional<test::StandInScenario>& scenario, const QString& first,
                      const QString& redialed) {
        scenario.emplace(dir.path(), QStringList{"outcome=up", "interface=" + first});
        frm->connectButton->click();
        if (serveUntil([this] { return connection().connected; }) < 0 ||
            serveUntil([this] { return logind->heldLocks() == 1; }) < 0) {
            error = QStringLiteral("the dial before the sleep did not come up with its lock");
            frm->hooks.disconnectLine();
            return false;
        }
        scenario.emplace(dir.path(), QStringList{"outcome=up", "interface=" + redialed});
        if (!logind->prepareForSleep(true) ||
            serveUntil([this] { return idle() && logind->heldLocks() == 0; }) < 0) {
            error = QStringLiteral("the sleep did not hang the line up");
            frm->hooks.disconnectLine();
            return false;
        }
        return true;
    }

    // The redial's times from since (the resume, or what it waited for) to its dial and to
    // "Connected"; then it is hung up. -1 everywhere with the error set when it did not come up.
    Roam redialSince(const QElapsedTimer& since, const QString& after) {
        Roam roam;
        const bool redialed = serveUntil([this] { return connection().handle != 0; }) >= 0;
        roam.redialed = since.elapsed();
        const bool back = redialed && serveUntil([this] { return connection().connected; }) >= 0;
        roam.total = since.elapsed();
        frm->hooks.disconnectLine();
        serveUntil([this] { return idle(); });
        if (back) return roam;
        error = redialed ? QStringLiteral("the redial after %1 did not come up").arg(after)
                         : QStringLiteral("no redial after %1").arg(after);
        return {};
    }

    // Connected; a sleep, then the resume.
    Roam resumeToConnected() {
        std::optional<test::StandInScenario> scenario;
        if (!dialAndSleep(scenario, QStringLiteral("tunr2"), QStringLiteral("tunr3"))) return {};
        serveUntil([] { return false; }, kAsleepMs);
        QElapsedTimer sinceResume;
        sinceResume.start();
        if (!logind->prepareForSleep(false)) {
            error = QStringLiteral("the bus took no resume signal");
            return {};
        }
        return redialSince(sinceResume, QStringLiteral("the resume"));
    }

    // As resumeToConnected(), with the network gone over the sleep: no dial may start before the
    // lease is back, and the times are measured from its return.
    Roam leaseAfterResumeToConnected() {
        std::optional<test::StandInScenario> scenario;
        if (!dialAndSleep(scenario, QStringLiteral("tunr4"), QStringLiteral("tunr5")) ||
            !lanStep({"addr", "flush", "dev", net.lan}) ||
            !lanStep({"link", "set", net.lan, "down"}))
            return {};
        serveUntil([] { return false; }, kAsleepMs);
        if (!logind->prepareForSleep(false) || !lanStep({"link", "set", net.lan, "up"})) {
            error = QStringLiteral("the resume or the link's return failed");
            return {};
        }
        serveUntil([this] { return !idle(); }, kLeaseAfterResumeMs);
        if (!idle()) {
            error = QStringLiteral("dialed after the resume before the lease was back");
            frm->hooks.disconnectLine();
            return {};
        }
        QElapsedTimer sinceLease;
        sinceLease.start();
        if (!lanStep({"addr", "add", net.clientAddress + "/24", "brd", "+", "dev", net.lan}) ||
            !lanStep({"route", "add", "default", "via", net.gatewayAddress, "dev", net.lan}))
            return {};
        return redialSince(sinceLease, QStringLiteral("the lease came back"));
    }

    // One `ip` step on the client's LAN link; false with the error set when it fails.
    bool lanStep(const QStringList& args) {
        bool ok = false;
        net.client.ip(args, &ok);
        if (!ok) error = QStringLiteral("ip %1 failed").arg(args.join(' '));
        return ok;
    }

    // A second router on the link: the gateway namespace answers there too.
    QString secondGateway() const { return QStringLiteral("10.%1.0.254").arg(net.subnet); }
};

bool writeResolvConf(const QString& path, const QString& server) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write("nameserver " + server.toUtf8() + "\n") > 0;
}

std::vector<qint64> pick(const std::vector<Roam>& runs, qint64 Roam::*member) {
    std::vector<qint64> values;
    for (const Roam& run : runs) values.push_back(run.*member);
    return values;
}

void printGoal(const char* what, double total, double ready) {
    const double excess = total - ready;
    std::printf(
        "%s: median %.0f ms = the stand-in's time + %.0f ms (goal: excess <= 1000 ms: %s)\n", what,
        total, excess, excess <= 1000.0 ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before any thread: the scenarios set later only replace the variable's value.
    test::reserveStandInScenarioVariable();
    QApplication app(argc, argv);
    const QString reason = test::netnsUnavailableReason();
    if (!reason.isEmpty()) {
        std::printf("bench_roam: skipped: %s\n", qPrintable(reason));
        return 0;
    }
    test::GatewayNet net(QStringLiteral("roam"));
    if (!net.ok()) {
        std::printf("bench_roam: cannot set up the namespaces: %s\n", qPrintable(net.error()));
        return 1;
    }
    Bench bench(net);
    bool secondRouter = false;
    net.gateway.ip({"addr", "add", bench.secondGateway() + "/24", "dev", "wan0"}, &secondRouter);
    test::NetnsEntered inside(net.client);
    QString error;
    auto service = loadServiceSettings(test::DemoService::serviceConfigPath(), &error);
    const QString resolvConf = bench.dir.filePath("resolv.conf");
    if (!secondRouter || !inside.ok() || !bench.dir.isValid() || !service ||
        !writeResolvConf(resolvConf, kDnsServer)) {
        std::printf("bench_roam: cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    bench.otherGateway = bench.secondGateway();

    test::PrivateBus bus;
    if (!bus.ok()) {
        std::printf("bench_roam: no private bus: %s\n", qPrintable(bus.error()));
        return 1;
    }
    bench.logind = std::make_unique<test::LogindStandIn>(bus.address());
    if (!bench.logind->ok()) {
        std::printf("bench_roam: the stand-in logind did not come up\n");
        return 1;
    }

    platform::RealClock clock;
    test::ScriptedPrompts prompts;
    test::RecordingDesktop desktop;
    platform::HiveRegistry registry(bench.dir.filePath("user.reg"),
                                    bench.dir.filePath("machine.reg"));
    Env& env = bench.session.context.env;
    env.registry = &registry;
    env.clock = &clock;
    env.prompts = &prompts;
    env.desktop = &desktop;
    env.service = &*service;
    env.programDir = bench.dir.path();
    env.webDataDir = bench.dir.filePath("web");
    // The layers of the start-up: the window changes this namespace as it would the host.
    HostNetworkLayers layers;
    if (!layers.install(env, QStringLiteral("resolvconf:") + resolvConf, &error)) {
        std::printf("bench_roam: cannot install the host layers: %s\n", qPrintable(error));
        return 1;
    }
    bench::giveBenchAccountAndLine(bench.session, *service, kLine);

    bench.settings = test::standInDialerSettings(bench.dir.path());
    bench.dialer = platform::makeDialer(bench.settings);
    bench.frm = std::make_unique<MainWindow>(bench.session);
    const Subsystems built = wireSubsystems(*bench.frm, {bench.icmp, bench.dialer.get(), nullptr});
    built.preferences->redialOn = true;
    built.preferences->cutOffLocalNetwork = true;
    auto* sleepWatch = new platform::SleepWatch(bus.address(), built.connection);
    if (!sleepWatch->watching()) {
        std::printf("bench_roam: the sleep watch does not follow the stand-in logind: %s\n",
                    qPrintable(sleepWatch->problem()));
        bench.frm.reset();
        return 1;
    }
    built.connection->watchSleep(sleepWatch);
    bench.frm->hooks.createRasComponents();
    bench.frm->firstShowWork();
    bench.frm->pptpRadio->setChecked(true);

    std::vector<qint64> ready;
    std::vector<Roam> roams, resumes, leases;
    for (int run = 0; run < kRuns && bench.error.isEmpty(); ++run) {
        ready.push_back(bench.standInReadyMs());
        roams.push_back(bench.gatewayChangeToConnected());
        if (bench.error.isEmpty()) resumes.push_back(bench.resumeToConnected());
        if (bench.error.isEmpty()) leases.push_back(bench.leaseAfterResumeToConnected());
    }
    if (!bench.error.isEmpty() || std::count(ready.begin(), ready.end(), -1) > 0) {
        std::printf("bench_roam: %s\n", bench.error.isEmpty()
                                            ? "the stand-in's own dial did not come up"
                                            : qPrintable(bench.error));
        bench.frm->hooks.exitRoutes();
        bench.frm.reset();
        return 1;
    }
    const double readyMs = median(ready);
    const long followed = std::count_if(roams.begin(), roams.end(),
                                        [](const Roam& roam) { return roam.routeFollowed; });
    std::printf("stand-in pppd, dial to READY=1 (through the dialer layer): median %.0f ms\n",
                readyMs);
    printGoal("gateway change to \"Connected\" again", median(pick(roams, &Roam::total)), readyMs);
    const double dropSeen = median(pick(roams, &Roam::dropSeen));
    const double roamRedialed = median(pick(roams, &Roam::redialed));
    std::printf(
        "  the change to the dialer's report of the drop: %.0f ms (the drop is due at most %d ms "
        "after the change; the longest turn of the window's event loop in between: %.0f ms)\n",
        dropSeen, kChangeLeadMs, median(pick(roams, &Roam::heldBeforeDrop)));
    std::printf(
        "  the drop's report to the redial's dial: %.0f ms; that dial to \"Connected\": %.0f ms\n",
        roamRedialed - dropSeen, median(pick(roams, &Roam::total)) - roamRedialed);
    std::printf("  the line's host route led via the new gateway after %ld of %d changes\n",
                followed, kRuns);
    printGoal("resume to \"Connected\" again", median(pick(resumes, &Roam::total)), readyMs);
    const double resumeRedialed = median(pick(resumes, &Roam::redialed));
    std::printf(
        "  PrepareForSleep(false) sent to the redial's dial: %.0f ms; that dial to "
        "\"Connected\": %.0f ms\n",
        resumeRedialed, median(pick(resumes, &Roam::total)) - resumeRedialed);
    printGoal("resume, default route back 2 s later: its return to \"Connected\" again",
              median(pick(leases, &Roam::total)), readyMs);
    const double leaseRedialed = median(pick(leases, &Roam::redialed));
    std::printf(
        "  the lease's return to the redial's dial: %.0f ms; that dial to \"Connected\": %.0f ms "
        "(no dial in the %d ms before it)\n",
        leaseRedialed, median(pick(leases, &Roam::total)) - leaseRedialed, kLeaseAfterResumeMs);
    std::printf(
        "(medians of %d runs; redial and the cut-off on; status poll dialupstatus at its 1000 ms, "
        "drop check autodialstatus at its 20000 ms; %d ms asleep)\n",
        kRuns, kAsleepMs);
    bench.frm->hooks.exitRoutes();
    bench.frm.reset();
    return 0;
}
