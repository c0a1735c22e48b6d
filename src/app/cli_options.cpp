#include "app/cli_options.h"

#include <QCommandLineParser>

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
const QCommandLineOption kDemoFail(
    QStringLiteral("demo-fail"),
    QStringLiteral("With --demo: dials of the line with this server address fail with CODE."),
    QStringLiteral("ADDRESS=CODE"));
const QCommandLineOption kHelperBus(
    QStringLiteral("helper-bus"),
    QStringLiteral("Have the privileged helper on this bus make every host change."),
    QStringLiteral("BUS"));
const QCommandLineOption kRestoreNetwork(
    QStringLiteral("restore-network"),
    QStringLiteral("Undo the routes and DNS servers an earlier run left changed, then exit."));

QString pick(const QCommandLineParser& parser, const QCommandLineOption& option,
             const QString& fromEnvironment) {
    return parser.isSet(option) ? parser.value(option) : fromEnvironment;
}

// "ADDRESS=CODE" with a dial error code; false for anything else.
bool addDemoFailure(const QString& text, QHash<QString, quint32>* failures) {
    const qsizetype sign = text.lastIndexOf(QLatin1Char('='));
    bool ok = false;
    const uint code = sign > 0 ? text.mid(sign + 1).toUInt(&ok) : 0;
    if (!ok || code < 602 || code > 1000) return false;
    failures->insert(text.left(sign), code);
    return true;
}

}  // namespace

CliOptions parseCliOptions(const QStringList& args,
                           const std::function<QString(const char*)>& env) {
    CliOptions options;
    QCommandLineParser parser;
    parser.addOptions({kHelp, kVersion, kServiceConfig, kUserHive, kMachineHive, kRuntimeDir, kDemo,
                       kDemoFail, kHelperBus, kRestoreNetwork});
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
    for (const QString& failure : parser.values(kDemoFail)) {
        if (!addDemoFailure(failure, &options.demoFailures)) {
            options.error = QStringLiteral(
                                "--demo-fail wants ADDRESS=CODE with a code from 602 "
                                "to 1000, not '%1'")
                                .arg(failure);
            return options;
        }
    }
    options.serviceConfig = pick(parser, kServiceConfig, env("VEMO_SERVICE_CONFIG"));
    options.userHive = pick(parser, kUserHive, env("VEMO_USER_HIVE"));
    options.machineHive = pick(parser, kMachineHive, env("VEMO_MACHINE_HIVE"));
    options.runtimeDir = pick(parser, kRuntimeDir, env("VEMO_RUNTIME_DIR"));
    options.helperBus = pick(parser, kHelperBus, env("VEMO_HELPER_BUS"));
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
        "  --demo-fail ADDRESS=CODE With --demo: dials of the line with this server\n"
        "                           address fail with the dial error CODE (602 to 1000).\n"
        "  --helper-bus BUS         Have the privileged helper on BUS (system, session or a\n"
        "                           D-Bus address) make every host change; also\n"
        "                           VEMO_HELPER_BUS (default: the system bus when the\n"
        "                           client cannot change the routes itself).\n"
        "  --restore-network        Undo the routes and DNS servers an earlier run left\n"
        "                           changed, then exit (resolver: VEMO_RESOLVER).\n"
        "\n"
        "The command line wins over the environment.\n");
}

QString versionText() {
    return QStringLiteral("Vemo IP Client v8.1");
}

}  // namespace vemo
