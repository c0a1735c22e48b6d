#pragma once
// The window side of the batch latency test for benchmarks: a chosen line, the button caption,
// nothing else shown. The tree side is each benchmark's own.

#include "lines/batch_latency_view.h"

namespace vemo::bench {

class QuietBatchView : public BatchLatencyView {
  public:
    QString caption = QStringLiteral("Bat Speed");

    QString lineText() const override { return QStringLiteral("bench"); }
    void focusLineCombo() override {}
    void setSpeedCaption(const QString& text) override { caption = text; }
    void setPoolStatus(const QString&) override {}
    void setSortTimerEnabled(bool) override {}
};

}  // namespace vemo::bench
