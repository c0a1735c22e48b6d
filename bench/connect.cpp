// How long the connection engine takes on top of pppd: the time from the connect click to
// "Connected" and from a drop to the redial's "Connected", each printed as the stand-in pppd's
// own time to READY=1 measured in the same run (a dial through the dialer layer alone) plus the
// excess. The stand-in brings up a real TUN link in a network namespace of this program's own.
// The window's timers run on the real clock; the drop detection's 20 s period is shortened (see
// the output), the 1 s status poll is kept. Needs root; says so and exits 0 otherwise.
//
// The same run also times the connect click through the privileged helper, as a window that
// may not change the host uses it: the helper runs in this program's namespace on a private
// dbus-daemon with a stand-in polkit authority and dials the same stand-in; a second window is
// wired to it with a HelperClient on that bus. Its line is printed against the same stand-in
// time, beside the stand-in's own time through the helper (dial to its StatusChanged signal),
// which tells the helper's part from the window's.

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "account/tokens.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "bench_timing.h"
#include "core/client_context.h"
#include "core/preferences.h"
#include "core/service_settings.h"
#include "platform/clock/real_clock.h"
#include "platform/dialer/dialer.h"
#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "platform/netlink/net_tables.h"
#include "platform/registry/hive_registry.h"
#include "platform/resolver/resolver.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/helper_client.h"
#include "support/helper_process.h"
#include "support/netns_fixture.h"
#include "support/private_bus.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/stand_in_pppd.h"
#include "vpn/vpn_engine.h"

namespace {

using namespace vemo;
using bench::median;
using bench::serveUntil;

constexpr int kRuns = 5;
constexpr int kShortDropCheckMs = 200;
const QString kLine = QStringLiteral("192.0.2.10");

struct Bench {
    QTemporaryDir dir;
    platform::DialerSettings settings;
    std::unique_ptr<platform::Dialer> dialer;
    ClientSession session;
    std::unique_ptr<MainWindow> frm;
    VpnEngine* connection = nullptr;
    test::ScriptedIcmp icmp;

    // The stand-in's own time from dial() to READY=1 (the dialer reporting the link up).
    qint64 standInReadyMs() {
        return bench::standInReadyMs(dir.path(), *dialer, QStringLiteral("tunb9"), kLine);
    }

    qint64 clickToConnected() {
        test::StandInScenario scenario(dir.path(), {"outcome=up", "interface=tunb0"});
        QElapsedTimer elapsed;
        elapsed.start();
        frm->connectButton->click();
        const qint64 ms = serveUntil([this] { return session.connection.connected; });
        const qint64 connectedMs = elapsed.elapsed();
        frm->hooks.disconnectLine();
        return ms < 0 ? -1 : connectedMs;
    }

    qint64 dropToRedialConnected() {
        std::optional<test::StandInScenario> scenario;
        // The link drops after the status poll (1 s) has seen it up.
        scenario.emplace(dir.path(),
                         QStringList{"outcome=up", "interface=tunb1", "drop_after_ms=1500"});
        frm->connectButton->click();
        if (serveUntil([this] { return session.connection.connected; }) < 0) return -1;
        connection->timers().dropCheck->setInterval(kShortDropCheckMs);
        // The drop is timed from the dialer's report, whoever looks at the link first.
        const quint32 first = static_cast<quint32>(session.connection.handle);
        QElapsedTimer elapsed;
        const QMetaObject::Connection watch = QObject::connect(
            dialer.get(), &platform::Dialer::statusChanged,
            [&](const platform::ConnectionStatus& status) {
                if (status.handle == first &&
                    status.state == platform::RasCode::kRemoteDisconnected) {
                    elapsed.start();
                    scenario.emplace(dir.path(), QStringList{"outcome=up", "interface=tunb2"});
                }
            });
        const bool dropped = serveUntil([&] { return elapsed.isValid(); }) >= 0 &&
                             serveUntil([this] { return !session.connection.connected; }) >= 0;
        QObject::disconnect(watch);
        if (!dropped) return -1;
        const qint64 ms = serveUntil([this] { return session.connection.connected; });
        const qint64 redialedMs = elapsed.elapsed();
        frm->hooks.disconnectLine();
        return ms < 0 ? -1 : redialedMs;
    }
};

// A window of a user who leaves the host changes to the privileged helper: the helper on a
// dbus-daemon of this program's own, with the stand-in as its pppd and its files in a folder of
// its own; the window keeps its hives and resolver file in another.
struct HelperBench {
    test::PrivateBus bus;
    test::PolkitStandIn authority{bus.address()};
    QTemporaryDir dir;
    QTemporaryDir windowDir;
    QDBusConnection witness = bus.connect(QStringLiteral("bench-witness"));
    std::unique_ptr<test::HelperProcess> helper;
    std::unique_ptr<platform::HelperClient> client;
    std::unique_ptr<platform::Dialer> dialer;
    // The window's own layers, which outlive it.
    test::ScriptedIcmp icmp;
    test::ScriptedPrompts prompts;
    test::RecordingDesktop desktop;
    std::unique_ptr<platform::HiveRegistry> registry;
    std::unique_ptr<platform::ResolverBackend> resolver;
    ClientSession session;
    std::unique_ptr<MainWindow> frm;
    VpnEngine* connection = nullptr;

    // Starts the helper inside the namespace; "" when it serves, else what kept it from it.
    QString start(const QString& namespaceName) {
        if (!bus.ok()) return bus.error();
        if (!authority.ok())
            return QStringLiteral("the stand-in polkit authority is not on the bus");
        if (!dir.isValid() || !windowDir.isValid()) return QStringLiteral("no temporary folder");
        if (!test::writeResolvConf(dir.path(), QStringLiteral("192.0.2.53")))
            return QStringLiteral("cannot write %1/resolv.conf").arg(dir.path());
        QDir().mkpath(dir.filePath("pid"));
        // The helper's stand-ins find the scenario through the environment the helper starts
        // with; the file itself is rewritten before each dial.
        test::StandInScenario scenario(dir.path(), {"outcome=wait"});
        helper = std::make_unique<test::HelperProcess>(bus.address(), dir.path(), namespaceName);
        if (!helper->start(witness))
            return QStringLiteral("the helper did not come up: %1").arg(helper->output());
        client = std::make_unique<platform::HelperClient>(bus.address());
        if (!client->reachable()) return QStringLiteral("the helper cannot be reached");
        dialer = std::make_unique<platform::HelperDialer>(*client);
        return {};
    }

    // The window as the direct one is set up (same service, account and lines), wired to the
    // helper.
    void buildWindow(const Env& direct, const ClientSession& like) {
        const QString folder = windowDir.path();
        registry =
            std::make_unique<platform::HiveRegistry>(folder + "/user.reg", folder + "/machine.reg");
        resolver = platform::makeResolvConfBackend(folder + "/resolv.conf");
        Env& env = session.context.env;
        env = direct;
        env.registry = registry.get();
        env.prompts = &prompts;
        env.desktop = &desktop;
        env.resolver = resolver.get();
        env.programDir = folder;
        env.webDataDir = folder + "/web";
        session.account = like.account;
        session.lines = like.lines;
        frm = std::make_unique<MainWindow>(session);
        connection = wireSubsystems(*frm, {icmp, dialer.get(), nullptr, client.get()}).connection;
        frm->hooks.createRasComponents();
        frm->firstShowWork();
        frm->pptpRadio->setChecked(true);
    }

    // The stand-in's time from dial() to READY=1 as the helper reports it (its StatusChanged
    // signal): what the helper adds to the dial before any window logic.
    qint64 standInReadyMs() {
        test::StandInScenario scenario(dir.path(), {"outcome=up", "interface=tunh9"});
        platform::EntryProperties entry = platform::defaultEntryProperties();
        entry.serverAddress = kLine;
        dialer->writeEntry("bench", entry);
        dialer->writeDialCredentials("bench", {"u", "p"});
        quint32 handle = 0;
        quint32 state = 0;
        QElapsedTimer elapsed;
        qint64 readyMs = -1;
        const QMetaObject::Connection watch = QObject::connect(
            dialer.get(), &platform::Dialer::statusChanged,
            [&](const platform::ConnectionStatus& status) {
                if (status.handle != handle || status.state < platform::RasCode::kFirstError)
                    return;
                state = status.state;
                readyMs = elapsed.elapsed();
            });
        elapsed.start();
        const bool dialed = dialer->dial("bench", &handle) == 0;
        const bool ended = dialed && serveUntil([&] { return state != 0; }) >= 0;
        QObject::disconnect(watch);
        if (dialed) dialer->hangUp(handle, 3000);
        dialer->deleteEntry("bench");
        return ended && state == platform::RasCode::kConnected ? readyMs : -1;
    }

    qint64 clickToConnected() {
        test::StandInScenario scenario(dir.path(), {"outcome=up", "interface=tunh0"});
        QElapsedTimer elapsed;
        elapsed.start();
        frm->connectButton->click();
        const qint64 ms = serveUntil([this] { return session.connection.connected; });
        // Read before the disconnect: its calls to the helper (hang-up, routes) are not part
        // of the connect.
        const qint64 connectedMs = elapsed.elapsed();
        frm->hooks.disconnectLine();
        return ms < 0 ? -1 : connectedMs;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString reason = test::netnsUnavailableReason();
    if (!reason.isEmpty()) {
        std::printf("bench_connect: skipped: %s\n", qPrintable(reason));
        return 0;
    }
    test::Netns ns(QStringLiteral("bench"));
    test::NetnsEntered inside(ns);
    Bench bench;
    QString error;
    auto service = loadServiceSettings(test::DemoService::serviceConfigPath(), &error);
    if (!ns.ok() || !inside.ok() || !bench.dir.isValid() || !service) {
        std::printf("bench_connect: cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    platform::RealClock clock;
    test::ScriptedPrompts prompts;
    test::RecordingDesktop desktop;
    platform::HiveRegistry registry(bench.dir.filePath("user.reg"),
                                    bench.dir.filePath("machine.reg"));
    auto tables = platform::makeRtNetlinkTables();
    auto resolver = platform::makeResolvConfBackend(bench.dir.filePath("resolv.conf"));
    bench.session.context.env =
        Env{&registry,    &clock,         &prompts, &desktop,         &*service,
            tables.get(), resolver.get(), nullptr,  bench.dir.path(), bench.dir.filePath("web")};
    bench::giveBenchAccountAndLine(bench.session, *service, kLine);

    bench.settings = test::standInDialerSettings(bench.dir.path());
    bench.dialer = platform::makeDialer(bench.settings);
    bench.frm = std::make_unique<MainWindow>(bench.session);
    const Subsystems built = wireSubsystems(*bench.frm, {bench.icmp, bench.dialer.get(), nullptr});
    bench.connection = built.connection;
    built.preferences->redialOn = true;
    bench.frm->hooks.createRasComponents();
    bench.frm->firstShowWork();
    bench.frm->pptpRadio->setChecked(true);

    // The helper makes its changes in this program's namespace, as it would on the window's host.
    HelperBench viaHelper;
    const QString helperProblem = viaHelper.start(ns.name());
    if (!helperProblem.isEmpty()) {
        std::printf("bench_connect: cannot set up the helper: %s\n", qPrintable(helperProblem));
        bench.frm.reset();
        return 1;
    }
    viaHelper.buildWindow(bench.session.context.env, bench.session);

    std::vector<qint64> ready, click, redial, helperReady, helperClick;
    for (int run = 0; run < kRuns; ++run) {
        ready.push_back(bench.standInReadyMs());
        click.push_back(bench.clickToConnected());
        redial.push_back(bench.dropToRedialConnected());
        helperReady.push_back(viaHelper.standInReadyMs());
        helperClick.push_back(viaHelper.clickToConnected());
    }
    const char* names[] = {"stand-in alone", "connect click", "redial",
                           "stand-in through the helper", "connect click through the helper"};
    int index = 0;
    for (const auto* series : {&ready, &click, &redial, &helperReady, &helperClick}) {
        if (std::count(series->begin(), series->end(), -1) > 0) {
            std::printf("bench_connect: a dial did not come up (%s)\n", names[index]);
            viaHelper.frm.reset();
            bench.frm.reset();
            return 1;
        }
        ++index;
    }
    std::printf("stand-in pppd, dial to READY=1 (through the dialer layer): median %.0f ms\n",
                median(ready));
    std::printf("connect click to \"Connected\": median %.0f ms = the stand-in's time + %.0f ms\n",
                median(click), median(click) - median(ready));
    std::printf(
        "drop to the redial's \"Connected\": median %.0f ms = the stand-in's time + %.0f ms\n",
        median(redial), median(redial) - median(ready));
    std::printf(
        "stand-in pppd through the helper, dial to its StatusChanged for READY=1: median %.0f ms "
        "= the stand-in's time + %.0f ms\n",
        median(helperReady), median(helperReady) - median(ready));
    std::printf(
        "connect click to \"Connected\" through the helper on a private bus: median %.0f ms = "
        "the stand-in's time + %.0f ms\n",
        median(helperClick), median(helperClick) - median(ready));
    std::printf(
        "(medians of %d runs; status poll dialupstatus at its 1000 ms; drop detection "
        "autodialstatus shortened from 20000 to %d ms by setting its interval)\n",
        kRuns, kShortDropCheckMs);
    // The windows go while the helper still answers their hang-ups.
    viaHelper.frm.reset();
    bench.frm.reset();
    return 0;
}
