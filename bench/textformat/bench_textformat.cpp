// What a line gauge's value text costs: Format("%6.3f") of an ordinary reading and of readings
// at the far ends of the Extended range, whose fixed-point text runs to thousands of digits
// (every one of them exact, though the gauge shows only the first few dozen).

#include "TextFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr std::size_t Count = 97;

// Readings of one kind that differ in their last bits, so that no text repeats from one call
// to the next.
std::array<Extended, Count> Readings(Extended base) {
    std::array<Extended, Count> v{};
    for (std::size_t i = 0; i < Count; ++i)
        v[i] = base * (1 - Extended(i) * 0x1p-40L) * (i % 2 != 0 ? -1 : 1);
    return v;
}

constexpr Extended Ordinary = 5.732051L;
constexpr Extended Huge = 1e4932L;

const QString GaugeFormat = QStringLiteral("%6.3f");

void BM_GaugeValueText(benchmark::State& state, Extended base) {
    const std::array<Extended, Count> v = Readings(base);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format(GaugeFormat, v[i]));
        i = (i + 1) % Count;
    }
}
BENCHMARK_CAPTURE(BM_GaugeValueText, ordinary, Ordinary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GaugeValueText, near_1e4932, Huge)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GaugeValueText, largest, std::numeric_limits<Extended>::max())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GaugeValueText, near_1e300, 1e300L)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GaugeValueText, subnormal, 1e-4940L)->Unit(benchmark::kMicrosecond);

double Median(std::vector<double>& micros) {
    std::nth_element(micros.begin(), micros.begin() + std::ptrdiff_t(micros.size() / 2),
                     micros.end());
    return micros[micros.size() / 2];
}

template <typename F> double Micros(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

// An ordinary text and one near 1e4932 in turn, each timed alone, so that both medians come
// from the same moments of a busy machine; x_ordinary is their ratio.
void BM_HugeBesideOrdinaryText(benchmark::State& state) {
    const std::array<Extended, Count> ordinary = Readings(Ordinary);
    const std::array<Extended, Count> huge = Readings(Huge);
    std::vector<double> ordinaryMicros, hugeMicros;
    std::size_t i = 0;
    for (auto _ : state) {
        ordinaryMicros.push_back(
            Micros([&] { benchmark::DoNotOptimize(Format(GaugeFormat, ordinary[i])); }));
        hugeMicros.push_back(
            Micros([&] { benchmark::DoNotOptimize(Format(GaugeFormat, huge[i])); }));
        i = (i + 1) % Count;
    }
    if (ordinaryMicros.empty())
        return;
    const double o = Median(ordinaryMicros);
    const double h = Median(hugeMicros);
    state.counters["ordinary_us"] = o;
    state.counters["huge_us"] = h;
    state.counters["x_ordinary"] = o > 0 ? h / o : 0;
}
BENCHMARK(BM_HugeBesideOrdinaryText)->Unit(benchmark::kMicrosecond);

} // namespace
