// The checks of a confirmation: which interval texts are whole numbers of seconds, and which
// message comes first.
#include "settings/preference_checks.h"

#include <gtest/gtest.h>

#include "core/client_context.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

// Two tables drive the checks behind the settings form. The first feeds texts to intervalSeconds
// and compares the optional number it returns, and the second feeds switches and interval texts to
// preferenceRefusal and compares the message, an empty optional meaning accepted. The functions
// are called directly, without a dialog or stored values. A sign and leading zeros still make a
// number, while blanks, fractions, exponents and other digits do not.
TEST(IntervalSeconds, OnlyDecimalWholeNumbersThatATimerCanHoldAreSeconds) {
    const struct {
        const char* text;
        // Empty means the text is no interval at all. -5 is still a number here, so the lower
        // bounds of 30 and 15 belong to the refusal; the upper bound belongs here, 2147473 passing
        // and 2147474 not.
        std::optional<int> seconds;
    } cases[] = {
        {"30", 30},      {"030", 30},         {"+30", 30}, {"-5", -5},  {"2147473", 2147473},
        {"2147474", {}}, {"99999999999", {}}, {"", {}},    {" 30", {}}, {"30 ", {}},
        {" ", {}},       {"30.5", {}},        {"3e1", {}}, {"abc", {}}, {"0x1E", {}},
        {"３０", {}},  // full-width digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(intervalSeconds(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

// Several rows break more than one rule, which pins the order: both switches on comes first, then
// the line change text, then the redial text. The last row breaks all three and is told of the
// switches alone.
TEST(PreferenceRefusal, TheFirstFailingCheckIsTold) {
    const struct {
        bool lineChangeOn, redialOn;
        const char* lineChangeSeconds;
        const char* redialSeconds;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {true, true, "60", "30", "Auto redial and Auto Change IP cannot simultaneously enabled"},
        {true, false, "30", "15", nullptr},
        {false, true, "30", "15", nullptr},
        {true, false, "29", "15", "Interval Time cannot be less than 30 seconds"},
        {false, false, "10", "15", "Interval Time cannot be less than 30 seconds"},
        {false, false, "", "", "Interval can not be empty"},
        {false, false, "30.5", "15", "Interval must be a whole number of seconds, at most 2147473"},
        {false, false, "30", "14", "auto redial Interval Time cannot be less than 15 seconds"},
        {false, false, "30", "", "auto redial Interval can not be empty"},
        {false, false, "30", "x",
         "auto redial Interval must be a whole number of seconds, at most 2147473"},
        {true, true, "abc", "", "Auto redial and Auto Change IP cannot simultaneously enabled"},
    };
    for (const auto& c : cases) {
        PreferenceValues values;
        values.lineChangeOn = c.lineChangeOn;
        values.redialOn = c.redialOn;
        values.lineChangeSeconds = c.lineChangeSeconds;
        values.redialSeconds = c.redialSeconds;
        const std::optional<QString> refusal = preferenceRefusal(values, Language::English);
        // The branch is needed because QString::fromUtf8(nullptr) gives a null string, which is a
        // value and so never equals an empty optional.
        if (c.refusal)
            EXPECT_EQ(refusal, QString::fromUtf8(c.refusal))
                << c.lineChangeSeconds << "/" << c.redialSeconds;
        else
            EXPECT_EQ(refusal, std::nullopt) << c.lineChangeSeconds << "/" << c.redialSeconds;
    }
    // The other fields keep their defaults, which pass, so the line change text alone decides the
    // message.
    PreferenceValues values;
    values.lineChangeSeconds = "半分钟";
    EXPECT_EQ(preferenceRefusal(values, Language::Simplified),
              QStringLiteral("间隔时间必须是不超过2147473的整数秒"));
}

}  // namespace
}  // namespace vemo
