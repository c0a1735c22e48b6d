// Start-up cost of the client: time from process start to its first window on screen (the login
// dialog) and resident memory at that moment, beside a minimal Qt program showing one empty
// window and beside the same login dialog written with plain Qt (bench_plain_login_window).
// Run with QT_QPA_PLATFORM=offscreen.
//
//   bench_startup [runs]        measures the three programs and prints the medians and ratios
//   bench_startup --child       one client start (used by the parent)
//   bench_startup --phases      one client start, printing when each start-up phase ended

#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "account/login_dialog.h"
#include "app/cli_options.h"
#include "app/client_session.h"
#include "app/environment.h"
#include "app/first_login_dialog.h"
#include "app/group_frame_style.h"
#include "core/client_context.h"
#include "core/host_owner.h"
#include "core/localization.h"
#include "platform/fonts/font_config_warm_up.h"
#include "platform/privileges/network_rights.h"

#include "resident_memory.h"

namespace {

// Milliseconds since main() began, to stderr, when asked for (--phases).
class Phases {
  public:
    explicit Phases(bool enabled) : enabled_(enabled) { clock_.start(); }
    void mark(const char* phase) const {
        if (enabled_)
            std::fprintf(stderr, "%8.2f ms  %s (VmRSS %ld kB)\n",
                         static_cast<double>(clock_.nsecsElapsed()) / 1e6, phase, residentKb());
    }

  private:
    bool enabled_;
    QElapsedTimer clock_;
};

void reportShown(QWidget& window, const Phases& phases) {
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    phases.mark("login dialog on screen");
    std::printf("ready rss_kb=%ld\n", residentKb());
    std::fflush(stdout);
    std::_Exit(0);
}

// The client's own start path up to its first window, the login dialog, being on screen; the
// main window is built after that paint, so it is not part of the figure.
int clientChild(int argc, char** argv, bool printPhases) {
    using namespace vemo;
    const Phases phases(printPhases);
    const platform::FontConfigWarmUp fontConfigWarmUp;
    QApplication app(argc, argv);
    QApplication::setStyle(new GroupFrameStyle);
    phases.mark("application");
    QTemporaryDir state;
    CliOptions options;
    options.userHive = state.filePath(QStringLiteral("user.reg"));
    options.machineHive = state.filePath(QStringLiteral("machine.reg"));
    RuntimeEnvironment runtime;
    QString error;
    const HostOwner owner = hostOwnerFor(options.demo, locationsOf(options),
                                         platform::canChangeRoutes(), geteuid() == 0);
    if (!runtime.build(options, owner, QCoreApplication::applicationDirPath(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    phases.mark("runtime environment");
    ClientSession session;
    session.context.env = runtime.env();
    session.context.ui.title = titleForLanguage(Language::Unchosen);
    LoginDialog login(session.context, nullptr);
    phases.mark("login dialog built");
    showLoginDialogFirst(login);
    reportShown(login, phases);
    return 1;
}

struct Sample {
    double ms = 0;
    long rssKb = 0;
};

bool measure(const QString& program, const QStringList& args, Sample* sample) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(60000))
        out += process.readAllStandardOutput();
    sample->ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    process.waitForFinished(60000);
    const int at = out.indexOf("rss_kb=");
    if (at < 0) {
        std::fprintf(stderr, "%s gave no figures: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    sample->rssKb = out.mid(at + 7).trimmed().toLong();
    return true;
}

Sample median(std::vector<Sample> samples) {
    auto middle = samples.begin() + static_cast<long>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end(),
                     [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    Sample result{middle->ms, 0};
    std::vector<long> rss;
    for (const Sample& s : samples) rss.push_back(s.rssKb);
    std::nth_element(rss.begin(), rss.begin() + static_cast<long>(rss.size() / 2), rss.end());
    result.rssKb = rss[rss.size() / 2];
    return result;
}

int parent(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString self = QCoreApplication::applicationFilePath();
    const QDir dir = QFileInfo(self).dir();
    const QString minimal = dir.filePath(QStringLiteral("bench_minimal_window"));
    const QString plain = dir.filePath(QStringLiteral("bench_plain_login_window"));
    std::vector<Sample> client;
    std::vector<Sample> baseline;
    std::vector<Sample> plainLogin;
    // Interleaved, so that a machine slowing down or speeding up weighs on all three alike.
    for (int i = 0; i < runs; ++i) {
        Sample a;
        Sample b;
        Sample c;
        if (!measure(self, {QStringLiteral("--child")}, &a) || !measure(minimal, {}, &b) ||
            !measure(plain, {}, &c))
            return 1;
        client.push_back(a);
        baseline.push_back(b);
        plainLogin.push_back(c);
    }
    const Sample c = median(client);
    const Sample m = median(baseline);
    const Sample p = median(plainLogin);
    std::printf("runs: %d (medians)\n", runs);
    std::printf("client  first window: %8.1f ms   VmRSS %7ld kB\n", c.ms, c.rssKb);
    std::printf("minimal first window: %8.1f ms   VmRSS %7ld kB\n", m.ms, m.rssKb);
    std::printf("plain Qt login dialog: %7.1f ms   VmRSS %7ld kB\n", p.ms, p.rssKb);
    std::printf("ratio plain/minimal:  time %.2f   memory %.2f\n", p.ms / m.ms,
                static_cast<double>(p.rssKb) / static_cast<double>(m.rssKb));
    std::printf("ratio client/plain:   time %.2f   memory %.2f\n", c.ms / p.ms,
                static_cast<double>(c.rssKb) / static_cast<double>(p.rssKb));
    std::printf("ratio client/minimal: time %.2f   memory %.2f\n", c.ms / m.ms,
                static_cast<double>(c.rssKb) / static_cast<double>(m.rssKb));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--child") return clientChild(argc, argv, false);
    if (argc > 1 && QByteArray(argv[1]) == "--phases") return clientChild(argc, argv, true);
    return parent(argc, argv);
}
