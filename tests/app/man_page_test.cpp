// The client's manual page has an entry for every option of its --help.
#include <gtest/gtest.h>

#include "support/man_page_options.h"

namespace vemo {
namespace {

TEST(ClientManPage, HasAnEntryForEveryOptionOfHelp) {
    test::expectEntryForEveryHelpOption(
        QStringLiteral("src/vemoipclient"), QStringLiteral("config/man/vemoipclient.1"),
        {QStringLiteral("--help"), QStringLiteral("--restore-network")});
}

// An option only named in prose is not documented: only an entry's heading counts, on the page
// and in --help (where a wrapped description may name another option).
TEST(ManPageOptions, CountOnlyEntryHeadings) {
    const QString page = QStringLiteral(
        ".SH OPTIONS\n"
        ".TP\n"
        ".BR \\-h \", \" \\-\\-help\n"
        "Show the options; see also \\fB\\-\\-demo\\fR.\n"
        ".TP\n"
        ".BI \\-\\-machine\\-hive \" FILE\"\n"
        "The machine hive.\n"
        ".TP\n"
        "\\fB\\-\\-dial\\-folder\\fR \\fIFOLDER\\fR\n");
    EXPECT_EQ(test::manPageEntryOptions(page),
              (QStringList{"--help", "--machine-hive", "--dial-folder"}));
    const QString help = QStringLiteral(
        "Options:\n"
        "  -h, --help               Show this help and exit.\n"
        "  --demo-fail ADDRESS=CODE With --demo: dials of the line fail with\n"
        "                           CODE; see --restore-network.\n"
        "  --bus <bus>              system (default), session or a D-Bus address.\n");
    EXPECT_EQ(test::helpOptions(help), (QStringList{"--help", "--demo-fail", "--demo", "--bus"}));
}

}  // namespace
}  // namespace vemo
