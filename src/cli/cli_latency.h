#pragma once
// One pass of the window's batch latency test over an area's lines, without a window: the lines
// are held in a list of their own, and the pass's results come back as values.

#include <functional>
#include <memory>
#include <vector>

#include "core/localization.h"
#include "lines/latency_pass.h"

namespace vemo {
struct LineRecord;
}  // namespace vemo

namespace vemo::cli {

// Told after each result, with how many of how many lines have theirs.
using LatencyProgress = std::function<void(int done, int total)>;

// Runs one pass over lines with real ICMP echo requests and stops the test once every line has
// its result. Blocks the calling (main) thread in an event loop meanwhile.
LatencyPass measureLines(const std::vector<std::shared_ptr<LineRecord>>& lines, Language language,
                         const LatencyProgress& progress);

// Whether any request of pass could be sent at all (none are without an ICMP socket).
bool anyRequestSent(const LatencyPass& pass);

// "measured", "noAnswer", "timedOut" or "notMeasured": the scripts' names of the states.
const char* latencyStateName(LineLatency::State state);

}  // namespace vemo::cli
