// The catalogue on a large line list: 200 areas x 100 lines. Prints the time of each UI step
// beside a plain line-by-line scan of the same bytes (the floor), then the two figures that
// matter: the parse as a multiple of that scan, measured in the same run, and the UI block of an
// area change in the largest list the window accepts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStringListModel>
#include <QTreeView>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "account/account_session.h"
#include "core/client_context.h"
#include "core/service_settings.h"
#include "lines/catalogue.h"
#include "lines/line_catalogue.h"
#include "lines/line_fill.h"
#include "lines/line_latency.h"
#include "lines/line_record.h"
#include "lines/line_store.h"
#include "lines/line_tree_model.h"
#include "lines/line_tree_view.h"
#include "platform/memory/heap_reuse.h"

namespace {

using namespace vemo;

QString makeList(int areas, int lines) {
    QString text;
    text.reserve(areas * lines * 48);
    for (int a = 0; a < areas; ++a) {
        text += QStringLiteral("[Area %1]\r\n").arg(a);
        for (int l = 0; l < lines; ++l)
            text += QStringLiteral("line-%1-%2=bG9jYWxob3N0%3,%4%,%5,%6\r\n")
                        .arg(a)
                        .arg(l)
                        .arg(l % 10)
                        .arg(l % 100)
                        .arg(l % 2)
                        .arg(l % 7);
    }
    return text;
}

const QString& list() {
    static const QString text = makeList(200, 100);
    return text;
}

// The installed service settings, read once; the benchmarks only read them.
const ServiceSettings* service() {
    static const std::optional<ServiceSettings> loaded = [] {
        QString error;
        return loadServiceSettings(QStringLiteral(VEMO_DEFAULT_SERVICE_CONFIG), &error);
    }();
    return loaded ? &*loaded : nullptr;
}

void BM_PlainScan(benchmark::State& state) {
    for (auto _ : state) {
        qsizetype lines = 0;
        for (const QChar c : list())
            if (c == u'\n') ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * list().size() * 2);
}

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        LineStore store(list());
        benchmark::DoNotOptimize(store.sectionCount());
    }
    state.SetBytesProcessed(state.iterations() * list().size() * 2);
}

void BM_FillLargestArea(benchmark::State& state) {
    const LineStore store(list());
    LineTreeModel model;
    for (auto _ : state) {
        LineFill fill = collectLines(store, QStringLiteral("Area 199"), QString(), {service()});
        model.setRecords(std::move(fill.records));
    }
}

std::vector<std::shared_ptr<LineRecord>> measuredArea() {
    const LineStore store(list());
    auto records = collectLines(store, QStringLiteral("Area 0"), QString(), {service()}).records;
    QRandomGenerator rng(7);
    for (auto& r : records) {
        const QString text =
            rng.bounded(10) == 0 ? QStringLiteral("NA") : QString::number(rng.bounded(900));
        setLatency(*r, latencyFromText(text), text);
    }
    return records;
}

void BM_Sort(benchmark::State& state) {
    const auto records = measuredArea();
    LineTreeModel model;
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        model.setRecords(records);
        state.ResumeTiming();
        model.sort(column, Qt::AscendingOrder);
    }
}

// The UI thread's share of a refresh once the list has arrived, and of an area change, on the
// real widgets.
struct Window {
    Window() {
        context.env.service = service();
        line->setModel(new QStringListModel(line));  // as the main window builds it
    }
    ClientContext context;
    QWidget window;
    QComboBox* area = new QComboBox(&window);
    QComboBox* line = new QComboBox(&window);
    QLineEdit* search = new QLineEdit(&window);
    QTreeView* tree = new QTreeView(&window);
    QLabel* label = new QLabel(&window);
    LineTreeView* view = new LineTreeView(
        context.ui, {tree, line, label, nullptr, nullptr, nullptr}, new LineTreeModel);
    AccountSession account;
    LineCatalogue lines;
    Catalogue catalogue{
        context, account, lines, {&window, area, line, search, nullptr, nullptr}, view};
};

void BM_RefreshUiSteps(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_shared<LineStore>(list());
        state.ResumeTiming();
        w.lines.store = fresh;
        if (!w.catalogue.loadAreas()) w.area->setCurrentIndex(0);
        w.catalogue.areaChanged();
    }
}

void BM_AreaChange(benchmark::State& state) {
    Window w;
    w.lines.store = std::make_shared<LineStore>(list());
    w.catalogue.loadAreas();
    int next = 0;
    for (auto _ : state) {
        w.area->setCurrentIndex(next);
        next = (next + 37) % 200;
        w.catalogue.areaChanged();
    }
}

// A hostile list: a million lines in one area, refused by the parser (off the UI thread).
void BM_MillionLinesRefused(benchmark::State& state) {
    QString text = QStringLiteral("[A]\n");
    for (int i = 0; i < 1000000; ++i) text += QStringLiteral("l%1=e,1,1,1\n").arg(i);
    for (auto _ : state) {
        LineStore store(text);
        benchmark::DoNotOptimize(store.oversized());
    }
}

// The largest list still shown: one area at the limit, filled into the tree and the line combo.
void BM_LargestAcceptedAreaChange(benchmark::State& state) {
    QString text = QStringLiteral("[A]\n");
    for (int i = 0; i < LineStore::maxItems - 1; ++i)
        text += QStringLiteral("l%1=e,1,1,1\n").arg(i);
    Window w;
    w.lines.store = std::make_shared<LineStore>(text);
    w.catalogue.loadAreas();
    for (auto _ : state) {
        w.area->setCurrentIndex(0);
        w.catalogue.areaChanged();
    }
}

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillLargestArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Arg(1)->Arg(0)->ArgName("column")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshUiSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionLinesRefused)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestAcceptedAreaChange)->Iterations(10)->Unit(benchmark::kMillisecond);

// Prints as the console does and keeps each run's time per iteration in milliseconds.
class FigureReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred)
                ms_[run.benchmark_name()] = run.GetAdjustedRealTime() /
                                            benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    }
    std::optional<double> ms(const std::string& name) const {
        const auto it = ms_.find(name);
        return it == ms_.end() ? std::nullopt : std::optional<double>(it->second);
    }

  private:
    std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
    vemo::platform::keepFreedHeapForReuse();  // as the client's start does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto scan = reporter.ms("BM_PlainScan");
    const auto parse = reporter.ms("BM_Parse");
    if (scan && parse && *scan > 0)
        std::printf("line-list parse, 20,000 lines: %.3f ms = %.2f x the plain scan (%.3f ms)\n",
                    *parse, *parse / *scan, *scan);
    if (const auto change = reporter.ms("BM_LargestAcceptedAreaChange/iterations:10"))
        std::printf("area change in the largest accepted list (%d lines): %.1f ms\n",
                    LineStore::maxItems - 1, *change);
    return 0;
}
