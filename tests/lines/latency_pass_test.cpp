// The choice of the fastest line from one pass's results.
#include "lines/latency_pass.h"

#include <gtest/gtest.h>

namespace vemo {
namespace {

using State = LineLatency::State;

// The latency braces fill state, delay, lost and sent in that order. Sent is 1 in each line made
// here, even where a case passes 2 as lost, so the cases turn on the lost count itself and not on
// the share of requests lost.
MeasuredLine measured(const char* name, int delayMs, int lost = 0) {
    return {QString::fromUtf8(name), QString(), {}, {State::Measured, delayMs, lost, 1}};
}

// The delay of 0 is lower than the 400 of the measured line it stands beside in the table, so a
// choice that compared delays without looking at the state would return this line instead.
MeasuredLine unanswered(const char* name) {
    return {QString::fromUtf8(name), QString(), {}, {State::NoAnswer, 0, 1, 1}};
}

MeasuredLine unmeasured(const char* name) {
    return {QString::fromUtf8(name), QString(), {}, {}};
}

MeasuredLine timedOut(const char* name) {
    return {QString::fromUtf8(name), QString(), {}, {State::TimedOut, 0, 1, 1}};
}

struct FastestCase {
    const char* what;
    LatencyPass pass;
    QString fastest;  // "" when no line may be chosen
};

TEST(FastestLine, LowestMeasuredDelayWithoutLoss) {
    const std::vector<FastestCase> cases{
        {"empty pass", {}, ""},
        {"one line", {measured("a", 40)}, "a"},
        {"lowest wins wherever it stands",
         {measured("a", 120), measured("b", 300), measured("c", 35), measured("d", 36)},
         "c"},
        {"ties go to the first in order",
         {measured("a", 90), measured("b", 35), measured("c", 35), measured("d", 35)},
         "b"},
        {"zero is a delay", {measured("a", 1), measured("b", 0)}, "b"},
        {"lines without an answer never win, their delay of 0 notwithstanding",
         {unanswered("a"), measured("b", 400), unanswered("c")},
         "b"},
        {"a measured line with a loss is passed over",
         {measured("a", 10, 1), measured("b", 200)},
         "b"},
        {"timed out and unmeasured lines are passed over",
         {timedOut("a"), unmeasured("b"), measured("c", 999)},
         "c"},
        {"nothing measured", {unanswered("a"), unmeasured("b"), timedOut("c")}, ""},
        {"only lines with losses", {measured("a", 10, 2), measured("b", 20, 1)}, ""},
    };
    for (const FastestCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MeasuredLine> fastest = fastestLine(c.pass);
        // An empty name in the table has to match an empty optional. A mismatch leaves the whole
        // test here, so the cases after it do not run.
        ASSERT_EQ(fastest.has_value(), !c.fastest.isEmpty());
        if (fastest) {
            EXPECT_EQ(fastest->name, c.fastest);
        }
    }
}

}  // namespace
}  // namespace vemo
