// The helper's manual page has an entry for every option of its --help.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/man_page_options.h"

namespace vemo {
namespace {

TEST(HelperManPage, HasAnEntryForEveryOptionOfHelp) {
    test::expectEntryForEveryHelpOption(
        QStringLiteral("src/vemoipclient-helper"),
        QStringLiteral("config/man/vemoipclient-helper.8"),
        {QStringLiteral("--help"), QStringLiteral("--restore-network")});
}

// Both help options only print: a root service must never start in their place. The bus named
// does not exist, so a helper that went on would fail instead of printing its usage.
TEST(HelperManPage, EveryHelpOptionPrintsTheUsageAndStartsNothing) {
    const QString helper =
        qEnvironmentVariable("VEMO_BINARY_DIR", QStringLiteral(VEMO_BINARY_DIR)) +
        QStringLiteral("/src/vemoipclient-helper");
    for (const char* option : {"--help", "--help-all", "-h"}) {
        QProcess process;
        process.start(helper, {QString::fromLatin1(option), QStringLiteral("--bus"),
                               QStringLiteral("unix:path=/nonexistent/bus")});
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << option << ": the helper did not end";
            continue;
        }
        EXPECT_EQ(process.exitCode(), 0) << option;
        EXPECT_TRUE(process.readAllStandardOutput().startsWith("Usage:")) << option;
    }
}

}  // namespace
}  // namespace vemo
