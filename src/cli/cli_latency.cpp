#include "cli/cli_latency.h"

#include <QEventLoop>
#include <QObject>
#include <algorithm>

#include "core/client_context.h"
#include "core/shared_flag.h"
#include "lines/batch_latency_test.h"
#include "lines/batch_latency_view.h"
#include "lines/line_record.h"
#include "platform/icmp/linux_icmp.h"

namespace vemo::cli {

namespace {

// The line tree as the batch test sees it, without widgets: the records in a fixed order,
// each result stored in its record. There is nothing to sort or show besides the progress.
class ListLatencyView : public BatchLatencyView {
  public:
    ListLatencyView(std::vector<std::shared_ptr<LineRecord>> lines, LatencyProgress progress)
        : lines_(std::move(lines)), progress_(std::move(progress)) {}

    QString lineText() const override {
        // The test starts only for a chosen line; here every line of the area is the choice.
        return lines_.empty() ? QString() : lines_.front()->name;
    }
    void focusLineCombo() override {}
    void setSpeedCaption(const QString&) override {}
    void setPoolStatus(const QString&) override {}
    void setSortTimerEnabled(bool) override {}
    void sortByLatency() override {}
    void sortTree() override {}
    std::vector<std::shared_ptr<LineRecord>> lines() const override { return lines_; }
    void writeLatency(const std::shared_ptr<LineRecord>& record, const LineLatency& latency,
                      const QString& text) override {
        setLatency(*record, latency, text);
        if (progress_)
            progress_(std::min(++written_, static_cast<int>(lines_.size())),
                      static_cast<int>(lines_.size()));
    }

  private:
    std::vector<std::shared_ptr<LineRecord>> lines_;
    LatencyProgress progress_;
    int written_ = 0;
};

}  // namespace

LatencyPass measureLines(const std::vector<std::shared_ptr<LineRecord>>& lines, Language language,
                         const LatencyProgress& progress) {
    if (lines.empty()) return {};
    ClientContext context;  // no prompts: the caller tells of a missing ICMP socket itself
    context.ui.language = language;
    ListLatencyView view(lines, progress);
    platform::LinuxIcmp icmp;
    SharedFlag running;
    BatchLatencyTest test(context, view, icmp, running);
    LatencyPass result;
    QEventLoop loop;
    QObject::connect(&test, &BatchLatencyTest::passComplete, &loop, [&](const LatencyPass& pass) {
        result = pass;
        test.stopBatchTest();
        loop.quit();
    });
    test.toggleBatchTest();
    // Every request of a pass ends in an answer or its timeout, so the pass always completes.
    loop.exec();
    return result;
}

bool anyRequestSent(const LatencyPass& pass) {
    return std::any_of(pass.begin(), pass.end(),
                       [](const MeasuredLine& line) { return line.latency.sent > 0; });
}

const char* latencyStateName(LineLatency::State state) {
    switch (state) {
        case LineLatency::State::Measured:
            return "measured";
        case LineLatency::State::NoAnswer:
            return "noAnswer";
        case LineLatency::State::TimedOut:
            return "timedOut";
        case LineLatency::State::NotMeasured:
            break;
    }
    return "notMeasured";
}

}  // namespace vemo::cli
