// One reading's work on a full oscillograph: AddValue followed by Repaint.
// Goal: a median of at most 100 microseconds on a 300 x 200 oscillograph with 50 samples.

#include "Oscillograph02.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_AddValueRepaint(benchmark::State& state) {
    QWidget parent;
    TOscillograph osc(&parent, TRect{0, 0, 300, 200});
    osc.SetTitle(QStringLiteral("Виброметр 1"));
    osc.Units = QStringLiteral("g");
    osc.ClearHistory();
    int i = 0;
    auto sample = [&i] { return Extended(95 * std::sin(0.3 * i++)); }; // crosses both zones
    for (int k = 0; k < 50; ++k)
        osc.AddValue(sample());
    osc.Repaint();
    for (auto _ : state) {
        osc.AddValue(sample());
        osc.Repaint();
        benchmark::DoNotOptimize(osc.DrawBitmap->Image().constBits());
    }
}
BENCHMARK(BM_AddValueRepaint)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_AddValueRepaintDigital(benchmark::State& state) {
    QWidget parent;
    TOscillograph osc(&parent, TRect{0, 0, 300, 200});
    osc.DigitalView = true;
    osc.ClearHistory();
    int i = 0;
    for (int k = 0; k < 50; ++k)
        osc.AddValue(Extended(95 * std::sin(0.3 * i++)));
    for (auto _ : state) {
        osc.AddValue(Extended(95 * std::sin(0.3 * i++)));
        osc.Repaint();
        benchmark::DoNotOptimize(osc.DrawBitmap->Image().constBits());
    }
}
BENCHMARK(BM_AddValueRepaintDigital)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
