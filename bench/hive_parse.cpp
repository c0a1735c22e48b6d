// Reading a hive with one key of many values (16,000), as a long-lived machine hive can grow:
// the parse and the write back, beside a plain line split of the same bytes (the floor).
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "platform/registry/hive_document.h"

namespace {

using vemo::platform::HiveDocument;

const QString kUser = QStringLiteral("HKEY_CURRENT_USER");

QByteArray wideHive() {
    QByteArray text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n";
    for (int i = 0; i < 16000; ++i) text += "\"v" + QByteArray::number(i) + "\"=\"x\"\n";
    return text;
}

void BM_PlainSplit(benchmark::State& state) {
    const QByteArray text = wideHive();
    for (auto _ : state) benchmark::DoNotOptimize(text.split('\n').size());
}

void BM_Parse(benchmark::State& state) {
    const QByteArray text = wideHive();
    QString error;
    for (auto _ : state) benchmark::DoNotOptimize(HiveDocument::parse(text, kUser, &error));
}

void BM_Serialize(benchmark::State& state) {
    QString error;
    const auto document = HiveDocument::parse(wideHive(), kUser, &error);
    for (auto _ : state) benchmark::DoNotOptimize(document->serialize().size());
}

BENCHMARK(BM_PlainSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
