#include "app/cli_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace vemo {

namespace {

const QCommandLineOption kHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Show this help and exit."));
const QCommandLineOption kVersion(QStringLiteral("version"),
                                  QStringLiteral("Show the version and exit."));
const QCommandLineOption kServiceConfig(QStringLiteral("service-config"),
                                        QStringLiteral("Service settings file (INI)."),
                                        QStringLiteral("FILE"));
const QCommandLineOption kUserHive(QStringLiteral("user-hive"),
                                   QStringLiteral("Per-user registry hive file."),
                                   QStringLiteral("FILE"));
const QCommandLineOption kMachineHive(QStringLiteral("machine-hive"),
                                      QStringLiteral("Machine registry hive file."),
                                      QStringLiteral("FILE"));
const QCommandLineOption kRuntimeDir(
    QStringLiteral("runtime-dir"),
    QStringLiteral("Folder of the lock and socket that keep one client per machine."),
    QStringLiteral("DIR"));
const QCommandLineOption kDemo(QStringLiteral("demo"),
                               QStringLiteral("Dial with the simulated dialer (no host change)."));
const QCommandLineOption kRestoreNetwork(
    QStringLiteral("restore-network"),
    QStringLiteral("Undo the routes and DNS servers an earlier run left changed, then exit."));

QString pick(const QCommandLineParser& parser, const QCommandLineOption& option,
             const QString& fromEnvironment) {
    return parser.isSet(option) ? parser.value(option) : fromEnvironment;
}

}  // namespace

CliOptions parseCliOptions(const QStringList& args,
                           const std::function<QString(const char*)>& env) {
    CliOptions options;
    QCommandLineParser parser;
    parser.addOptions({kHelp, kVersion, kServiceConfig, kUserHive, kMachineHive, kRuntimeDir, kDemo,
                       kRestoreNetwork});
    if (!parser.parse(args)) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.error =
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return options;
    }
    options.help = parser.isSet(kHelp);
    options.version = parser.isSet(kVersion);
    options.demo = parser.isSet(kDemo);
    options.restoreNetwork = parser.isSet(kRestoreNetwork);
    options.serviceConfig = pick(parser, kServiceConfig, env("VEMO_SERVICE_CONFIG"));
    options.userHive = pick(parser, kUserHive, env("VEMO_USER_HIVE"));
    options.machineHive = pick(parser, kMachineHive, env("VEMO_MACHINE_HIVE"));
    options.runtimeDir = pick(parser, kRuntimeDir, env("VEMO_RUNTIME_DIR"));
    return options;
}

QString usageText() {
    return QStringLiteral(
        "Usage: vemoipclient [options]\n"
        "\n"
        "Options:\n"
        "  -h, --help               Show this help and exit.\n"
        "  --version                Show the version and exit.\n"
        "  --service-config FILE    Service settings file (INI); also VEMO_SERVICE_CONFIG.\n"
        "  --user-hive FILE         Per-user registry hive; also VEMO_USER_HIVE.\n"
        "  --machine-hive FILE      Machine registry hive; also VEMO_MACHINE_HIVE.\n"
        "  --runtime-dir DIR        Folder of the one-client lock; also VEMO_RUNTIME_DIR\n"
        "                           (default: XDG_RUNTIME_DIR, /run for root).\n"
        "  --demo                   Dial with the simulated dialer (no host change).\n"
        "  --restore-network        Undo the routes and DNS servers an earlier run left\n"
        "                           changed, then exit (resolver: VEMO_RESOLVER).\n"
        "\n"
        "The command line wins over the environment.\n");
}

QString versionText() {
    return QStringLiteral("Vemo IP Client v8.1");
}

QString defaultServiceConfig(const QString& applicationDir) {
    const QString installed =
        QDir(applicationDir).filePath(QStringLiteral("../share/vemoipclient/service.ini"));
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return QStringLiteral(VEMO_DEFAULT_SERVICE_CONFIG);
}

}  // namespace vemo
