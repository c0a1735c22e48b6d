// The helper's manual page has an entry for every option of its --help.
#include <gtest/gtest.h>

#include "support/man_page_options.h"

namespace vemo {
namespace {

TEST(HelperManPage, HasAnEntryForEveryOptionOfHelp) {
    const QString binaryDir =
        qEnvironmentVariable("VEMO_BINARY_DIR", QStringLiteral(VEMO_BINARY_DIR));
    const QString sourceDir =
        qEnvironmentVariable("VEMO_SOURCE_DIR", QStringLiteral(VEMO_SOURCE_DIR));
    test::expectEntryForEveryHelpOption(
        binaryDir + QStringLiteral("/src/vemoipclient-helper"),
        sourceDir + QStringLiteral("/config/man/vemoipclient-helper.8"),
        {QStringLiteral("--help"), QStringLiteral("--restore-network")});
}

}  // namespace
}  // namespace vemo
