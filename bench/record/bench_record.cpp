// What recording adds to the reading cycle: the reading's line made (local time, quoted stamp,
// twelve shortest round-trip values) and written to the file with one write. The file is
// started afresh now and then, untimed, so that a run does not fill the disk.

#include "Common.h"
#include "Recorder.h"
#include "SimSignals.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

namespace {

constexpr std::size_t ReadingsPerFile = 20000;

TReading SimulatedReading(std::uint64_t seq) {
    static const sim::TSimConfig config = [] {
        sim::TSimConfig c = sim::DefaultConfig();
        c.FullPrecision = true; // every digit of a double: the longest ordinary texts
        c.Noise = 0.3;
        return c;
    }();
    const sim::TValues v = sim::SimReading(config, seq);
    TReading reading;
    reading.Stamp = QString::number(seq % 100000000).rightJustified(8, QLatin1Char('0'));
    for (int i = 0; i < Rec1ValueCount; ++i)
        reading.Values[std::size_t(i)] = v[std::size_t(i)];
    return reading;
}

// Records readings made beforehand by make (taking one in hand is timed with it: a copy of a
// few dozen bytes).
void RecordReadings(benchmark::State& state, const std::function<TReading(std::uint64_t)>& make) {
    std::vector<TReading> readings;
    for (std::uint64_t seq = 1; seq <= 1024; ++seq)
        readings.push_back(make(seq));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_record-XXXXXX"));
    const QString name = dir.filePath(QStringLiteral("session.csv"));
    TRecorder recorder;
    QString error;
    std::size_t n = 0;
    for (auto _ : state) {
        if (n % ReadingsPerFile == 0) {
            state.PauseTiming();
            recorder.Close();
            QFile::remove(name);
            if (!recorder.Open(name, error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            state.ResumeTiming();
        }
        const TReading reading = readings[n++ % readings.size()];
        recorder.Record(reading);
    }
    if (n > 0 && !recorder.IsRecording())
        state.SkipWithError("recording stopped");
}

// An ordinary reading of the simulator, its vibrometers with every digit of their doubles.
void BM_RecordReading(benchmark::State& state) {
    RecordReadings(state, SimulatedReading);
}
BENCHMARK(BM_RecordReading)->Unit(benchmark::kMicrosecond);

// The slowest texts there are: values at the ends of the long double range, whose shortest
// digits take the longest to find, and a stamp that must be quoted.
void BM_RecordExtremeReading(benchmark::State& state) {
    RecordReadings(state, [](std::uint64_t seq) {
        TReading reading;
        reading.Stamp = QStringLiteral("a,\"b\"\r\n");
        for (int i = 0; i < Rec1ValueCount; ++i)
            reading.Values[std::size_t(i)] =
                (i % 2 ? std::numeric_limits<Extended>::max()
                       : std::numeric_limits<Extended>::denorm_min() * Extended(seq % 1000 + 1)) /
                Extended(i + 1);
        return reading;
    });
}
BENCHMARK(BM_RecordExtremeReading)->Unit(benchmark::kMicrosecond);

} // namespace
