// What the client costs while a tunnel is up and nobody touches it: its wake-ups (context
// switches of all its threads) and CPU time per minute, beside those of a plain Qt window that
// changes one label's text every 4 s (what the traffic display does), measured over the same
// stretch of the same run. The client is wired as the demo run builds it: the simulated dialer
// with routes and resolver in memory and the demo service on loopback as its account server,
// on the real clock. Goal: the client at most 1.5 times the plain window.

#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "account/tokens.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "core/client_context.h"
#include "core/host_network_layers.h"
#include "core/service_settings.h"
#include "platform/clock/clock.h"
#include "platform/clock/real_clock.h"
#include "platform/dialer/dialer.h"
#include "platform/registry/hive_registry.h"
#include "platform/tray/tray.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

namespace {

using namespace vemo;

constexpr int kSettleMs = 3000;
constexpr int kMeasureMs = 30000;
const char kPlainWindowArgument[] = "--plain-window";

struct ProcessCost;
ProcessCost ownCost();
void answerCostMarks();

// The yardstick: one label whose text changes every 4 s. It tells its own cost (as the client
// measures itself, from getrusage) for each line on its standard input, so that both figures
// have the same source and resolution.
int runPlainWindow(QApplication& app) {
    QSocketNotifier marks(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&marks, &QSocketNotifier::activated, [] { answerCostMarks(); });
    QLabel label(QStringLiteral("0"));
    label.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { label.setText(QString::number(++ticks)); });
    timer.start(4000);
    return app.exec();
}

struct ProcessCost {
    qint64 switches = 0;  // voluntary and involuntary, over every thread
    double cpuMs = 0;     // user and system
    int threads = 0;
};

qint64 fieldOf(const QByteArray& status, const QByteArray& name) {
    const qsizetype at = status.indexOf("\n" + name + ":");
    if (at < 0) return 0;
    const qsizetype end = status.indexOf('\n', at + 1);
    return status.mid(at + name.size() + 2, end - at - name.size() - 2).trimmed().toLongLong();
}

// This process's own, counting the threads that ended meanwhile too.
ProcessCost ownCost() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    ProcessCost cost;
    cost.switches = usage.ru_nvcsw + usage.ru_nivcsw;
    const auto ms = [](const timeval& time) {
        return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
    };
    cost.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    cost.threads = int(QDir(QStringLiteral("/proc/self/task"))
                           .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                           .size());
    return cost;
}

// A line read from standard input is answered with this process's wake-ups and CPU time.
void answerCostMarks() {
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) {
        QCoreApplication::quit();
        return;
    }
    const ProcessCost cost = ownCost();
    std::printf("%lld %.3f %d\n", static_cast<long long>(cost.switches), cost.cpuMs, cost.threads);
    std::fflush(stdout);
}

// The plain window's own figures at this moment (none when it does not answer).
std::optional<ProcessCost> askCost(QProcess& plain) {
    plain.write("mark\n");
    if (!plain.waitForBytesWritten(5000)) return std::nullopt;
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    while (!line.endsWith('\n') && waited.elapsed() < 5000) {
        if (!plain.canReadLine()) plain.waitForReadyRead(500);
        line += plain.readLine();
    }
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 3) return std::nullopt;
    ProcessCost cost;
    cost.switches = fields[0].toLongLong();
    cost.cpuMs = fields[1].toDouble();
    cost.threads = fields[2].toInt();
    return cost;
}

// Each thread's context switches so far, by thread id, with the thread's name (the program's
// own name unless the thread named itself, as Qt's D-Bus thread does).
struct ThreadCost {
    QString name;
    qint64 switches = 0;
};

std::map<QString, ThreadCost> threadCosts() {
    std::map<QString, ThreadCost> costs;
    const QString task = QStringLiteral("/proc/self/task");
    for (const QString& thread : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(task + '/' + thread + "/status");
        QFile comm(task + '/' + thread + "/comm");
        if (!status.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = "\n" + status.readAll();
        ThreadCost& cost = costs[thread];
        cost.switches =
            fieldOf(text, "voluntary_ctxt_switches") + fieldOf(text, "nonvoluntary_ctxt_switches");
        if (comm.open(QIODevice::ReadOnly)) cost.name = QString::fromUtf8(comm.readAll().trimmed());
    }
    return costs;
}

// Where the wake-ups came from: each thread that woke, and each window timer that fired.
void printSources(const std::map<QString, ThreadCost>& before,
                  const std::map<QString, ThreadCost>& after, const std::map<QString, int>& fired,
                  const std::map<QString, int>& served) {
    const double perMinute = 60000.0 / kMeasureMs;
    const qint64 mainThread = ::getpid();
    for (const auto& [id, cost] : after) {
        const auto was = before.find(id);
        const qint64 switches = cost.switches - (was == before.end() ? 0 : was->second.switches);
        if (switches == 0) continue;
        std::printf("  thread %s (%s%s): %.0f wake-ups per minute\n", qPrintable(id),
                    qPrintable(cost.name), id.toLongLong() == mainThread ? ", main" : "",
                    double(switches) * perMinute);
    }
    for (const auto& [name, count] : fired)
        std::printf("  timer %s: fired %.0f times per minute\n", qPrintable(name),
                    double(count) * perMinute);
    for (const auto& [name, count] : served)
        std::printf("  %s: %.0f per minute\n", qPrintable(name), double(count) * perMinute);
}

// Every timer event and socket activation the main thread serves, by receiver and its owner:
// the wake-ups that the window's own timers do not account for.
class EventCensus : public QObject {
  public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer || event->type() == QEvent::SockAct)
            ++counts[describe(receiver, event->type())];
        return false;
    }
    std::map<QString, int> counts;

  private:
    static QString describe(const QObject* receiver, QEvent::Type type) {
        const auto name = [](const QObject* object) {
            return QString::fromLatin1(object->metaObject()->className()) +
                   (object->objectName().isEmpty() ? QString()
                                                   : QLatin1Char(' ') + object->objectName());
        };
        QString text = (type == QEvent::Timer ? QStringLiteral("timer event to ")
                                              : QStringLiteral("socket activity on ")) +
                       name(receiver);
        if (receiver->parent()) text += QStringLiteral(" of ") + name(receiver->parent());
        return text;
    }
};

// Serves events until done() or timeoutMs; false on timeout.
bool serveUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void printCost(const char* who, const ProcessCost& before, const ProcessCost& after) {
    const double perMinute = 60000.0 / kMeasureMs;
    std::printf("%s: %.0f wake-ups and %.1f ms CPU per minute, %d threads\n", who,
                double(after.switches - before.switches) * perMinute,
                (after.cpuMs - before.cpuMs) * perMinute, after.threads);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().contains(QLatin1String(kPlainWindowArgument))) return runPlainWindow(app);

    QTemporaryDir dir;
    QString error;
    auto service = loadServiceSettings(test::DemoService::serviceConfigPath(), &error);
    test::DemoService demo;
    if (!dir.isValid() || !service || !demo.start({}, &error)) {
        std::printf("bench_idle: cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    service->discovery = service->fallback = service->banner = demo.hostPort();
    platform::HiveRegistry registry(dir.filePath("user.reg"), dir.filePath("machine.reg"));
    platform::RealClock clock;
    test::ScriptedPrompts prompts;
    test::RecordingDesktop desktop;
    test::ScriptedIcmp icmp;
    HostNetworkLayers layers;
    ClientSession session;
    Env& env = session.context.env;
    env.registry = &registry;
    env.clock = &clock;
    env.prompts = &prompts;
    env.desktop = &desktop;
    env.service = &*service;
    env.programDir = dir.path();
    env.webDataDir = dir.filePath("webdata");
    if (!layers.installSimulated(env, QString(), &error)) {
        std::printf("bench_idle: cannot set up the simulated layers: %s\n", qPrintable(error));
        return 1;
    }
    platform::DialerSettings settings;
    settings.simulated = true;
    settings.simulatedTables = layers.simulatedTables();
    std::unique_ptr<platform::Dialer> dialer = platform::makeDialer(settings, &clock);
    auto frm = std::make_unique<MainWindow>(session);
    wireSubsystems(*frm, {icmp, dialer.get(), nullptr});
    frm->hooks.createRasComponents();
    frm->pptpRadio->setChecked(true);

    AccountSession& account = session.account;
    account.loginOk = true;
    account.hosts.main = account.hosts.backup = account.addressQueryHost = demo.hostPort();
    account.userName = QStringLiteral("demo");
    account.password = QStringLiteral("demo123");
    makeTokens(account.tokens, account.userName, account.password, *service);
    makeSessionTokens(account.tokens, *service);
    frm->loadLineList(account.userName);
    // As the start-up does once signed in: the icon follows a tray that comes or goes.
    frm->trayIcon->setEnabled(true);
    frm->firstShowWork();
    frm->show();
    frm->connectButton->click();
    if (!serveUntil([&] { return session.connection.connected; })) {
        std::printf("bench_idle: the simulated dial did not come up\n");
        return 1;
    }

    QProcess plain;
    plain.start(QCoreApplication::applicationFilePath(), {QLatin1String(kPlainWindowArgument)});
    if (!plain.waitForStarted(10000)) {
        std::printf("bench_idle: the plain window did not start\n");
        return 1;
    }
    QEventLoop loop;
    QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
    loop.exec();
    std::map<QString, int> fired;
    for (platform::Timer* timer : frm->findChildren<platform::Timer*>())
        QObject::connect(timer, &platform::Timer::timeout, &loop,
                         [&fired, timer] { ++fired[timer->objectName()]; });
    EventCensus census;
    app.installEventFilter(&census);
    const std::map<QString, ThreadCost> threadsBefore = threadCosts();
    const ProcessCost clientBefore = ownCost();
    const std::optional<ProcessCost> plainBefore = askCost(plain);
    QTimer::singleShot(kMeasureMs, &loop, &QEventLoop::quit);
    loop.exec();
    const ProcessCost clientAfter = ownCost();
    const std::optional<ProcessCost> plainAfter = askCost(plain);
    const std::map<QString, ThreadCost> threadsAfter = threadCosts();
    app.removeEventFilter(&census);

    printCost("the client, connected and idle", clientBefore, clientAfter);
    printSources(threadsBefore, threadsAfter, fired, census.counts);
    if (!plainBefore || !plainAfter) {
        std::printf("bench_idle: the plain window did not tell its cost\n");
        return 1;
    }
    printCost("a plain Qt window changing a label every 4 s", *plainBefore, *plainAfter);
    const double plainSwitches =
        double(std::max<qint64>(1, plainAfter->switches - plainBefore->switches));
    std::printf(
        "(over %d s of the same run; the client's wake-ups are %.1f times the plain "
        "window's; goal: at most 1.5)\n",
        kMeasureMs / 1000, double(clientAfter.switches - clientBefore.switches) / plainSwitches);
    std::printf("(the client's CPU time is %.1f times the plain window's; goal: at most 1.5)\n",
                (clientAfter.cpuMs - clientBefore.cpuMs) /
                    std::max(0.001, plainAfter->cpuMs - plainBefore->cpuMs));
    plain.kill();
    plain.waitForFinished(5000);
    frm.reset();
    return 0;
}
