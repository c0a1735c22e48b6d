/*
 * Compares two line records by one column. Names, online rates and L2TP texts compare as strings
 * and latency as a number, while an unknown column ties.
 */
#include "lines/line_sort.h"

#include "lines/line_record.h"

namespace vemo {

namespace {

int threeWay(int a, int b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareTexts(const QString& a, const QString& b) {
    // UTF-16 code units, case-sensitive.
    return threeWay(QString::compare(a, b, Qt::CaseSensitive), 0);
}

int compareKeys(const LineRecord& a, const LineRecord& b, int column) {
    switch (column) {
        case 0:
            return compareTexts(a.name, b.name);
        case 1:
            return threeWay(delaySortKey(a.latency), delaySortKey(b.latency));
        case 2:
            // This is text order, not numeric order: "100" comes before "99".
            return compareTexts(a.onlineRate, b.onlineRate);
        case 3:
            return compareTexts(a.l2tpStatus, b.l2tpStatus);
        default:
            return 0;
    }
}

}  // namespace

int delaySortKey(const LineLatency& latency) {
    return latency.measured() ? latency.delayMs : unmeasuredDelayKey;
}

int compareLines(const LineRecord& record1, const LineRecord& record2, int column, int sortColumn,
                 Qt::SortOrder order) {
    if (column != sortColumn) return 0;
    const int result = compareKeys(record1, record2, column);
    // compareKeys yields only -1, 0 or 1, so negating it reverses the order and leaves ties at 0;
    // descending therefore puts unmeasured lines first.
    return order == Qt::AscendingOrder ? result : -result;
}

}  // namespace vemo
