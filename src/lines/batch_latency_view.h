#pragma once
// What the batch latency test needs of the main window and its line tree. All calls are made
// on the UI thread.

#include <QString>
#include <memory>
#include <vector>

namespace vemo {

struct LineLatency;
struct LineRecord;

class BatchLatencyView {
  public:
    virtual ~BatchLatencyView() = default;

    virtual QString lineText() const = 0;  // text of the line combo `lineCombo`
    virtual void focusLineCombo() = 0;
    // Caption of `batchTestButton`; only ever written, whether the test runs is its own flag.
    virtual void setSpeedCaption(const QString& caption) = 0;
    virtual void setPoolStatus(const QString& text) = 0;  // `poolStatusLabel`
    virtual void setSortTimerEnabled(bool on) = 0;        // `resortTimer`

    // Makes column 1 (latency), ascending, the tree's sort.
    virtual void sortByLatency() = 0;
    // Sorts the tree again by its current sort column and direction.
    virtual void sortTree() = 0;
    // The records of the tree's nodes in the order shown.
    virtual std::vector<std::shared_ptr<LineRecord>> lines() const = 0;
    // Stores a result and the text shown for it in record and repaints its row.
    virtual void writeLatency(const std::shared_ptr<LineRecord>& record, const LineLatency& latency,
                              const QString& text) = 0;
};

}  // namespace vemo
