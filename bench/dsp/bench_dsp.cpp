// The Fourier engine on the console's call: 401 samples (400 intervals) every 402nd reading.
// Goal: TDTF03::Compute in at most 0.1 ms median, at least 150 times faster than the direct
// evaluation (one sine-and-cosine call per harmonic and grid point) of the same samples.
//
// In one run: the direct evaluation with each rule, the bare extended-precision transform of
// 400 points (the floor of any way of computing these sums), then the engine. The engine's rows
// carry two ratios, taken from thread CPU time, which load on a shared machine disturbs less
// than wall time: x_direct, the direct evaluation's median time over the engine's time, and
// x_fftw, the engine's time over the bare transform's median time.

#include "DTF03.h"
#include "DTF03Direct.h"
#include "Dialogs.h"
#include "RealDft.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int High = 400;

// The engine's boxes, which these valid intervals never open.
QtDialogs Messages;

std::vector<Extended> Samples() {
    std::mt19937_64 gen(42);
    std::normal_distribution<double> noise(0, 0.2);
    std::vector<Extended> f(High + 1);
    for (int k = 0; k <= High; ++k) {
        const Extended t = Extended(k) / High;
        f[k] = 1.5L + std::sin(TDTF03::TwoPi * 7 * t) + 0.3L * std::cos(TDTF03::TwoPi * 40 * t) +
               noise(gen);
    }
    return f;
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// CPU seconds per iteration of each repetition of the reference rows so far.
std::map<std::string, std::vector<double>> Reference;

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Runs body per iteration and returns its CPU seconds per iteration.
template <class Body> double Timed(benchmark::State& state, Body body) {
    const double start = ThreadSeconds();
    for (auto _ : state)
        body();
    return (ThreadSeconds() - start) /
           double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_Direct(benchmark::State& state) {
    const auto rule = std::uint8_t(state.range(0));
    const std::vector<Extended> f = Samples();
    const double t = Timed(state, [&] {
        TDirectDTF03 r = DirectDTF03(f.data(), High, 0, 1, TIntegrationRule(rule));
        benchmark::DoNotOptimize(r.MaxAmplitude);
    });
    Reference["direct" + std::to_string(rule)].push_back(t);
}
BENCHMARK(BM_Direct)->ArgName("rule")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareTransform(benchmark::State& state) {
    const std::vector<Extended> f = Samples();
    TRealDft dft;
    if (!dft.Prepare(High)) {
        state.SkipWithError("no memory for the transform");
        return;
    }
    std::copy(f.begin(), f.begin() + High, dft.Input(0));
    const double t = Timed(state, [&] {
        dft.Run(0);
        benchmark::DoNotOptimize(dft.Output(0)[1]);
    });
    Reference["fftw"].push_back(t);
}
BENCHMARK(BM_BareTransform)->Unit(benchmark::kMicrosecond);

void SetRatios(benchmark::State& state, int rule, double seconds) {
    const double direct = Median(Reference["direct" + std::to_string(rule)]);
    const double fftw = Median(Reference["fftw"]);
    if (direct > 0)
        state.counters["x_direct"] = direct / seconds;
    if (fftw > 0)
        state.counters["x_fftw"] = seconds / fftw;
}

// The engine as the console keeps it: the first call has sized its tables and planned its
// transforms, and each call after computes every harmonic afresh.
void BM_Compute(benchmark::State& state) {
    const auto rule = std::uint8_t(state.range(0));
    const Extended argStart = state.range(1) == 0 ? 0 : -0.37L;
    const std::vector<Extended> f = Samples();
    TDTF03 engine(Messages);
    engine.IntegrationRule = TIntegrationRule(rule);
    engine.SetArgEnd(argStart + 1);
    engine.SetArgStart(argStart);
    engine.Compute(f, High);
    const double t = Timed(state, [&] {
        engine.Compute(f, High);
        benchmark::DoNotOptimize(engine.MaxAmplitude);
    });
    SetRatios(state, rule, t);
}
BENCHMARK(BM_Compute)
    ->ArgNames({"rule", "shifted"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// A new engine's first call: the tables sized and the transforms planned, once per length.
void BM_FirstCompute(benchmark::State& state) {
    const auto rule = std::uint8_t(state.range(0));
    const std::vector<Extended> f = Samples();
    const double t = Timed(state, [&] {
        TDTF03 engine(Messages);
        engine.IntegrationRule = TIntegrationRule(rule);
        engine.SetArgEnd(1);
        engine.Compute(f, High);
        benchmark::DoNotOptimize(engine.MaxAmplitude);
    });
    SetRatios(state, rule, t);
}
BENCHMARK(BM_FirstCompute)->ArgName("rule")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
