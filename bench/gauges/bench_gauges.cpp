// What one reading costs the gauges: SetValue with a redraw for all eight console gauges on
// an 800 x 560 picture, and for one gauge of each kind; and the same for readings near 1e4932,
// whose fixed-point text on a line gauge runs to thousands of digits.

#include "ConsoleGauges.h"
#include "ImageControl.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

// The gauges' boxes, which the sensor table's zones never open.
QtDialogs Messages;

std::unique_ptr<ImageControl> MakePicture() {
    auto control = std::make_unique<ImageControl>();
    control->resize(800, 560);
    Bitmap picture(800, 560);
    for (int y = 0; y < 560; ++y)
        for (int x = 0; x < 800; ++x)
            picture.SetPixel(x, y, RGB(90 + x % 100, 120 + y % 90, 150 + (x + y) % 80));
    control->SetPictureBitmap(picture);
    return control;
}

// A value that walks the scale so that every redraw changes the lamp, bar or arc.
Extended Walk(const TSensorConfig& row, long step) {
    const Extended span = row.MaxValue - row.MinValue;
    return row.MinValue + span * Extended(step % 97) / 96;
}

void ReportMedian(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty())
        return;
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
}

// Readings near the top of the Extended range that differ in their last bits. The ring
// gauges refuse them (they are above every scale) and would not redraw, so they keep walking
// their scales: every gauge redraws for every reading.
Extended Huge(const TSensorConfig& row, long step) {
    if (row.Kind != 'L')
        return Walk(row, step);
    return 1e4932L * (1 - Extended(step % 97) * 0x1p-40L) * (step % 2 != 0 ? -1 : 1);
}

using ReadingOf = std::function<Extended(const TSensorConfig&, long)>;

void AllEightGauges(benchmark::State& state, const ReadingOf& reading) {
    auto image = MakePicture();
    ConsoleGauges gauges(image.get(), Messages);
    std::vector<double> micros;
    long step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < SensorTable.size(); ++i)
            gauges.SetValue(i, reading(SensorTable[i], step + long(i) * 13));
        // Reading the pixels finishes any painting still pending on the picture.
        benchmark::DoNotOptimize(image->PictureBitmap()->Pixel(60, 360));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        ++step;
    }
    ReportMedian(state, micros);
}

void BM_AllEightGauges(benchmark::State& state) {
    AllEightGauges(state, Walk);
}
BENCHMARK(BM_AllEightGauges)->Unit(benchmark::kMicrosecond);

void BM_AllEightGaugesHugeReading(benchmark::State& state) {
    AllEightGauges(state, Huge);
}
BENCHMARK(BM_AllEightGaugesHugeReading)->Unit(benchmark::kMicrosecond);

void OneLineGauge(benchmark::State& state, const ReadingOf& reading) {
    auto image = MakePicture();
    ConsoleGauges gauges(image.get(), Messages);
    long step = 0;
    for (auto _ : state) {
        gauges.SetValue(0, reading(SensorTable[0], step++));
        benchmark::DoNotOptimize(image->PictureBitmap()->Pixel(300, 30));
    }
}

void BM_OneLineGauge(benchmark::State& state) {
    OneLineGauge(state, Walk);
}
BENCHMARK(BM_OneLineGauge)->Unit(benchmark::kMicrosecond);

void BM_OneLineGaugeHugeReading(benchmark::State& state) {
    OneLineGauge(state, Huge);
}
BENCHMARK(BM_OneLineGaugeHugeReading)->Unit(benchmark::kMicrosecond);

void BM_OneRingGauge(benchmark::State& state) {
    auto image = MakePicture();
    ConsoleGauges gauges(image.get(), Messages);
    long step = 0;
    for (auto _ : state) {
        gauges.SetValue(6, Walk(SensorTable[6], step++));
        benchmark::DoNotOptimize(image->PictureBitmap()->Pixel(60, 360));
    }
}
BENCHMARK(BM_OneRingGauge)->Unit(benchmark::kMicrosecond);

} // namespace
