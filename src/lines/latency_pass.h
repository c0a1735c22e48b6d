#pragma once
// The results of one pass of the batch latency test: every line of the tree as the pass found
// it, in the tree's order when the pass began.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "lines/line_latency.h"

namespace vemo {

struct LineRecord;

struct MeasuredLine {
    QString name;
    QString ip;
    std::weak_ptr<LineRecord> record;  // expired once the tree let go of the line
    // This pass's own result: one request sent, lost or answered (sent stays 0 when no request
    // could be made at all).
    LineLatency latency;
};

using LatencyPass = std::vector<MeasuredLine>;

// The line of pass with the lowest measured delay that lost nothing; on equal delays the first
// in the pass's order; nothing when no line was measured.
std::optional<MeasuredLine> fastestLine(const LatencyPass& pass);

}  // namespace vemo
