/*
 * Turns the program's arguments into one checked CommandLine and writes the help text. The Qt
 * parser sorts out the options, then the first positional word is read as the command and the rest
 * is checked against what that command takes. Nothing is printed and the process is not ended
 * here: a mistake becomes a text in the error field, and the first one found stops the reading.
 * Callers must therefore look at error and help before they use the other fields.
 */
#include "cli/cli_command_line.h"

#include <QCommandLineParser>

#include "cli/cli_tables.h"
#include "core/location_options.h"

namespace vemo::cli {

namespace {

// Shared by the parser and the functions that query it, so an option's spelling stands once. Those
// with a third argument take a value; no descriptions are given because the help text is written
// by hand below.
const QCommandLineOption kHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")});
const QCommandLineOption kDemo(QStringLiteral("demo"));
const QCommandLineOption kLanguage(QStringLiteral("language"), QString(), QStringLiteral("LANG"));
const QCommandLineOption kArea(QStringLiteral("area"), QString(), QStringLiteral("AREA"));
const QCommandLineOption kJson(QStringLiteral("json"));
const QCommandLineOption kFastest(QStringLiteral("fastest"));
const QCommandLineOption kProtocol(QStringLiteral("protocol"), QString(), QStringLiteral("PROTO"));

// The names are matched exactly, so 'Login' is unknown. Command::None is not returned for a miss;
// the optional is empty instead.
std::optional<Command> commandNamed(const QString& name) {
    if (name == QLatin1String("login")) return Command::Login;
    if (name == QLatin1String("lines")) return Command::Lines;
    if (name == QLatin1String("status")) return Command::Status;
    if (name == QLatin1String("test")) return Command::Test;
    if (name == QLatin1String("connect")) return Command::Connect;
    if (name == QLatin1String("next")) return Command::Next;
    if (name == QLatin1String("disconnect")) return Command::Disconnect;
    return std::nullopt;
}

// What a command takes beyond its name; "" when the rest of the line fits it.
QString checkCommandArguments(const CommandLine& line, const QStringList& rest,
                              const QCommandLineParser& parser) {
    // first() relies on readCommand having turned away an empty list.
    const QString name = parser.positionalArguments().first();
    const Command command = line.command;
    const qsizetype allowed = command == Command::Login || command == Command::Connect ? 1 : 0;
    // rest.at(allowed) is the first word too many: 'connect A B' has two words with one allowed,
    // so B is reported; 'lines X' allows none and reports X.
    if (rest.size() > allowed)
        return QStringLiteral("'%1' takes no argument '%2'").arg(name, rest.at(allowed));
    if (parser.isSet(kArea) && command != Command::Lines && command != Command::Test &&
        command != Command::Connect)
        return QStringLiteral("--area is an option of 'lines', 'test' and 'connect' only");
    if (parser.isSet(kJson) && command != Command::Lines && command != Command::Status &&
        command != Command::Test)
        return QStringLiteral("--json is an option of 'lines', 'status' and 'test' only");
    // An empty area reads as no area given, so an explicit empty value has to be refused here.
    if (parser.isSet(kArea) && line.area.isEmpty())
        return QStringLiteral("--area wants the name of an area");
    if ((parser.isSet(kFastest) || parser.isSet(kProtocol)) && command != Command::Connect)
        return QStringLiteral("--fastest and --protocol are options of 'connect' only");
    // Only connect gets this far with --fastest, so rest can only hold the line's name.
    if (parser.isSet(kFastest) && !rest.isEmpty())
        return QStringLiteral("'connect' takes a line or --fastest, not both");
    // An unset option and an unknown name both leave protocol empty; isSet tells them apart, so
    // only a wrong value is an error.
    if (parser.isSet(kProtocol) && !line.protocol)
        return QStringLiteral("--protocol wants pptp or l2tp, not '%1'")
            .arg(parser.value(kProtocol));
    return QString();
}

std::optional<platform::TunnelProtocol> protocolNamed(const QString& name) {
    if (name == QLatin1String("pptp")) return platform::TunnelProtocol::Pptp;
    if (name == QLatin1String("l2tp")) return platform::TunnelProtocol::L2tp;
    return std::nullopt;
}

void readCommand(CommandLine& line, const QCommandLineParser& parser) {
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        line.error = QStringLiteral("no command given");
        return;
    }
    const std::optional<Command> command = commandNamed(positional.first());
    if (!command) {
        line.error = QStringLiteral("unknown command '%1'").arg(positional.first());
        return;
    }
    line.command = *command;
    // The options are stored before the check, which reads area and protocol from line.
    line.area = parser.value(kArea);
    line.json = parser.isSet(kJson);
    line.fastest = parser.isSet(kFastest);
    line.protocol = protocolNamed(parser.value(kProtocol));
    const QStringList rest = positional.mid(1);
    line.error = checkCommandArguments(line, rest, parser);
    // Past this point rest has exactly one word and the command is login or connect, the two that
    // allow one; hence the plain else for the user.
    if (!line.error.isEmpty() || rest.isEmpty()) return;
    if (line.command == Command::Connect)
        line.line = rest.first();
    else
        line.user = rest.first();
}

}  // namespace

std::optional<Language> languageNamed(const QString& name) {
    if (name == QLatin1String("zh-CN")) return Language::Simplified;
    if (name == QLatin1String("en")) return Language::English;
    if (name == QLatin1String("zh-TW")) return Language::Traditional;
    return std::nullopt;
}

CommandLine parseCommandLine(const QStringList& args,
                             const std::function<QString(const char*)>& env) {
    CommandLine line;
    QCommandLineParser parser;
    parser.addOptions({kHelp, kDemo, kLanguage, kArea, kJson, kFastest, kProtocol});
    parser.addOptions(locationOptions());
    // parse() reports a mistake through its result, where process() would print it and exit.
    if (!parser.parse(args)) {
        line.error = parser.errorText();
        return line;
    }
    // Help wins over a missing command or a bad language, but not over an unknown option, which
    // parse has already refused.
    line.help = parser.isSet(kHelp);
    if (line.help) return line;
    // An unset --language leaves the field empty, which stands for the saved preference; only a
    // given but unknown name is an error.
    if (parser.isSet(kLanguage)) {
        line.language = languageNamed(parser.value(kLanguage));
        if (!line.language) {
            line.error = QStringLiteral("--language wants zh-CN, en or zh-TW, not '%1'")
                             .arg(parser.value(kLanguage));
            return line;
        }
    }
    line.demo = parser.isSet(kDemo);
    const Locations locations = readLocations(parser, env);
    line.serviceConfig = locations.serviceConfig;
    line.userHive = locations.userHive;
    line.machineHive = locations.machineHive;
    line.helperBus = locations.helperBus;
    readCommand(line, parser);
    return line;
}

// Commands and exit codes come from their tables, while the options are spelled out here: a new
// option needs its lines added by hand.
QString helpText() {
    QString text = QStringLiteral(
        "Usage: vemoipclient-cli [options] COMMAND [arguments]\n"
        "\n"
        "Commands:\n");
    // Both texts go into one arg call, so a percent sign in the synopsis is not taken as the place
    // of the summary.
    for (const CommandRow& row : commandTable())
        text += QStringLiteral("  %1\n      %2\n")
                    .arg(QLatin1String(row.synopsis), QLatin1String(row.summary));
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  -h, --help               Show this help and exit.\n"
        "  --service-config FILE    Service settings file (INI); also\n"
        "                           VEMO_SERVICE_CONFIG.\n"
        "  --user-hive FILE         Per-user registry hive (the saved login and\n"
        "                           language); also VEMO_USER_HIVE.\n"
        "  --machine-hive FILE      Machine registry hive; also VEMO_MACHINE_HIVE.\n"
        "  --helper-bus BUS         Ask the privileged helper on BUS (system, session\n"
        "                           or a D-Bus address); also VEMO_HELPER_BUS\n"
        "                           (default: system).\n"
        "  --demo                   As the window's --demo: nothing on the host\n"
        "                           changes, so status asks no helper.\n"
        "  --language LANG          Messages in zh-CN, en or zh-TW (default: the\n"
        "                           language saved by the window).\n"
        "  --area AREA              lines: only the lines of AREA; test, connect: the\n"
        "                           lines of AREA (default: the first area).\n"
        "  --fastest                connect: test the area's lines once and connect\n"
        "                           the one with the lowest latency and no loss.\n"
        "  --protocol PROTO         connect: pptp or l2tp (default: the window's\n"
        "                           choice).\n"
        "  --json                   lines, status, test: one JSON document on standard\n"
        "                           output.\n"
        "\n"
        "The password is never taken from the command line: login reads it from the saved\n"
        "login, asks for it on the terminal, or reads one line of standard input.\n"
        "\n"
        "Exit codes:\n");
    for (const ExitRow& row : exitTable())
        text +=
            QStringLiteral("  %1  %2\n").arg(exitValue(row.code)).arg(QLatin1String(row.meaning));
    return text;
}

}  // namespace vemo::cli
