// A line's latency value and the texts the tree shows for it.
#include "lines/line_latency.h"

#include <gtest/gtest.h>

#include "platform/chinese/chinese.h"

namespace vemo {
namespace {

using State = LineLatency::State;

struct TextCase {
    const char* what;
    LineLatency latency;
    Language language;
    QString text;
};

// Both tests below share this table. One goes from value and language to text, the other from text
// back to value, so a row added here has to hold in both directions.
std::vector<TextCase> textCases() {
    // The expected text comes from the converter itself, so the case checks that the Simplified
    // text is converted and does not fix the converter's output.
    const QString noAnswerTraditional = platform::simpToTrad(QStringLiteral("禁ping"));
    return {
        {"not measured", {}, Language::English, "NA"},
        {"not measured, Simplified", {}, Language::Simplified, "NA"},
        {"not measured, with counts", {State::NotMeasured, 0, 2, 5}, Language::Traditional, "NA"},
        {"measured", {State::Measured, 90}, Language::English, "90"},
        {"measured under a millisecond", {State::Measured, 0}, Language::Simplified, "0"},
        {"measured after losses", {State::Measured, 3599, 4, 9}, Language::Traditional, "3599"},
        {"no answer, English", {State::NoAnswer, 0, 1, 1}, Language::English, "Unknown"},
        {"no answer, Simplified", {State::NoAnswer, 0, 1, 1}, Language::Simplified, "禁ping"},
        {"no answer, before any choice", {State::NoAnswer}, Language::Unchosen, "禁ping"},
        {"no answer, Traditional", {State::NoAnswer}, Language::Traditional, noAnswerTraditional},
        {"timed out", {State::TimedOut}, Language::Simplified, QStringLiteral("超时")},
        {"timed out, English", {State::TimedOut}, Language::English, QStringLiteral("超时")},
        {"timed out, Traditional",
         {State::TimedOut},
         Language::Traditional,
         QStringLiteral("超時")},
    };
}

TEST(LatencyText, EachStateShowsItsText) {
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(latencyText(c.latency, c.language), c.text);
    }
}

TEST(LatencyText, EveryShownTextReadsBackAsItsStateAndDelay) {
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.what);
        const LineLatency back = latencyFromText(c.text);
        // The parser is not told the language. "Unknown", the Simplified text and its Traditional
        // form must each lead back to NoAnswer, and both spellings of the timeout to TimedOut.
        EXPECT_EQ(back.state, c.latency.state);
        EXPECT_EQ(back.delayMs, c.latency.delayMs);
        // For example, 3599 ms with 4 lost of 9 is shown as "3599" and comes back with both counts
        // at 0.
        EXPECT_EQ(back.lost, 0) << "a text carries no counts";
        EXPECT_EQ(back.sent, 0);
    }
}

// Texts no test writes: words count as a line that gave no answer, as they always have for the
// colours and the sort; a number is a measured delay whatever its sign.
TEST(LatencyText, OtherTextsReadAsBefore) {
    // A leading space is accepted but a trailing unit is not: " 12" is 12 ms, "12ms" is no answer.
    // 99999999999 does not fit a 32-bit int and so counts as a word too.
    const std::vector<std::pair<QString, LineLatency>> cases{
        {"", {State::NoAnswer}},
        {"na", {State::NoAnswer}},
        {" 12", {State::Measured, 12}},
        {"12ms", {State::NoAnswer}},
        {"99999999999", {State::NoAnswer}},
        {"-4", {State::Measured, -4}},
        {"0", {State::Measured, 0}},
    };
    for (const auto& [text, latency] : cases) {
        EXPECT_EQ(latencyFromText(text), latency) << text.toStdString();
    }
}

}  // namespace
}  // namespace vemo
