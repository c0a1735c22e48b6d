/*
 * Checks the contrast measure, the adjustment of a text colour to its background and the detection
 * of a dark palette. The adjusted colours are judged with contrastRatio itself, so its fixed
 * figures are what the other colour tests rest on.
 */
#include "core/readable_colour.h"

#include <gtest/gtest.h>

#include <QPalette>

namespace vemo {
namespace {

TEST(ContrastRatio, MatchesTheGuidelinesFigures) {
    // The ratio is (lighter luminance + 0.05) / (darker luminance + 0.05), so white against black
    // gives 1.05 / 0.05 = 21 and equal colours give 1.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    // Pure red on white is a known 4.0:1, under what body text needs.
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::white), 4.0, 0.01);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::blue, Qt::gray), contrastRatio(Qt::gray, Qt::blue));
}

struct ReadableCase {
    const char* name;
    QColor wanted;
    QColor background;
};

class ReadableTextColour : public testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableTextColour, ReadsOnItsBackgroundAndKeepsTheHue) {
    const ReadableCase& c = GetParam();
    const QColor got = readableTextColour(c.wanted, c.background);
    EXPECT_GE(contrastRatio(got, c.background), kReadableContrast) << got.name().toStdString();
    // Greys have no hue to compare, and a black or white result has lost its own. The 2 degrees
    // allow for rounding to 8-bit channels.
    if (c.wanted.hslSaturation() > 0 && got != QColor(Qt::black) && got != QColor(Qt::white)) {
        EXPECT_NEAR(got.toHsl().hslHue(), c.wanted.toHsl().hslHue(), 2) << got.name().toStdString();
    }
}

// Red has about 3.5:1 on the light window and 3.1:1 on the dark one, so it must get darker on the
// first and lighter on the second. The case names become test names and may not contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableTextColour,
    testing::Values(ReadableCase{"RedOnLightWindow", Qt::red, QColor(0xEF, 0xEF, 0xEF)},
                    ReadableCase{"RedOnDarkWindow", Qt::red, QColor(0x35, 0x35, 0x35)},
                    ReadableCase{"BlueOnDarkWindow", Qt::blue, QColor(0x2A, 0x2A, 0x2A)},
                    ReadableCase{"PaleBorderOnWhite", QColor(0xF4, 0xF7, 0xFC), Qt::white},
                    ReadableCase{"LightTextOnPaleGreen", QColor(0xEE, 0xEE, 0xEE),
                                 QColor(170, 255, 155)},
                    ReadableCase{"GreyOnMidGrey", Qt::gray, QColor(0x80, 0x80, 0x80)}),
    [](const testing::TestParamInfo<ReadableCase>& info) { return std::string(info.param.name); });

TEST(ReadableTextColourKeeps, AColourThatAlreadyReads) {
    // Blue on white is already about 8.6:1, and such a colour must come back exactly, not merely
    // similar.
    EXPECT_EQ(readableTextColour(Qt::blue, Qt::white), QColor(Qt::blue));
    EXPECT_EQ(readableTextColour(Qt::black, QColor(170, 255, 155)), QColor(Qt::black));
}

TEST(IsDarkPalette, FollowsTextAgainstWindow) {
    // The two-colour constructor takes button and window, not text and window, so WindowText is
    // set explicitly to the colour the test relies on.
    QPalette light(Qt::black, QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark(Qt::white, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    EXPECT_FALSE(isDarkPalette(light));
    EXPECT_TRUE(isDarkPalette(dark));
}

}  // namespace
}  // namespace vemo
