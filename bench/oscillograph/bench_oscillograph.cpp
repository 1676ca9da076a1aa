// One reading's work on a full oscillograph: AddValue followed by Repaint.
// Goal: a median of at most 100 microseconds on a 300 x 200 oscillograph with 50 samples,
// whatever the samples are: ordinary ones that cross both zones, and samples far off the
// scale (alternating +1e30 and -1e30), whose segments run from one edge of the coordinate
// range to the other and cross the whole chart.

#include "Dialogs.h"
#include "Oscillograph02.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace {

// The recording's dialogs, which these runs never open.
QtDialogs Messages;

using TSampleFn = std::function<Extended(int)>;

// Crosses both zones of the default levels.
Extended Ordinary(int i) {
    return Extended(95 * std::sin(0.3 * i));
}

// Every segment jumps from far above the scale to far below it, or back.
Extended FarOffScale(int i) {
    return i % 2 == 0 ? 1e30L : -1e30L;
}

void RunFullChart(benchmark::State& state, const TSampleFn& sample, bool digital) {
    QWidget parent;
    TOscillograph osc(&parent, TRect{0, 0, 300, 200}, Messages);
    osc.SetTitle(QStringLiteral("Виброметр 1"));
    osc.Units = QStringLiteral("g");
    osc.DigitalView = digital;
    osc.ClearHistory();
    int i = 0;
    for (int k = 0; k < 50; ++k)
        osc.AddValue(sample(i++));
    osc.Repaint();
    for (auto _ : state) {
        osc.AddValue(sample(i++));
        osc.Repaint();
        benchmark::DoNotOptimize(osc.GetDrawBitmap()->Image().constBits());
    }
}

void BM_AddValueRepaint(benchmark::State& state) {
    RunFullChart(state, Ordinary, false);
}
void BM_AddValueRepaintDigital(benchmark::State& state) {
    RunFullChart(state, Ordinary, true);
}
void BM_AddValueRepaintFarOffScale(benchmark::State& state) {
    RunFullChart(state, FarOffScale, false);
}
void BM_AddValueRepaintFarOffScaleDigital(benchmark::State& state) {
    RunFullChart(state, FarOffScale, true);
}

// Five repetitions of each, reported as their mean, median and spread.
void Repeated(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_AddValueRepaint)->Apply(Repeated);
BENCHMARK(BM_AddValueRepaintDigital)->Apply(Repeated);
BENCHMARK(BM_AddValueRepaintFarOffScale)->Apply(Repeated);
BENCHMARK(BM_AddValueRepaintFarOffScaleDigital)->Apply(Repeated);

} // namespace
