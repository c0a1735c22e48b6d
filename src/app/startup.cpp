#include "app/startup.h"

#include <unistd.h>
#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "account/login_dialog.h"
#include "app/cli_options.h"
#include "app/client_session.h"
#include "app/environment.h"
#include "app/first_login_dialog.h"
#include "app/group_frame_style.h"
#include "app/main_window.h"
#include "app/network_rights_notice.h"
#include "app/restore_network.h"
#include "app/wiring.h"
#include "core/client_context.h"
#include "core/host_owner.h"
#include "core/localization.h"
#include "core/program_arguments.h"
#include "net/host_journal.h"
#include "platform/fonts/font_config_warm_up.h"
#include "platform/helperbus/helper_client.h"
#include "platform/instance/single_instance.h"
#include "platform/memory/heap_reuse.h"
#include "platform/privileges/network_rights.h"
#include "platform/prompts/qt_prompts.h"
#include "platform/registry/hive_registry.h"
#include "platform/signals/termination.h"

namespace vemo {

namespace {

constexpr int kUsageError = 2;
constexpr int kAlreadyRunning = 3;

void printTo(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QString orDefault(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

int runMainWindow(QApplication& app, RuntimeEnvironment& runtime, const CliOptions& options,
                  platform::SingleInstance& instance) {
    platform::TerminationWatcher* watcher = platform::watchTermination(&app);
    ClientSession session;
    session.context.env = runtime.env();
    session.context.ui.title = titleForLanguage(Language::Unchosen);
    LoginDialog login(session.context, nullptr);
    // A request to terminate ends the client like its close handler, without the question; one
    // that comes while only the login dialog exists is carried out once the window does.
    MainWindow* window = nullptr;
    bool terminationRequested = false;
    if (watcher)
        QObject::connect(watcher, &platform::TerminationWatcher::terminationRequested, &login,
                         [&window, &terminationRequested] {
                             if (window)
                                 window->runExitPath();
                             else
                                 terminationRequested = true;
                         });
    showLoginDialogFirst(login);
    MainWindow frm(session);
    window = &frm;
    wireSubsystems(frm, {runtime.icmp(), &runtime.dialer(), &runtime.hotkey(), runtime.helper()});
    loginWithShownDialog(frm, login);
    runtime.prompts().setTray(frm.trayIcon);
    if (terminationRequested) frm.runExitPath();
    QObject::connect(&instance, &platform::SingleInstance::showRequested, &frm,
                     [&frm] { frm.showFromTray(); });
    // Answered only from here on: the start-up undo is done and there is a window to bring
    // forward. A later start that comes earlier finds the lock taken and says so.
    instance.listen();
    frm.initialize();
    frm.createFurtherWindows();
    frm.show();
    if (platform::HelperClient* helper = runtime.helper())
        tellHelperUnavailable(session.context, helper->reachable(), &frm);
    else
        tellMissingNetworkRights(session.context, platform::canChangeRoutes(), options.demo, &frm);
    return app.exec();
}

// A later start leaves the running client alone: its journal, routes and DNS are that client's.
int reportRunningClient(const platform::SingleInstance& instance) {
    if (!instance.lockError().isEmpty()) {
        printTo(stderr, QStringLiteral("vemoipclient: %1\n").arg(instance.lockError()));
        return kUsageError;
    }
    if (instance.askRunningClientToShow()) {
        printTo(stdout,
                QStringLiteral("vemoipclient: already running; its window was brought forward\n"));
        return 0;
    }
    const auto& holder = instance.machineLockHolder();
    if (holder && holder->name == platform::MachineHiveLock::kHelper) {
        // The helper owns this machine hive's journal for its whole life: a window that changed
        // the host itself would share the journal with it.
        printTo(stderr, QStringLiteral("vemoipclient: the helper, %1, makes this machine's network "
                                       "changes (%2 is held); start the client with --helper-bus "
                                       "system to go through it, or stop the helper first\n")
                            .arg(instance.describeMachineLockHolder(), instance.takenLock()));
        return kAlreadyRunning;
    }
    printTo(stderr, QStringLiteral("vemoipclient: already running (%1 is held by %2)\n")
                        .arg(instance.takenLock(), instance.describeMachineLockHolder()));
    return kAlreadyRunning;
}

int restoreWhenAlone(const CliOptions& options, platform::SingleInstance& instance) {
    if (!instance.claim() && !instance.lockError().isEmpty()) {
        printTo(stderr, QStringLiteral("vemoipclient: %1\n").arg(instance.lockError()));
        return kUsageError;
    }
    if (!instance.held()) {
        printTo(stderr, QStringLiteral("vemoipclient: a client is running (%1 is held by %2); it "
                                       "puts back its own network changes when it exits\n")
                            .arg(instance.takenLock(), instance.describeMachineLockHolder()));
        return kAlreadyRunning;
    }
    if (!instance.holdsJournal()) {
        // Without the lock no one can tell whether a live client owns the journal.
        printTo(
            stderr,
            QStringLiteral("vemoipclient: nothing undone: %1\n").arg(instance.machineLockError()));
        return kUsageError;
    }
    QString message;
    const int code = restoreNetwork(options.userHive, options.machineHive, &message);
    printTo(code == 0 ? stdout : stderr, QStringLiteral("vemoipclient: %1\n").arg(message));
    return code;
}

}  // namespace

int clientMain(int argc, char** argv) {
    platform::keepFreedHeapForReuse();
    const CliOptions options = parseCliOptions(
        programArguments(argc, argv), [](const char* name) { return qEnvironmentVariable(name); });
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
    const QString runtimeDir =
        orDefault(options.runtimeDir, platform::SingleInstance::defaultRuntimeDir());
    if (options.restoreNetwork) {
        // No display here: the undo runs at boot, before anyone logs in.
        QCoreApplication core(argc, argv);
        platform::SingleInstance instance(
            runtimeDir,
            orDefault(options.machineHive, platform::HiveRegistry::defaultMachineHivePath()));
        return restoreWhenAlone(options, instance);
    }

    const platform::FontConfigWarmUp fontConfigWarmUp;
    QApplication app(argc, argv);
    QApplication::setStyle(new GroupFrameStyle);
    // Hiding the window to the tray is not an exit; the only way out is the exit path.
    QApplication::setQuitOnLastWindowClosed(false);
    // Wayland docks find the window's desktop entry (icon, name) by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vemoipclient.client"));
    const HostOwner owner = hostOwnerFor(options.demo, locationsOf(options),
                                         platform::canChangeRoutes(), geteuid() == 0);
    platform::SingleInstance instance(runtimeDir, owner.machineHive);
    if (!instance.claim()) return reportRunningClient(instance);

    RuntimeEnvironment runtime;
    QString error;
    if (!runtime.build(options, owner, QCoreApplication::applicationDirPath(), &error)) {
        printTo(stderr, QStringLiteral("vemoipclient: %1\n").arg(error));
        return kUsageError;
    }
    // Whatever a run that did not exit cleanly left changed is put back before anything else;
    // only the holder of the machine hive's lock may do so (the lock is what tells that no live
    // client or helper owns the journal), and a demo run's tables are in memory, so the host's
    // journal waits for the next real run. With the helper, the journal is its own.
    if (!options.demo && !runtime.helper() && instance.holdsJournal())
        HostJournal(
            runtime.env().registry,
            HostTables(runtime.env().netTables, runtime.env().resolver, runtime.env().firewall))
            .undo();
    return runMainWindow(app, runtime, options, instance);
}

}  // namespace vemo
