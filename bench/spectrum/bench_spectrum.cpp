// What a new spectrum costs the scope: SetSpectrum (rescale and redraw) of the console's 101
// harmonics on its 801 x 305 panel, a repaint for a new cursor position, the two together as
// the console does them, and, to see that a
// large loaded file does not freeze the window, the same for much longer spectra. And what the
// export to a spreadsheet workbook costs, from the first automation call to the written file
// handed to the spreadsheet program.

#include "SpectrumFixture.h"

#include "Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

// Reading a pixel of the image control finishes any painting still pending on its picture.
void Settle(ScopeFixture& f) {
    benchmark::DoNotOptimize(f.Shown(100, 100));
}

// Times step() for every run, the picture settled, and reports the median beside the mean;
// prepare() runs before each step, outside the time.
template <typename Prepare, typename Step>
void Measure(benchmark::State& state, ScopeFixture& f, Prepare prepare, Step step) {
    std::vector<double> micros;
    for (auto _ : state) {
        (void)_; // counts the runs only
        prepare();
        const auto start = std::chrono::steady_clock::now();
        step();
        Settle(f);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (micros.empty())
        return;
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
}

// As the console hands a spectrum over: a fresh array every time.
TArrSpectr FreshCopy(const TArrSpectr& model) {
    TArrSpectr next = model;
    next.SetLength(model.Length());
    return next;
}

void BM_SetSpectrum(benchmark::State& state) {
    ScopeFixture f;
    const TArrSpectr model = PeakSpectrum(int(state.range(0)));
    TArrSpectr next;
    Measure(
        state, f, [&] { next = FreshCopy(model); }, [&] { f.Scope->SetSpectrum(next); });
}
BENCHMARK(BM_SetSpectrum)->Arg(101)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A new cursor position, as a click makes it.
void BM_SelectHarmonic(benchmark::State& state) {
    ScopeFixture f;
    f.Scope->SetSpectrum(PeakSpectrum(101));
    std::int32_t index = 0;
    Measure(
        state, f, [&] { index = (index + 7) % 101; }, [&] { f.Scope->SelectHarmonic(index); });
}
BENCHMARK(BM_SelectHarmonic)->Unit(benchmark::kMicrosecond);

// What the console does with each new spectrum: hands it over and selects the harmonic it
// follows again.
void BM_NewSpectrumFollowingHarmonic(benchmark::State& state) {
    ScopeFixture f;
    const TArrSpectr model = PeakSpectrum(101);
    TArrSpectr next;
    Measure(
        state, f, [&] { next = FreshCopy(model); },
        [&] {
            f.Scope->SetSpectrum(next);
            f.Scope->SelectHarmonic(4);
        });
}
BENCHMARK(BM_NewSpectrumFollowingHarmonic)->Unit(benchmark::kMicrosecond);

// The whole export of the console's spectrum, and of a long one: every call on our own
// workbook server, the .xlsx written to the temporary folder and the program started on it
// (here one that does nothing, so that no spreadsheet opens).
void BM_ExportToExcel(benchmark::State& state) {
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QByteArray savedProgram = qgetenv("WINGLOAD_SPREADSHEET");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("WINGLOAD_SPREADSHEET", "/bin/true");
    ScriptedDialogs dialogs; // a failure's message box must not wait for a click
    ScopeFixture f(dialogs);
    f.Scope->SetSpectrum(PeakSpectrum(int(state.range(0))));
    QDir folder(tmp.path());
    Measure(
        state, f,
        [&] {
            for (const QString& name : folder.entryList(QDir::Files))
                folder.remove(name);
        },
        [&] { f.Scope->ExportToExcel(); });
    if (!dialogs.Calls.empty())
        state.SkipWithError(qPrintable(dialogs.Calls[0].Text));
    else if (folder.entryList(QDir::Files).size() != 1)
        state.SkipWithError("the export wrote no workbook");
    for (const auto& [name, value] :
         {std::pair{"TMPDIR", savedTmp}, std::pair{"WINGLOAD_SPREADSHEET", savedProgram}})
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
}
BENCHMARK(BM_ExportToExcel)->Arg(101)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
