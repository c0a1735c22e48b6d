// The program's frame: --help against the manual page and the program's own tables, and the
// command lines it refuses.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "cli/cli_tables.h"
#include "cli_process.h"
#include "platform/registry/hive_registry.h"
#include "support/man_page_options.h"

namespace vemo {
namespace {

// Reads the page from the source tree path compiled in as VEMO_SOURCE_DIR, so the test checks the
// checkout's page and not an installed one. A file that cannot be opened gives an empty string,
// which the caller has to assert on before it searches.
QString manPage() {
    QFile page(QStringLiteral(VEMO_SOURCE_DIR "/config/man/vemoipclient-cli.1"));
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

// The part of the page from the section heading to the next one.
QString manSection(const QString& page, const QString& heading) {
    // A missing heading gives an empty section, so each lookup in it then fails under its own
    // message.
    const qsizetype start = page.indexOf(QStringLiteral(".SH ") + heading);
    if (start < 0) return QString();
    // The last section has no following heading; the length -1 makes mid() take the rest of the
    // page.
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    return page.mid(start, end < 0 ? -1 : end - start);
}

TEST(CliManPage, HasAnEntryForEveryOptionOfHelp) {
    test::expectEntryForEveryHelpOption(
        QStringLiteral("src/vemoipclient-cli"), QStringLiteral("config/man/vemoipclient-cli.1"),
        {QStringLiteral("--help"), QStringLiteral("--json"), QStringLiteral("--language")});
}

using test::CliTest;

// Scripts rely on the numbers: each one the program can end with is in --help with its meaning
// and heads an entry of the page's EXIT STATUS.
TEST_F(CliTest, HelpAndManPageListEveryExitCodeAndCommand) {
    const test::CliRun help = run({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    const QString page = manPage();
    ASSERT_FALSE(page.isEmpty());
    const QString exitStatus = manSection(page, QStringLiteral("EXIT STATUS"));
    // The loops run from the program's tables to the texts, so a new row fails here until both
    // --help and the page have it. An entry in the page without a row goes unnoticed.
    for (const cli::ExitRow& row : cli::exitTable()) {
        const int code = cli::exitValue(row.code);
        EXPECT_TRUE(help.out.contains(
            QStringLiteral("  %1  %2\n").arg(code).arg(QLatin1String(row.meaning))))
            << "exit code " << code << " missing from --help";
        // The line end after the number keeps a code from being found in a longer one: ".B 1"
        // alone would also match ".B 10".
        EXPECT_TRUE(exitStatus.contains(QStringLiteral(".TP\n.B %1\n").arg(code)))
            << "exit code " << code << " has no entry in EXIT STATUS";
    }
    const QString commands = manSection(page, QStringLiteral("COMMANDS"));
    for (const cli::CommandRow& row : cli::commandTable()) {
        const QString name = QLatin1String(row.name);
        EXPECT_TRUE(help.out.contains(QStringLiteral("  ") + QLatin1String(row.synopsis)))
            << name.toStdString() << " missing from --help";
        // The space after the name ends the word, so a command whose name starts another one's
        // needs an entry of its own.
        EXPECT_TRUE(commands.contains(QStringLiteral(".TP\n.BR ") + name + QLatin1Char(' ')))
            << name.toStdString() << " has no entry in COMMANDS";
    }
    // The JSON keys the page promises.
    const QString json = manSection(page, QStringLiteral("JSON OUTPUT"));
    // Each key must be the first word of a .B or .BR line and end at a space or line end; without
    // that ending, "line" would be satisfied by the entry for "lines".
    for (const char* key : {"areas", "name", "lines", "address", "protocols", "connected", "line",
                            "interface", "upSince"})
        EXPECT_TRUE(json.contains(
            QRegularExpression(QStringLiteral("\\n\\.BR? %1( |\\n)").arg(QLatin1String(key)))))
            << key;
}

// A command line and a piece of the message it must put on standard error; the rest of the message
// is free to change.
struct UsageCase {
    QStringList args;
    const char* says;
};

// What cannot be used ends with code 1 before anything is asked of the service, and says what
// was wrong and where to look.
TEST_F(CliTest, RefusesCommandLinesItCannotUse) {
    // Nothing listens on this port, so a command that did try the service would be refused there
    // and could not pass by getting an answer.
    useServiceAt(closedPort());
    // "--area" as the last word has no value at all, while "--area" followed by an empty string
    // has one that names nothing; the two have different messages.
    const UsageCase cases[] = {
        {{}, "no command given"},
        {{"route"}, "unknown command 'route'"},
        {{"login", "demo", "demo123"}, "'login' takes no argument 'demo123'"},
        {{"lines", "east"}, "'lines' takes no argument 'east'"},
        {{"status", "--area", "east"}, "--area is an option of 'lines', 'test' and 'connect' only"},
        {{"connect", "--json"}, "--json is an option of 'lines', 'status' and 'test' only"},
        {{"connect", "east1", "--fastest"}, "'connect' takes a line or --fastest, not both"},
        {{"connect", "east1", "west1"}, "'connect' takes no argument 'west1'"},
        {{"connect", "--protocol", "ipsec"}, "--protocol wants pptp or l2tp, not 'ipsec'"},
        {{"next", "--fastest"}, "--fastest and --protocol are options of 'connect' only"},
        {{"disconnect", "now"}, "'disconnect' takes no argument 'now'"},
        {{"login", "--json"}, "--json is an option of 'lines', 'status' and 'test' only"},
        {{"lines", "--area"}, "Missing value after '--area'"},
        {{"lines", "--area", ""}, "--area wants the name of an area"},
        {{"--language", "fr", "status"}, "--language wants zh-CN, en or zh-TW, not 'fr'"},
        {{"--password", "x", "login"}, "Unknown option 'password'"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const test::CliRun result = run(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(QLatin1String(c.says))) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("Try 'vemoipclient-cli --help'."))
            << result.err.toStdString();
        // A script that reads standard output gets nothing from a refused command line, not even
        // the usage text.
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
}

// The expected text is a QString because the Chinese messages do not fit Latin-1; it is compared
// with the whole standard output, line end included.
struct LanguageCase {
    const char* saved;  // the window's savelang ("" for none)
    QStringList option;
    QString says;
};

// Without --language the messages are in the language the window's login dialog saved; the
// option wins over it.
TEST_F(CliTest, MessagesAreInTheChosenLanguage) {
    useServiceAt(closedPort());
    // A number that stands for no language, here 7, gives the same text as 0.
    const LanguageCase cases[] = {
        {"", {}, QStringLiteral("未连接\n")},
        {"0", {}, QStringLiteral("未连接\n")},
        {"1", {}, QStringLiteral("Not connected\n")},
        {"2", {}, QStringLiteral("未連接\n")},
        {"7", {}, QStringLiteral("未连接\n")},
        {"1", {"--language", "zh-TW"}, QStringLiteral("未連接\n")},
        {"", {"--language", "en"}, QStringLiteral("Not connected\n")},
    };
    // The cases share one user hive, so each writes savelang anew, the empty one too; otherwise
    // the language of the case before would still be saved.
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(std::string("savelang ") + c.saved + " " + c.option.join(' ').toStdString());
        {
            // This is the file VEMO_USER_HIVE names for the child. The block ends the registry
            // object's life before the program starts and reads the hive.
            platform::HiveRegistry registry(userHivePath(), dir.filePath("machine.reg"));
            registry.openKey(platform::RegRoot::CurrentUser, "Software\\vemosoftclient", true);
            registry.writeValue(platform::RegRoot::CurrentUser, "Software\\vemosoftclient",
                                "savelang",
                                platform::RegValue::string(QString::fromLatin1(c.saved)));
        }
        const test::CliRun result = run(c.option + QStringList{"status"});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, c.says);
    }
}

// With a closed port, status still exits 0 in the test above, so here it is the missing file alone
// that gives code 1. The message has to name the file.
TEST_F(CliTest, UnreadableServiceSettingsAreAUsageError) {
    env.insert("VEMO_SERVICE_CONFIG", dir.filePath("missing.ini"));
    const test::CliRun result = run({"status"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("missing.ini")) << result.err.toStdString();
}

}  // namespace
}  // namespace vemo
