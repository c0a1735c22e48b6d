#include "app/startup.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "app/cli_options.h"
#include "app/environment.h"
#include "app/main_window.h"
#include "app/restore_network.h"
#include "app/wiring.h"
#include "core/client_state.h"
#include "core/localization.h"
#include "net/host_journal.h"
#include "platform/prompts/qt_prompts.h"
#include "platform/signals/termination.h"

namespace vemo {

namespace {

constexpr int kUsageError = 2;

void printTo(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QStringList argumentList(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

int runMainWindow(QApplication& app, RuntimeEnvironment& runtime) {
    platform::TerminationWatcher* watcher = platform::watchTermination(&app);
    MainWindow frm;
    wireSubsystems(frm, {runtime.icmp(), &runtime.dialer(), &runtime.hotkey()});
    runtime.prompts().setTray(frm.trayIcon);
    // A request to terminate ends the client like its close handler, without the question.
    if (watcher)
        QObject::connect(watcher, &platform::TerminationWatcher::terminationRequested, &frm,
                         [&frm] { frm.runExitPath(); });
    frm.initialize();
    frm.createFurtherWindows();
    frm.show();
    return app.exec();
}

}  // namespace

int clientMain(int argc, char** argv) {
    const CliOptions options = parseCliOptions(
        argumentList(argc, argv), [](const char* name) { return qEnvironmentVariable(name); });
    if (!options.error.isEmpty()) {
        printTo(
            stderr,
            QStringLiteral("vemoipclient: %1\nTry 'vemoipclient --help'.\n").arg(options.error));
        return kUsageError;
    }
    if (options.help) {
        printTo(stdout, usageText());
        return 0;
    }
    if (options.version) {
        printTo(stdout, versionText() + QLatin1Char('\n'));
        return 0;
    }
    if (options.restoreNetwork) {
        QCoreApplication core(argc, argv);
        QString message;
        const int code = restoreNetwork(options.userHive, options.machineHive, &message);
        printTo(code == 0 ? stdout : stderr, QStringLiteral("vemoipclient: %1\n").arg(message));
        return code;
    }

    QApplication app(argc, argv);
    setapptitle(QStringLiteral("塔沃加速器 v8.1"));
    // Hiding the window to the tray is not an exit; the only way out is the exit path.
    QApplication::setQuitOnLastWindowClosed(false);

    RuntimeEnvironment runtime;
    QString error;
    if (!runtime.build(options, QCoreApplication::applicationDirPath(), &error)) {
        printTo(stderr, QStringLiteral("vemoipclient: %1\n").arg(error));
        return kUsageError;
    }
    cs().env = runtime.env();
    // Whatever a run that did not exit cleanly left changed is put back before anything else;
    // a demo run's tables are in memory, so the host's journal waits for the next real run.
    if (!options.demo) undoHostJournal();
    return runMainWindow(app, runtime);
}

}  // namespace vemo
