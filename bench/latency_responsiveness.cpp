// Responsiveness of the window during a batch latency test over 2,000 lines: the longest time
// the UI thread went without serving its event loop, measured by a 1 ms heartbeat timer while
// the test runs with the real line tree model shown in a tree view, its results arriving and
// the tree re-sorted every 2 s. Lines are loopback addresses answered by the kernel.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

#include "core/client_context.h"
#include "latency_bench_view.h"
#include "lines/batch_latency_test.h"
#include "lines/line_record.h"
#include "lines/line_tree_model.h"
#include "platform/icmp/linux_icmp.h"

namespace {

class TreeView : public vemo::bench::QuietBatchView {
  public:
    explicit TreeView(vemo::LineTreeModel& model) : model_(model) {}
    int results = 0;

    void sortByLatency() override { model_.sort(vemo::LineTreeModel::DelayColumn); }
    void sortTree() override { model_.resort(); }
    std::vector<std::shared_ptr<vemo::LineRecord>> lines() const override {
        return model_.records();
    }
    void writeLatency(const std::shared_ptr<vemo::LineRecord>& record,
                      const vemo::LineLatency& latency, const QString& text) override {
        model_.updateLatency(record, latency, text);
        ++results;
    }

  private:
    vemo::LineTreeModel& model_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int lines = 2000;
    constexpr int runMs = 12000;
    vemo::ClientContext context;
    context.ui.language = vemo::Language::English;

    vemo::LineTreeModel model;
    std::vector<std::shared_ptr<vemo::LineRecord>> records;
    for (int i = 0; i < lines; ++i) {
        auto record = std::make_shared<vemo::LineRecord>();
        record->name = QStringLiteral("line%1").arg(i, 4, 10, QLatin1Char('0'));
        record->ip = QStringLiteral("127.0.%1.%2").arg(i / 250).arg(1 + i % 250);
        record->delay = QStringLiteral("NA");
        records.push_back(record);
    }
    model.setRecords(records);
    QTreeView tree;
    tree.setModel(&model);
    tree.resize(400, 300);
    tree.show();

    TreeView view(model);
    vemo::platform::LinuxIcmp icmp;
    vemo::SharedFlag running;
    vemo::BatchLatencyTest test(context, view, icmp, running);

    QTimer sortTimer;  // resortTimer
    QObject::connect(&sortTimer, &QTimer::timeout, [&] { test.resortDuringTest(); });
    sortTimer.start(2000);

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QEventLoop loop;
    QTimer::singleShot(runMs, &loop, &QEventLoop::quit);
    clock.start();
    heartbeat.start(1);
    test.toggleBatchTest();
    loop.exec();
    test.toggleBatchTest();
    heartbeat.stop();

    std::printf(
        "latency_responsiveness: lines=%d run_ms=%d results=%d longest_ui_gap_ms=%lld "
        "(heartbeat 1 ms)\n",
        lines, runMs, view.results, static_cast<long long>(longest));
    return 0;
}
