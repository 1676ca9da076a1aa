// The client window, and the whole program with the console, polling wingload-sim every 20 ms
// with the event loop running: the CPU time one reading costs the whole process, painting
// included. ./run bench runs it offscreen and under Xvfb (xvfb-run -a -s "-screen 0
// 1920x1080x24" env QT_QPA_PLATFORM=xcb build/bin/bench_polling), which gives the figure a
// user's desktop gives: on the offscreen platform the painting is the same, only the display
// server, and what reaching it costs, is missing.

#include "ClientMatchers.h"
#include "Common.h"
#include "Dialogs.h"
#include "Main.h"
#include "PollingRun.h"
#include "Program.h"
#include "ReadingFeed.h"
#include "SimProcess.h"
#include "SpectrogramForm.h"
#include "UserApp01Main.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// The display is reached as the program reaches it: chosen before the application object,
// which the benchmarks' shared main creates.
const bool DisplayChosen = (ChooseDisplayTransfer(), true);

constexpr int kReadings = 250; // five seconds at 20 ms

// Polls at 20 ms and measures. The meter counts each reading as the last subscriber of the
// feed, after those the program has (the console, or none for the client window alone).
void MeasurePolling(benchmark::State& state, TClientForm& form, TReadingFeed& feed,
                    int settleReadings = 10) {
    TPollingMeter meter;
    const TReadingFeed::TToken token = feed.Subscribe([&](const TReading&) { meter.Reading(); });
    form.edTimerValue->setText("20");
    form.cboBoxReadTimer->setCurrentIndex(1);
    // The first readings settle the windows (fonts, layouts, caches; the spectrogram's first
    // full window of readings); they are not counted.
    meter.Measure(settleReadings, 10 + settleReadings * 0.02); // 20 ms each, and slack

    TPollingCost total;
    while (state.KeepRunning()) {
        const TPollingCost cost = meter.Measure(kReadings, 60);
        if (cost.TimedOut) {
            state.SkipWithError("the readings did not come");
            break;
        }
        total.Readings += cost.Readings;
        total.CpuSeconds += cost.CpuSeconds;
        total.SystemSeconds += cost.SystemSeconds;
        total.WallSeconds += cost.WallSeconds;
    }
    form.cboBoxReadTimer->setCurrentIndex(0);
    feed.Unsubscribe(token);
    form.Button2Click();
    if (total.Readings > 0) {
        state.counters["cpu_ms_per_reading"] = 1e3 * total.CpuSeconds / total.Readings;
        state.counters["sys_ms_per_reading"] = 1e3 * total.SystemSeconds / total.Readings;
        state.counters["wall_ms_per_reading"] = 1e3 * total.WallSeconds / total.Readings;
        state.counters["cpu_share"] = total.CpuSeconds / total.WallSeconds;
    }
    state.SetLabel(QGuiApplication::platformName().toStdString());
}

// The client window alone, its readings going to nobody but the meter.
void BM_ClientWindowPolling(benchmark::State& state) {
    SimProcess sim;
    QtDialogs dialogs;
    TReadingFeed feed;
    TClientForm form(feed, dialogs);
    form.show();
    if (!StartAndLogIn(sim, form)) {
        state.SkipWithError("wingload-sim did not start or refused the login");
        return;
    }
    MeasurePolling(state, form, feed);
}
BENCHMARK(BM_ClientWindowPolling)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole program, made as its entry makes it but without the stored settings: the client
// window and the console shown beside it, every reading going past the recorder (not
// recording) and moving the gauges, filling the spectrum window and completing one every
// 402nd; with the floating oscillograph following "Виброметр 0" (1) or closed (0), or closed
// and the spectrogram window open beside the console (2), its six strips shown and a set of
// spectra every 10 readings from its first full window of 401 on.
void BM_ProgramPolling(benchmark::State& state) {
    SimProcess sim;
    TProgramOptions options;
    options.StoredSettings = false;
    TProgram program(options);
    TClientForm& form = program.Client();
    TUserApp01Form& console = program.Console();
    program.Show();
    console.move(form.geometry().right() + 20, 0);
    console.show();
    if (state.range(0) == 1)
        console.SetOscilographIndex(0);
    const bool spectrogram = state.range(0) == 2;
    if (spectrogram)
        program.ShowSpectrogram().move(0, console.geometry().bottom() + 20);
    if (!StartAndLogIn(sim, form)) {
        state.SkipWithError("wingload-sim did not start or refused the login");
        return;
    }
    MeasurePolling(state, form, program.Feed(), spectrogram ? 420 : 10);
}
BENCHMARK(BM_ProgramPolling)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
