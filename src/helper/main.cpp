// vemoipclient-helper: the privileged side of the client. Runs as root on the system bus (or
// the bus --bus names), owns the dialer, the routes, the DNS servers and the journal of host
// changes, and serves one client window at a time.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

#include "helper/helper_bus.h"
#include "helper/helper_service.h"
#include "helper/polkit_check.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "platform/firewall/firewall.h"
#include "platform/instance/machine_hive_lock.h"
#include "platform/netlink/net_tables.h"
#include "platform/registry/hive_registry.h"
#include "platform/resolver/resolver.h"
#include "platform/signals/termination.h"

namespace {

using namespace vemo;

constexpr int kUsageError = 2;
constexpr int kServiceError = 3;
// A root client that changes the host itself holds the machine hive's journal.
constexpr int kJournalTaken = 4;

void printError(const QString& text) {
    std::fprintf(stderr, "vemoipclient-helper: %s\n", qPrintable(text));
}

QDBusConnection connectBus(const QString& address) {
    if (address.isEmpty() || address == QLatin1String("system"))
        return QDBusConnection::systemBus();
    if (address == QLatin1String("session")) return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("vemoipclient-helper"));
}

struct Options {
    QString bus;
    QString machineHive;
    QString resolver;
    QString dialFolder;
    QString pppd;
    QString pppDevice;
    bool restoreNetwork = false;
};

bool parseOptions(const QCoreApplication& app, Options* options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The privileged helper of vemoipclient."));
    parser.addHelpOption();
    const QCommandLineOption bus(QStringLiteral("bus"),
                                 QStringLiteral("system (default), session or a D-Bus address."),
                                 QStringLiteral("bus"));
    const QCommandLineOption hive(
        QStringLiteral("machine-hive"),
        QStringLiteral("The machine hive holding the journal (also VEMO_MACHINE_HIVE)."),
        QStringLiteral("path"));
    const QCommandLineOption resolver(QStringLiteral("resolver"),
                                      QStringLiteral("The resolver backend (also VEMO_RESOLVER; "
                                                     "default: detect)."),
                                      QStringLiteral("setting"));
    const QCommandLineOption dialFolder(
        QStringLiteral("dial-folder"),
        QStringLiteral("Keep phonebook, runtime and pid files below this folder."),
        QStringLiteral("folder"));
    const QCommandLineOption pppd(QStringLiteral("pppd"), QStringLiteral("The pppd program."),
                                  QStringLiteral("path"));
    const QCommandLineOption pppDevice(
        QStringLiteral("ppp-device"),
        QStringLiteral("The kernel's PPP device a dial needs (default: /dev/ppp)."),
        QStringLiteral("path"));
    const QCommandLineOption restore(
        QStringLiteral("restore-network"),
        QStringLiteral("Undo what an earlier run left changed, then exit."));
    parser.addOptions({bus, hive, resolver, dialFolder, pppd, pppDevice, restore});
    if (!parser.parse(app.arguments())) {
        printError(parser.errorText());
        return false;
    }
    // --help-all is Qt's help option too; a root service must never start in its place.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }
    options->bus = parser.value(bus);
    options->machineHive = parser.value(hive);
    options->resolver = parser.value(resolver);
    options->dialFolder = parser.value(dialFolder);
    options->pppd = parser.value(pppd);
    options->pppDevice = parser.value(pppDevice);
    options->restoreNetwork = parser.isSet(restore);
    return true;
}

platform::DialerSettings dialerSettings(const Options& options) {
    platform::DialerSettings settings;
    if (!options.dialFolder.isEmpty()) {
        settings.phonebookFolder = options.dialFolder + QStringLiteral("/phonebook");
        settings.runtimeFolder = options.dialFolder + QStringLiteral("/run");
        settings.linkPidFolder = options.dialFolder + QStringLiteral("/pid");
        settings.statisticsFolder = options.dialFolder + QStringLiteral("/sys/class/net");
    }
    if (!options.pppd.isEmpty()) settings.pppdProgram = options.pppd;
    if (!options.pppDevice.isEmpty()) settings.pppDevice = options.pppDevice;
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(app, &options)) return kUsageError;
    QString machineHive = options.machineHive;
    if (machineHive.isEmpty()) machineHive = qEnvironmentVariable("VEMO_MACHINE_HIVE");
    if (machineHive.isEmpty()) machineHive = platform::HiveRegistry::defaultMachineHivePath();
    // The journal is the lock holder's: while a root client that changes the host itself runs,
    // its journal is neither undone nor written here. Held for the helper's whole life, so that
    // such a client, started later, finds it taken in turn and leaves the journal alone.
    platform::MachineHiveLock journalLock(machineHive);
    switch (journalLock.take(platform::MachineHiveLock::kHelper)) {
        case platform::MachineHiveLock::Result::Held:
            break;
        case platform::MachineHiveLock::Result::Taken:
            printError(QStringLiteral("the journal in %1 belongs to %2, which is running (%3 "
                                      "is held): nothing undone, and the helper does not start "
                                      "while it runs")
                           .arg(machineHive, journalLock.describeHolder(), journalLock.path()));
            return kJournalTaken;
        case platform::MachineHiveLock::Result::Unavailable:
            // Without the lock nobody can tell whose journal it is.
            printError(journalLock.error() + QStringLiteral(": nothing undone"));
            return kServiceError;
    }
    // The helper keeps nothing per user; the registry still wants a user hive beside it.
    platform::HiveRegistry registry(machineHive + QStringLiteral(".helper-user"), machineHive);
    std::unique_ptr<platform::NetTables> tables = platform::makeRtNetlinkTables();
    QString error;
    std::unique_ptr<platform::ResolverBackend> resolver = platform::makeResolverBackend(
        options.resolver.isEmpty() ? platform::resolverSettingFromEnvironment() : options.resolver,
        &error);
    if (!resolver) {
        printError(error);
        return kUsageError;
    }
    platform::installTcpipInterfaceView(registry, *resolver);
    // Whatever an earlier run left changed, a recorded dial included, is put back first.
    std::unique_ptr<platform::Firewall> firewall = platform::makeNftablesFirewall();
    HostJournal::UndoReport report;
    const bool undone =
        HostJournal(&registry, HostTables(tables.get(), resolver.get(), firewall.get()))
            .undo(&report);
    for (const QString& line : std::as_const(report.notUndone))
        printError(QStringLiteral("not undone, kept for the next try: %1").arg(line));
    for (const QString& line : std::as_const(report.journalKept))
        printError(QStringLiteral("undone, but still in the journal: %1").arg(line));
    // The boot-time undo's unit fails when something is still changed, so it shows.
    if (options.restoreNetwork) return undone ? 0 : kServiceError;

    QDBusConnection bus = connectBus(options.bus);
    if (!bus.isConnected()) {
        printError(QStringLiteral("no bus: %1").arg(bus.lastError().message()));
        return kServiceError;
    }
    helper::HelperService service(
        {&registry, tables.get(), resolver.get(), firewall.get(), dialerSettings(options)});
    helper::PolkitCheck polkit(bus);
    helper::HelperBus helperBus(service, polkit, bus);
    if (!helperBus.publish(&error)) {
        printError(error);
        return kServiceError;
    }
    if (platform::TerminationWatcher* watcher = platform::watchTermination(&app))
        QObject::connect(watcher, &platform::TerminationWatcher::terminationRequested, &app,
                         &QCoreApplication::quit);
    return app.exec();
}
