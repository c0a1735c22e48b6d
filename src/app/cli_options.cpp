/*
 * Turns the client's arguments and environment into one CliOptions, and holds the fixed help and
 * version texts. parseCliOptions registers its own options together with the shared location
 * options, parses once, then copies flags, demo failures and paths out of the parser. Arguments it
 * cannot use make it return early with the rest only partly filled, so a caller looks at error
 * first. Nothing is printed and the process is not ended here: help and version are only flags.
 */
#include "app/cli_options.h"

#include <QCommandLineParser>

#include "core/location_options.h"

namespace vemo {

namespace {

const QCommandLineOption kHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Show this help and exit."));
const QCommandLineOption kVersion(QStringLiteral("version"),
                                  QStringLiteral("Show the version and exit."));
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
const QCommandLineOption kRestoreNetwork(
    QStringLiteral("restore-network"),
    QStringLiteral("Undo the routes and DNS servers an earlier run left changed, then exit."));

// "ADDRESS=CODE" with a dial error code; false for anything else.
bool addDemoFailure(const QString& text, QHash<QString, quint32>* failures) {
    // The last '=' splits, so an address may hold one itself: "a=b=691" gives address "a=b" and
    // code 691.
    const qsizetype sign = text.lastIndexOf(QLatin1Char('='));
    bool ok = false;
    // A missing sign (-1) and an empty address (0) both skip the conversion and leave ok false;
    // toUInt does the same for an empty or non-numeric code.
    const uint code = sign > 0 ? text.mid(sign + 1).toUInt(&ok) : 0;
    if (!ok || code < 602 || code > 1000) return false;
    // An address given twice keeps the later code.
    failures->insert(text.left(sign), code);
    return true;
}

}  // namespace

CliOptions parseCliOptions(const QStringList& args,
                           const std::function<QString(const char*)>& env) {
    CliOptions options;
    QCommandLineParser parser;
    parser.addOptions({kHelp, kVersion, kRuntimeDir, kDemo, kDemoFail, kRestoreNetwork});
    // readLocations below queries these on the same parser; unregistered, they would be refused as
    // unknown options.
    parser.addOptions(locationOptions());
    // parse() reports a bad argument through its result, where process() would print a message and
    // end the program.
    if (!parser.parse(args)) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.error =
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return options;
    }
    // Reached only with well-formed arguments: "--help extra" has already returned with an error
    // and help still false.
    options.help = parser.isSet(kHelp);
    options.version = parser.isSet(kVersion);
    options.demo = parser.isSet(kDemo);
    options.restoreNetwork = parser.isSet(kRestoreNetwork);
    // The option may be repeated, one value per occurrence. The first bad one ends the parse, with
    // earlier entries still in demoFailures and the paths not yet read.
    for (const QString& failure : parser.values(kDemoFail)) {
        if (!addDemoFailure(failure, &options.demoFailures)) {
            options.error = QStringLiteral(
                                "--demo-fail wants ADDRESS=CODE with a code from 602 "
                                "to 1000, not '%1'")
                                .arg(failure);
            return options;
        }
    }
    const Locations locations = readLocations(parser, env);
    options.serviceConfig = locations.serviceConfig;
    options.userHive = locations.userHive;
    options.machineHive = locations.machineHive;
    options.helperBus = locations.helperBus;
    // isSet decides, not the value: "--runtime-dir=" gives an empty folder and still keeps the
    // environment out.
    options.runtimeDir =
        parser.isSet(kRuntimeDir) ? parser.value(kRuntimeDir) : env("VEMO_RUNTIME_DIR");
    return options;
}

// Filled by position, so the order here has to follow the order of the members in Locations.
Locations locationsOf(const CliOptions& options) {
    return {options.serviceConfig, options.userHive, options.machineHive, options.helperBus};
}

// Written by hand, apart from the descriptions on the option objects, so an option added or
// changed above needs its lines here as well.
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
