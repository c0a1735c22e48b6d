#include "lines/latency_pass.h"

namespace vemo {

std::optional<MeasuredLine> fastestLine(const LatencyPass& pass) {
    const MeasuredLine* best = nullptr;
    for (const MeasuredLine& line : pass) {
        if (!line.latency.measured() || line.latency.lost > 0) continue;
        // Strictly lower: an equal delay later in the order never replaces the first.
        if (!best || line.latency.delayMs < best->latency.delayMs) best = &line;
    }
    return best ? std::optional<MeasuredLine>(*best) : std::nullopt;
}

}  // namespace vemo
