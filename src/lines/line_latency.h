#pragma once
// A line's latency as a value: whether and what the latency tests measured, and how many of
// their echo requests went unanswered. The colours, the sort and the choice of the fastest line
// read this value; the tree's latency column shows the text derived from it.

#include <QString>

#include "core/localization.h"

namespace vemo {

struct LineLatency {
    enum class State {
        NotMeasured,  // no result since the list came ("NA")
        Measured,     // delayMs holds the shown milliseconds
        NoAnswer,     // the last request got no reply ("Unknown", "禁ping")
        TimedOut,     // the test gave up on the line ("超时"); drawn grey
    };

    State state = State::NotMeasured;
    int delayMs = 0;  // Measured only
    int lost = 0;     // requests that got no reply
    int sent = 0;     // requests whose result was written

    bool measured() const { return state == State::Measured; }

    friend bool operator==(const LineLatency&, const LineLatency&) = default;
};

// The latency column's text for latency in language: "NA", the milliseconds, "Unknown" in
// English and "禁ping" otherwise, "超时" (Traditional "超時").
QString latencyText(const LineLatency& latency, Language language);

// The value behind a latency text, for callers that only hold a text: the texts above read back,
// a negative number too; any other word counts as a line that did not answer, as it always has
// for the colours and the sort.
LineLatency latencyFromText(const QString& text);

}  // namespace vemo
