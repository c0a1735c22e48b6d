#pragma once
// Ordering of the line tree's rows by one column.

#include <Qt>

namespace vemo {

struct LineRecord;

struct LineLatency;

// The sort key of the latency column for a line without a measured delay: after every measured
// line when ascending.
inline constexpr int unmeasuredDelayKey = 37000000;

int delaySortKey(const LineLatency& latency);

// The tree's comparison: 0 unless column is the sort column; otherwise the sign of record 1's
// position relative to record 2 in the given direction. Equal keys answer 0, so a sort built
// on it is a strict weak ordering and keeps the present order of equal keys when stable.
int compareLines(const LineRecord& record1, const LineRecord& record2, int column, int sortColumn,
                 Qt::SortOrder order);

}  // namespace vemo
