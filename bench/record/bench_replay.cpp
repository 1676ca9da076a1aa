// wingload-sim replaying a long recording: 12 hours of readings at 20 ms (some 300 MB), made
// once per run in a temporary folder. The time is from starting the simulator until it
// reports its port (the replay is ready), and cpu_s_to_listen the processor time the simulator
// took for it, which a busy machine does not inflate; peak_rss_MB is the most memory the simulator
// held, up to the end of serving the first readings; us_per_reading is the whole exchange of one
// reading served at full speed, request to block. BM_ReplayLine is the simulator's own work
// for one reading of it.

#include "Rec1Block.h"
#include "Recording.h"
#include "RecordingReader.h"
#include "SimSignals.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include <unistd.h>

namespace {

constexpr std::int64_t Readings = 12 * 3600 * 50;
constexpr int Served = 20000;
constexpr int Tails = 2400; // distinct value lines, the altitude's period

const QString User = QStringLiteral("pilot");
const QString Password = QStringLiteral("bench-replay");

// The values of reading seq as a client recorded them from the simulator, ",v0,...,v11\r\n".
std::string Tail(std::uint64_t seq) {
    static const sim::TSimConfig config = sim::DefaultConfig();
    const sim::TValues v = sim::SimReading(config, seq);
    std::string tail;
    for (const double value : v) {
        tail += ',';
        AppendValueText(tail, sim::ValueAsRead(value));
    }
    return tail + "\r\n";
}

bool WriteRecording(const QString& name) {
    std::vector<std::string> tails;
    tails.reserve(Tails);
    for (int i = 0; i < Tails; ++i)
        tails.push_back(Tail(std::uint64_t(i)));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::string out(RecordingHeader().constData(), std::size_t(RecordingHeader().size()));
    const std::int64_t start = QDateTime(QDate(2026, 12, 21), QTime(8, 0)).toMSecsSinceEpoch();
    std::string second;
    for (std::int64_t n = 0; n < Readings; ++n) {
        const std::int64_t ms = start + 20 * n;
        if (ms % 1000 == 0 || second.empty())
            second = QDateTime::fromMSecsSinceEpoch(ms - ms % 1000)
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss."))
                         .toStdString();
        out += second;
        out += char('0' + ms % 1000 / 100);
        out += char('0' + ms % 100 / 10);
        out += char('0' + ms % 10);
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, ",\"%08lld\"", static_cast<long long>(n) + 1);
        out += stamp;
        out += tails[std::size_t(n % Tails)];
        if (out.size() > (1 << 20)) {
            if (file.write(out.data(), qint64(out.size())) != qint64(out.size()))
                return false;
            out.clear();
        }
    }
    return file.write(out.data(), qint64(out.size())) == qint64(out.size());
}

// The recording, made on first use; empty when it could not be written.
const QString& LongRecording() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_replay-XXXXXX"));
    static const QString name = [] {
        const QString file = dir.filePath(QStringLiteral("twelve-hours.csv"));
        return dir.isValid() && WriteRecording(file) ? file : QString();
    }();
    return name;
}

// The peak resident memory of a process in MB, from the kernel's count.
double PeakRssMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    return -1;
}

// The processor time a process has taken so far, in seconds, user and system.
double CpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A client that logs in and fetches readings; the time per reading served, or -1.
double ServeReadings(int port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000))
        return -1;
    QByteArray in;
    auto take = [&](qsizetype n) {
        while (in.size() < n)
            if (!socket.waitForReadyRead(10000))
                return false;
            else
                in += socket.readAll();
        in.remove(0, n);
        return true;
    };
    socket.write("CNN:" + User.toUtf8() + ":" + Password.toUtf8() + "\r\n");
    if (!take(5))
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Served; ++i) {
        socket.write("SRV:GET:REC1\r\n");
        if (!take(5 + Rec1Size) || !in.isEmpty())
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1000 / Served;
}

void BM_ReplayListens(benchmark::State& state) {
    const QString& file = LongRecording();
    if (file.isEmpty()) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    double rss = 0, perReading = 0, cpu = 0;
    for (auto _ : state) {
        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINGLOAD_SIM_PASSWORD"), Password);
        sim.setProcessEnvironment(env);
        sim.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        sim.start(QStringLiteral(WINGLOAD_SIM_PATH),
                  {"--port", "0", "--user", User, "--replay", file, "--speed", "10000"});
        QByteArray out;
        while (!out.contains('\n') && sim.state() != QProcess::NotRunning &&
               timer.elapsed() < 600000) {
            sim.waitForReadyRead(10);
            out += sim.readAllStandardOutput();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cpu = CpuSeconds(sim.processId());
        if (!out.startsWith("PORT ")) {
            state.SkipWithError("wingload-sim did not listen");
            break;
        }
        perReading = ServeReadings(out.mid(5).trimmed().toInt());
        rss = PeakRssMb(sim.processId());
        sim.terminate();
        sim.waitForFinished(10000);
        if (perReading < 0) {
            state.SkipWithError("the replay did not serve its readings");
            break;
        }
    }
    state.counters["cpu_s_to_listen"] = cpu;
    state.counters["peak_rss_MB"] = rss;
    state.counters["us_per_reading"] = perReading;
    state.counters["file_MB"] = double(QFile(file).size()) / (1 << 20);
}
BENCHMARK(BM_ReplayListens)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One line of the long recording read and made into the record the replay serves: what the
// replay does for each reading it serves (the whole file used to go so before it listened).
void BM_ReplayLine(benchmark::State& state) {
    const QString& file = LongRecording();
    TRecordingReader reader;
    QString error;
    if (file.isEmpty() || !reader.Open(file, error)) {
        state.SkipWithError("cannot read the recording");
        return;
    }
    TRecordedReading reading;
    std::array<std::string_view, Rec1ValueCount> texts;
    QByteArray block;
    for (auto _ : state) {
        if (reader.Next(reading) != TRecordingReader::TStep::Reading) {
            state.PauseTiming();
            reader.Seek(reader.FirstPosition());
            state.ResumeTiming();
            continue;
        }
        for (int i = 0; i < Rec1ValueCount; ++i)
            texts[std::size_t(i)] = reader.ValueText(i);
        if (!sim::ReplayRec1(reading, texts, block, error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(block.constData());
    }
}
BENCHMARK(BM_ReplayLine)->Unit(benchmark::kMicrosecond);

} // namespace
