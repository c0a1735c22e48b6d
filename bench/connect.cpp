// How long the connection engine takes on top of pppd: the time from the connect click to
// "Connected" and from a drop to the redial's "Connected", each printed as the stand-in pppd's
// own time to READY=1 measured in the same run (a dial through the dialer layer alone) plus the
// excess. The stand-in brings up a real TUN link in a network namespace of this program's own.
// The window's timers run on the real clock; the drop detection's 20 s period is shortened (see
// the output), the 1 s status poll is kept. Needs root; says so and exits 0 otherwise.

#include <QApplication>
#include <QComboBox>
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
#include "core/client_context.h"
#include "core/preferences.h"
#include "core/service_settings.h"
#include "demo_encoders.h"
#include "lines/line_store.h"
#include "platform/clock/real_clock.h"
#include "platform/dialer/dialer.h"
#include "platform/netlink/net_tables.h"
#include "platform/registry/hive_registry.h"
#include "platform/resolver/resolver.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/netns_fixture.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/stand_in_pppd.h"

namespace {

using namespace vemo;

constexpr int kRuns = 5;
constexpr int kShortDropCheckMs = 200;
const QString kLine = QStringLiteral("192.0.2.10");

// Serves events until done() or timeoutMs; the elapsed ms, or -1 on timeout.
qint64 serveUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(200);
    }
    return elapsed.elapsed();
}

double median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : static_cast<double>(values[values.size() / 2]);
}

struct Bench {
    QTemporaryDir dir;
    platform::DialerSettings settings;
    std::unique_ptr<platform::Dialer> dialer;
    ClientSession session;
    std::unique_ptr<MainWindow> frm;
    test::ScriptedIcmp icmp;

    // The stand-in's own time from dial() to READY=1 (the dialer reporting the link up).
    qint64 standInReadyMs() {
        test::StandInScenario scenario(dir.path(), {"outcome=up", "interface=tunb9"});
        platform::EntryProperties entry = platform::defaultEntryProperties();
        entry.serverAddress = kLine;
        dialer->writeEntry("bench", entry);
        dialer->writeDialCredentials("bench", {"u", "p"});
        QElapsedTimer elapsed;
        elapsed.start();
        quint32 handle = 0;
        if (dialer->dial("bench", &handle) != 0) return -1;
        const qint64 ms = serveUntil(
            [&] { return dialer->currentStatus(handle).state >= platform::RasCode::kFirstError; });
        const qint64 result = dialer->currentStatus(handle).state == platform::RasCode::kConnected
                                  ? elapsed.elapsed()
                                  : -1;
        dialer->hangUp(handle, 3000);
        dialer->deleteEntry("bench");
        return ms < 0 ? -1 : result;
    }

    qint64 clickToConnected() {
        test::StandInScenario scenario(dir.path(), {"outcome=up", "interface=tunb0"});
        QElapsedTimer elapsed;
        elapsed.start();
        frm->connectButton->click();
        const qint64 ms = serveUntil([this] { return session.connection.connected; });
        frm->hooks.disconnectLine();
        return ms < 0 ? -1 : elapsed.elapsed();
    }

    qint64 dropToRedialConnected() {
        std::optional<test::StandInScenario> scenario;
        // The link drops after the status poll (1 s) has seen it up.
        scenario.emplace(dir.path(),
                         QStringList{"outcome=up", "interface=tunb1", "drop_after_ms=1500"});
        frm->connectButton->click();
        if (serveUntil([this] { return session.connection.connected; }) < 0) return -1;
        frm->dropCheckTimer->setInterval(kShortDropCheckMs);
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
        frm->hooks.disconnectLine();
        return ms < 0 ? -1 : elapsed.elapsed();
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
    bench.session.account.userName = QStringLiteral("bench");
    bench.session.account.password = QStringLiteral("bench");
    loadLineStore(bench.session.lines,
                  QStringLiteral("[bench]\n") + kLine + "=" +
                      demo::encodeAddress(demo::bytesAsText(kLine), service->addressSchedule) +
                      ",98%,1,1\n");

    bench.settings = test::standInDialerSettings(bench.dir.path());
    bench.dialer = platform::makeDialer(bench.settings);
    bench.frm = std::make_unique<MainWindow>(bench.session);
    const Subsystems built = wireSubsystems(*bench.frm, {bench.icmp, bench.dialer.get(), nullptr});
    built.preferences->redialOn = true;
    bench.frm->hooks.createRasComponents();
    bench.frm->firstShowWork();
    bench.frm->pptpRadio->setChecked(true);

    std::vector<qint64> ready, click, redial;
    for (int run = 0; run < kRuns; ++run) {
        ready.push_back(bench.standInReadyMs());
        click.push_back(bench.clickToConnected());
        redial.push_back(bench.dropToRedialConnected());
    }
    const char* names[] = {"stand-in alone", "connect click", "redial"};
    int index = 0;
    for (const auto* series : {&ready, &click, &redial}) {
        if (std::count(series->begin(), series->end(), -1) > 0) {
            std::printf("bench_connect: a dial did not come up (%s)\n", names[index]);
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
        "(medians of %d runs; status poll dialupstatus at its 1000 ms; drop detection "
        "autodialstatus shortened from 20000 to %d ms by setting its interval)\n",
        kRuns, kShortDropCheckMs);
    bench.frm.reset();
    return 0;
}
