// The demo's per-line dial failures on the command line.
#include "app/cli_options.h"

#include <gtest/gtest.h>

#include "support/qt_print.h"

namespace vemo {
namespace {

CliOptions parse(const QStringList& args) {
    // The program name takes the first place, as in argv, and the callback answers each call with
    // a null string.
    return parseCliOptions(QStringList{"vemoipclient"} + args,
                           [](const char*) { return QString(); });
}

TEST(DemoFailures, EachAddressGetsItsDialErrorCode) {
    // The option is given twice and both entries must be kept, under a numeric address and a host
    // name alike.
    const CliOptions options =
        parse({"--demo", "--demo-fail", "127.0.0.12=691", "--demo-fail", "vpn.example=720"});
    EXPECT_TRUE(options.error.isEmpty()) << options.error.toStdString();
    EXPECT_TRUE(options.demo);
    EXPECT_EQ(options.demoFailures.value("127.0.0.12"), 691u);
    EXPECT_EQ(options.demoFailures.value("vpn.example"), 720u);
}

TEST(DemoFailures, AnythingButAnAddressAndAnErrorCodeIsAUsageError) {
    // In turn: no separator, no code, no address, two numbers that are refused although 691 and
    // 720 pass, and a code that is no number.
    for (const char* wrong : {"127.0.0.12", "127.0.0.12=", "=691", "127.0.0.12=8192",
                              "127.0.0.12=601", "127.0.0.12=abc"})
        EXPECT_FALSE(parse({"--demo", "--demo-fail", wrong}).error.isEmpty()) << wrong;
}

}  // namespace
}  // namespace vemo
