// Pacing of the batch latency test: one pass over 200 lines that answer at once (loopback
// addresses, answered by the kernel) takes N x 50 ms plus the slowest reply. Prints the
// measured pass time divided by N x 50 ms (1.00 is the floor).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "core/client_context.h"
#include "latency_bench_view.h"
#include "lines/batch_latency_test.h"
#include "lines/line_record.h"
#include "platform/icmp/linux_icmp.h"

namespace {

class PassView : public vemo::bench::QuietBatchView {
  public:
    std::vector<std::shared_ptr<vemo::LineRecord>> records;
    int sorts = 0;
    int results = 0;
    int measured = 0;  // lines with their first result
    std::function<void()> onSort;
    std::function<void()> onAllMeasured;

    void sortByLatency() override {}
    void sortTree() override {
        ++sorts;
        if (onSort) onSort();
    }
    std::vector<std::shared_ptr<vemo::LineRecord>> lines() const override { return records; }
    void writeLatency(const std::shared_ptr<vemo::LineRecord>& record,
                      const vemo::LineLatency& latency, const QString& text) override {
        if (record->latency.state == vemo::LineLatency::State::NotMeasured) ++measured;
        vemo::setLatency(*record, latency, text);
        ++results;
        if (measured == static_cast<int>(records.size()) && onAllMeasured) onAllMeasured();
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int lines = 200;
    vemo::ClientContext context;
    context.ui.language = vemo::Language::English;
    PassView view;
    for (int i = 0; i < lines; ++i) {
        auto record = std::make_shared<vemo::LineRecord>();
        record->name = QStringLiteral("line%1").arg(i);
        record->ip = QStringLiteral("127.0.%1.%2").arg(i / 250).arg(1 + i % 250);
        record->delay = QStringLiteral("NA");
        view.records.push_back(record);
    }
    vemo::platform::LinuxIcmp icmp;
    vemo::SharedFlag running;
    vemo::BatchLatencyTest test(context, view, icmp, running);

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 queuedMs = -1;
    qint64 passMs = -1;
    // The first sort comes when the last task of the first pass is queued.
    view.onSort = [&] {
        if (queuedMs < 0) queuedMs = clock.elapsed();
    };
    view.onAllMeasured = [&] {
        if (passMs < 0) {
            passMs = clock.elapsed();
            loop.quit();
        }
    };
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    clock.start();
    test.toggleBatchTest();
    loop.exec();
    test.stopBatchTest();

    const double floorMs = lines * 50.0;
    std::printf(
        "latency_pacing: lines=%d all_queued_ms=%lld all_measured_ms=%lld floor_ms=%.0f "
        "ratio=%.3f\n",
        lines, static_cast<long long>(queuedMs), static_cast<long long>(passMs), floorMs,
        passMs / floorMs);
    return passMs < 0 ? 1 : 0;
}
