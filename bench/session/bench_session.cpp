// A replay of a long recording: about 300 MB (a whole day at 20 ms) opened, jumped into at its
// middle, and played at 10x. Each reports the process's peak resident memory (peak_rss_mib,
// started afresh before each measured step) besides its time; the replay its readings per
// second of CPU and the CPU time one reading takes through the feed, and how many times over
// it keeps up with 10x (a 20 ms recording at 10x is 500 readings a second).

#include "ProcessMemory.h"
#include "Recording.h"
#include "ReplaySource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>

namespace {

constexpr qint64 RecordingBytes = 300LL << 20;
constexpr int PeriodMs = 20;

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class TStepClock final : public TSessionClock {
public:
    std::int64_t MonotonicMs() const override { return Ms; }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    std::int64_t Ms = 0;
};

// 20 ms apart, every minute's times written out.
std::string TimeOf(qint64 n) {
    const qint64 ms = n * PeriodMs;
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-21 %02lld:%02lld:%02lld.%03lld", ms / 3600000 % 24,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

const QString& LongRecording() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_session-XXXXXX"));
    static const QString name = [] {
        QString path = dir.filePath(QStringLiteral("long.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(RecordingHeader()) < 0)
            return QString();
        std::string block;
        TRecordedValues values{};
        qint64 written = 0;
        for (qint64 n = 0; written < RecordingBytes; ++n) {
            for (int i = 0; i < Rec1ValueCount; ++i)
                values[std::size_t(i)] = (n + 1) / 3.0L + i / 7.0L;
            AppendRecordLine(block, TimeOf(n), 1 + int(n / 200000),
                             QString::number(n % 100000000).rightJustified(8, QLatin1Char('0')),
                             values);
            if (block.size() >= (1U << 20)) {
                if (file.write(block.data(), qint64(block.size())) != qint64(block.size()))
                    return QString();
                written += qint64(block.size());
                block.clear();
            }
        }
        return path;
    }();
    return name;
}

void BM_OpenLongReplay(benchmark::State& state) {
    const QString& name = LongRecording();
    if (name.isEmpty()) {
        state.SkipWithError("the recording could not be written");
        return;
    }
    TReadingFeed feed;
    TStepClock clock;
    qint64 peakKib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        state.ResumeTiming();
        TReplaySource replay(feed, clock);
        if (const TStatus opened = replay.Open(name); !opened) {
            state.SkipWithError(qPrintable(opened.Reason()));
            break;
        }
        benchmark::DoNotOptimize(replay.DurationMs());
        state.PauseTiming();
        peakKib = std::max(peakKib, StatusKib("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["peak_rss_mib"] = double(peakKib) / 1024.0;
    state.counters["file_mib"] = double(QFile(name).size()) / double(1 << 20);
}
BENCHMARK(BM_OpenLongReplay)->Unit(benchmark::kMillisecond);

// From a replay opened at its start to the first reading at the middle.
void BM_JumpToMiddle(benchmark::State& state) {
    const QString& name = LongRecording();
    TReadingFeed feed;
    TStepClock clock;
    std::int64_t got = 0;
    feed.Subscribe([&got](const TReading&) { ++got; });
    qint64 peakKib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TReplaySource replay(feed, clock);
        if (const TStatus opened = replay.Open(name); !opened) {
            state.SkipWithError(qPrintable(opened.Reason()));
            break;
        }
        ResetPeak();
        state.ResumeTiming();
        if (!replay.SeekFraction(0.5) || !replay.Step()) {
            state.SkipWithError("the jump found no reading");
            break;
        }
        state.PauseTiming();
        peakKib = std::max(peakKib, StatusKib("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["peak_rss_mib"] = double(peakKib) / 1024.0;
    state.counters["readings"] = double(got);
}
BENCHMARK(BM_JumpToMiddle)->Unit(benchmark::kMillisecond);

// Ten seconds of the program's ticks at 10x: 5000 readings through the feed to a subscriber
// that keeps the last one, as the console would.
void BM_Replay10x(benchmark::State& state) {
    const QString& name = LongRecording();
    TReadingFeed feed;
    TReading last;
    feed.Subscribe([&last](const TReading& r) { last = r; });
    TStepClock clock;
    TReplaySource replay(feed, clock);
    if (const TStatus opened = replay.Open(name); !opened) {
        state.SkipWithError(qPrintable(opened.Reason()));
        return;
    }
    replay.SetSpeed(10);
    replay.Play();
    std::int64_t readings = 0;
    double cpu = 0;
    for (auto _ : state) {
        const std::int64_t before = replay.Published();
        const double start = CpuSeconds();
        for (int tick = 0; tick < 10000 / TReplaySource::TickMs; ++tick) {
            clock.Ms += TReplaySource::TickMs;
            replay.Tick();
        }
        cpu += CpuSeconds() - start;
        readings += replay.Published() - before;
        if (replay.State() != TReplaySource::TState::Playing) {
            state.SkipWithError("the replay stopped");
            break;
        }
    }
    const double perSecond = cpu > 0 ? double(readings) / cpu : 0;
    state.counters["readings_per_s"] = perSecond;
    state.counters["cpu_us_per_reading"] = readings > 0 ? cpu * 1e6 / double(readings) : 0;
    state.counters["x_keeping_up"] = perSecond / (10.0 * 1000 / PeriodMs);
    state.counters["peak_rss_mib"] = double(StatusKib("VmHWM")) / 1024.0;
}
BENCHMARK(BM_Replay10x)->Unit(benchmark::kMillisecond);

} // namespace
