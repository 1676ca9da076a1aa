// The spectrogram's cost per reading, with the simulator's default signals on all six
// vibrometers and a full window of readings before the clock starts:
//   BM_WindowReading/K   the window shown with its six strips: the spectra, the colours, the
//                        scroll and the panels (what the event loop paints afterwards is not
//                        in it, as in the console's benchmark);
//   BM_WindowReadingPainted/K  the same and the paint that the event loop then runs;
//   BM_EngineReading/K   the sliding spectra alone, as while the window is hidden;
//   BM_Scroll*           one scroll of a strip's picture: our 8-bit picture moved by one copy
//                        of its bytes, beside the canvas's copy of a 24-bit bitmap of the size.

#include "Bitmap.h"
#include "Canvas.h"
#include "Dialogs.h"
#include "SimSignals.h"
#include "SlidingSpectra.h"
#include "SpectrogramForm.h"
#include "StripPicture.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A period of the simulator's readings, to be handed round again and again.
const std::vector<TReading>& Readings() {
    static const std::vector<TReading> readings = [] {
        const sim::TSimConfig config = sim::DefaultConfig();
        std::vector<TReading> r(sim::kPeriod * 3);
        for (std::size_t j = 0; j < r.size(); ++j) {
            const sim::TValues v = sim::SimReading(config, j);
            for (int i = 0; i < Rec1ValueCount; ++i)
                r[j].Values[std::size_t(i)] = v[std::size_t(i)];
        }
        return r;
    }();
    return readings;
}

// The window's own work for a reading, as the console's benchmark takes it: what AddReading
// does; with paint, also the paint the event loop runs after it (every strip's changed part).
void WindowReading(benchmark::State& state, bool paint) {
    QtDialogs dialogs;
    TSpectrogramForm form(dialogs);
    form.seStepChange(int(state.range(0)));
    form.show();
    QApplication::processEvents();
    const std::vector<TReading>& readings = Readings();
    std::int64_t j = 0;
    for (; j < TSlidingSpectra::WindowSize + 200; ++j)
        form.AddReading(readings[std::size_t(j) % readings.size()], j * 20);
    QApplication::processEvents();
    for (auto _ : state) {
        form.AddReading(readings[std::size_t(j) % readings.size()], j * 20);
        if (paint)
            QApplication::processEvents();
        ++j;
    }
}

void BM_WindowReading(benchmark::State& state) {
    WindowReading(state, false);
}
BENCHMARK(BM_WindowReading)->Arg(10)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WindowReadingPainted(benchmark::State& state) {
    WindowReading(state, true);
}
BENCHMARK(BM_WindowReadingPainted)->Arg(10)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EngineReading(benchmark::State& state) {
    ScriptedDialogs messages;
    TSlidingSpectra spectra(messages);
    spectra.SetStep(int(state.range(0)));
    const std::vector<TReading>& readings = Readings();
    std::int64_t j = 0;
    for (; j < TSlidingSpectra::WindowSize; ++j)
        spectra.AddReading(readings[std::size_t(j) % readings.size()], j * 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            spectra.AddReading(readings[std::size_t(j) % readings.size()], j * 20));
        ++j;
    }
}
BENCHMARK(BM_EngineReading)->Arg(10)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScrollIndexedPicture(benchmark::State& state) {
    TStripPicture picture(TSlidingSpectra::HarmonicCount, TSlidingSpectra::DefaultVisibleRows);
    std::vector<double> row(TSlidingSpectra::HarmonicCount, 1.0);
    for (auto _ : state)
        picture.AddRow(row.data());
}
BENCHMARK(BM_ScrollIndexedPicture)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScrollCanvasCopy(benchmark::State& state) {
    const int w = TSlidingSpectra::HarmonicCount * TStripPicture::BinWidth;
    const int h = TSlidingSpectra::DefaultVisibleRows;
    Bitmap picture(w, h);
    Bitmap scratch(w, h);
    for (auto _ : state) {
        // Up by one row through a second bitmap, as a copy within one bitmap may overlap.
        scratch.GetCanvas().CopyRect(Rect(0, 0, w, h - 1), picture.GetCanvas(), Rect(0, 1, w, h));
        picture.GetCanvas().CopyRect(Rect(0, 0, w, h - 1), scratch.GetCanvas(),
                                     Rect(0, 0, w, h - 1));
        benchmark::DoNotOptimize(picture.Image().constBits());
    }
}
BENCHMARK(BM_ScrollCanvasCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
