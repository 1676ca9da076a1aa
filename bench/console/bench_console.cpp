// The console's reaction to one reading: every gauge over the aircraft picture, the floating
// oscillograph and the spectrum window, as the client hands a reading over. The window is
// shown; what it paints afterwards belongs to the event loop and is not in these figures.

#include "Common.h"
#include "Dialogs.h"
#include "SimSignals.h"
#include "UserApp01Main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// The console as the user has it: shown, "Виброметр 0" selected, the oscillograph open.
std::unique_ptr<TUserApp01Form> ShownConsole() {
    static QtDialogs dialogs;
    // The aircraft picture lies beside the benchmarks.
    auto form = std::make_unique<TUserApp01Form>(dialogs, GetProgramDir());
    form->show();
    form->SetOscilographIndex(0);
    QApplication::processEvents();
    return form;
}

TReading ReadingOf(std::uint64_t seq) {
    static const sim::TSimConfig config = sim::DefaultConfig();
    const sim::TValues v = sim::SimReading(config, seq);
    TReading reading;
    for (int i = 0; i < Rec1ValueCount; ++i)
        reading.Values[std::size_t(i)] = v[std::size_t(i)];
    return reading;
}

// Runs f once and keeps its duration in microseconds.
template <typename F> void TimeOnce(std::vector<double>& micros, F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
}

void ReportMedian(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

// An ordinary reading: the window is filling. Every 402nd completes a window; those run untimed
// and are left to the benchmark below, so that this one is the plain cycle.
void BM_ShowReading(benchmark::State& state) {
    auto form = ShownConsole();
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::uint64_t seq = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (form->SpectrumWindow().FillIndex >= 400) // the next completes the window: not timed
            form->ShowReading(ReadingOf(++seq));
        const TReading reading = ReadingOf(++seq);
        // What the last reading asked to repaint is painted between readings, as the event
        // loop does; it is not timed.
        QApplication::processEvents();
        state.ResumeTiming();
        TimeOnce(micros, [&] { form->ShowReading(reading); });
    }
    ReportMedian(state, micros);
}
BENCHMARK(BM_ShowReading)->Unit(benchmark::kMicrosecond);

// An ordinary reading and what it has the window paint, as the event loop runs them one
// after the other; the floating oscillograph open (1) or closed (0).
void BM_ShowReadingAndPaint(benchmark::State& state) {
    auto form = ShownConsole();
    if (!state.range(0))
        form->SetOscilographIndex(1);
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::uint64_t seq = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (form->SpectrumWindow().FillIndex >= 400) {
            form->ShowReading(ReadingOf(++seq));
            QApplication::processEvents();
        }
        const TReading reading = ReadingOf(++seq);
        state.ResumeTiming();
        TimeOnce(micros, [&] {
            form->ShowReading(reading);
            QApplication::processEvents();
        });
    }
    ReportMedian(state, micros);
}
BENCHMARK(BM_ShowReadingAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reading that completes a window: the Fourier computation over 401 samples, the spectrum
// drawn on the scope with the followed harmonic, and the history's new point.
void BM_ShowReadingCompletingAWindow(benchmark::State& state) {
    auto form = ShownConsole();
    std::uint64_t seq = 0;
    for (int n = 0; n <= 401; ++n) // a first spectrum, as the scope has one in use
        form->ShowReading(ReadingOf(++seq));
    std::vector<double> micros;
    micros.reserve(1 << 12);
    for (auto _ : state) {
        state.PauseTiming();
        while (form->SpectrumWindow().FillIndex < 400) // a full window of new readings
            form->ShowReading(ReadingOf(++seq));
        const TReading reading = ReadingOf(++seq);
        QApplication::processEvents();
        state.ResumeTiming();
        TimeOnce(micros, [&] { form->ShowReading(reading); });
        if (form->SpectrumWindow().FillIndex != -1) {
            state.SkipWithError("the reading did not complete the window");
            break;
        }
    }
    ReportMedian(state, micros);
}
BENCHMARK(BM_ShowReadingCompletingAWindow)->Unit(benchmark::kMicrosecond);

} // namespace
