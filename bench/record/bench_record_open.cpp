// Opening a long recording to go on with it (wingload --record on an existing file): a
// recording of about 300 MB, a whole day at 20 ms, opened and closed again. The time, and the
// memory the open takes at its peak over what the process held before (peak_mib).

#include "Common.h"
#include "ProcessMemory.h"
#include "Recorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

constexpr qint64 RecordingBytes = 300LL << 20;

// The recording, written once for the whole run: lines of full-precision values.
const QString& LongRecording() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_record_open-XXXXXX"));
    static const QString name = [] {
        QString path = dir.filePath(QStringLiteral("long.csv"));
        std::string block;
        TReading r;
        for (int n = 0; block.size() < (1U << 20); ++n) {
            r.Stamp = QString::number(n).rightJustified(8, QLatin1Char('0'));
            for (int i = 0; i < Rec1ValueCount; ++i)
                r.Values[std::size_t(i)] = (n + 1) / 3.0L + i / 7.0L;
            AppendRecordLine(block, "2026-12-21 10:00:00.000", 1, r.Stamp, r.Values);
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(RecordingHeader()) < 0)
            return QString();
        for (qint64 written = 0; written < RecordingBytes; written += qint64(block.size()))
            if (file.write(block.data(), qint64(block.size())) != qint64(block.size()))
                return QString();
        return path;
    }();
    return name;
}

void BM_OpenLongRecording(benchmark::State& state) {
    const QString& name = LongRecording();
    if (name.isEmpty()) {
        state.SkipWithError("the recording could not be written");
        return;
    }
    const qint64 size = QFile(name).size();
    qint64 peakKib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool measured = ResetPeak();
        const qint64 before = StatusKib("VmRSS");
        state.ResumeTiming();
        TRecorder recorder;
        QString error;
        if (!recorder.Open(name, error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        recorder.Close();
        state.PauseTiming();
        if (measured)
            peakKib = std::max(peakKib, StatusKib("VmHWM") - before);
        state.ResumeTiming();
    }
    if (QFile(name).size() != size)
        state.SkipWithError("the open changed the recording");
    state.counters["peak_mib"] = double(peakKib) / 1024.0;
    state.counters["file_mib"] = double(size) / double(1 << 20);
}
BENCHMARK(BM_OpenLongRecording)->Unit(benchmark::kMillisecond);

} // namespace
