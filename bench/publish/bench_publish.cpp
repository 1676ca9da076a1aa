// The load test of publishing: a real mosquitto of its own (the tests' broker, made from the
// shipped configuration), the publisher stand-in publishing a reading every 20 ms, and 200
// subscribers of the load tool, each its own libmosquitto client with QoS 1.
//
// BM_SteadyPublishing: 60 s. Every reading must reach every subscriber once, in order, none
// lost; the figures are the delay from the Publish call to a subscriber's receipt (median,
// 99th percentile, worst) and the publisher's CPU time per reading, beside a run of the stand-in
// that makes the same readings without publishing them.
// BM_BrokerRestart: 20 s, the broker killed after 5 s and started again 3 s later. The
// figures are the publisher's longest Publish call (and the longest while the broker was
// away, and whether the longest one waited or was preempted), the ticks its schedule missed,
// the readings counted as not published, and how soon after the broker's return it published
// again. Readings must have been counted as not published, publishing must resume, and no
// subscriber may lose a reading while it stays connected.
//
// A broken check fails the program (after the table's figures are written). A missed tick is
// a figure, not a check: on a machine busier than it has cores, the stand-in misses ticks
// without publishing at all.
// WL_PUBLISH_BENCH_SECONDS shortens the steady phase for a trial run.

#include "MqttPayload.h"
#include "TestBroker.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int Subscribers = 200;
constexpr int LoadThreads = 4;
const QString Prefix = QStringLiteral("wingload/bench");
bool ChecksFailed = false;

void Check(bool ok, const char* what) {
    if (!ok) {
        ChecksFailed = true;
        std::fprintf(stderr, "bench_publish: %s\n", what);
    }
}

// The next line of the process's output; empty when none came in time.
QByteArray Line(QProcess& p, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!p.canReadLine()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !p.waitForReadyRead(int(left.count())))
            return {};
    }
    return p.readLine().trimmed();
}

void Start(QProcess& p, const QString& program, const QStringList& arguments,
           const QString& password) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kBrokerPasswordVariable), password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
}

bool StartLoad(QProcess& load, const TTestBroker& broker) {
    Start(load, QStringLiteral(WL_LOAD_TOOL),
          {QStringLiteral("127.0.0.1"), QString::number(broker.MqttPort()), Prefix,
           QStringLiteral("viewer"), QString::number(Subscribers), QString::number(LoadThreads)},
          broker.ViewerPassword());
    return Line(load, 60000) == "READY";
}

void StartStandIn(QProcess& p, const TTestBroker& broker, int seconds, bool publish) {
    QStringList arguments = {QStringLiteral("127.0.0.1"), QString::number(broker.MqttPort()),
                             Prefix, QString::number(seconds)};
    if (!publish)
        arguments << QStringLiteral("--no-publish");
    Start(p, QStringLiteral(WL_STAND_IN), arguments, broker.PublisherPassword());
}

// The stand-in's figures, once it has run its schedule.
QJsonObject StandInFigures(QProcess& p, int seconds) {
    for (QByteArray line; !(line = Line(p, (seconds + 30) * 1000)).isEmpty();)
        if (line.startsWith('{')) {
            p.waitForFinished(30000);
            return QJsonDocument::fromJson(line).object();
        }
    return {};
}

// The subscribers' figures; a gap of the readings the publisher did not publish is no loss.
QJsonObject LoadFigures(QProcess& load, const QJsonObject& publisher) {
    load.write("STOP " + publisher.value("unpublished").toString().toLatin1() + "\n");
    QJsonObject figures = QJsonDocument::fromJson(Line(load, 60000)).object();
    load.waitForFinished(30000);
    return figures;
}

double Number(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-1);
}

int SteadySeconds() {
    const int s = qEnvironmentVariableIntValue("WL_PUBLISH_BENCH_SECONDS");
    return s > 0 ? s : 60;
}

void BM_SteadyPublishing(benchmark::State& state) {
    for (auto _ : state) {
        TTestBroker broker;
        QProcess load, standIn, baseline;
        if (const TStatus s = broker.Start(); !s)
            return state.SkipWithError(qPrintable(s.Reason()));
        if (!StartLoad(load, broker))
            return state.SkipWithError("the subscribers did not get ready");
        const int seconds = SteadySeconds();
        const double brokerCpu = broker.CpuSeconds();
        StartStandIn(standIn, broker, seconds, true);
        const QJsonObject pub = StandInFigures(standIn, seconds);
        const double brokerPercent = (broker.CpuSeconds() - brokerCpu) * 100 / seconds;
        QThread::msleep(1000); // the last readings reach every subscriber
        const QJsonObject sub = LoadFigures(load, pub);
        StartStandIn(baseline, broker, std::max(5, seconds / 6), false);
        const QJsonObject idle = StandInFigures(baseline, seconds);
        if (pub.isEmpty() || sub.isEmpty() || idle.isEmpty())
            return state.SkipWithError("a helper gave no figures");

        const double readings = Number(pub, "readings"), published = Number(pub, "published");
        const double lost = Subscribers * published - Number(sub, "distinct");
        state.counters["readings"] = readings;
        state.counters["subscribers"] = Subscribers;
        state.counters["lost"] = lost;
        state.counters["out_of_order"] = Number(sub, "out_of_order");
        state.counters["duplicates_dropped"] = Number(sub, "duplicates");
        state.counters["delay_median_ms"] = Number(sub, "delay_median_us") / 1000;
        state.counters["delay_p99_ms"] = Number(sub, "delay_p99_us") / 1000;
        state.counters["delay_max_ms"] = Number(sub, "delay_max_us") / 1000;
        state.counters["cpu_ms_per_reading"] = Number(pub, "cpu_s") * 1000 / readings;
        state.counters["unpublished_cpu_ms_per_reading"] =
            Number(idle, "cpu_s") * 1000 / Number(idle, "readings");
        state.counters["publish_call_p99_ms"] = Number(pub, "call_p99_us") / 1000;
        state.counters["broker_cpu_percent"] = brokerPercent;
        state.SetIterationTime(seconds);
        Check(published == readings, "a reading was not published");
        Check(lost == 0 && Number(sub, "min_distinct") == published, "a reading was lost");
        Check(Number(sub, "out_of_order") == 0, "a reading came out of order");
        Check(Number(sub, "reconnects") == 0, "a subscriber lost its connection");
    }
}
BENCHMARK(BM_SteadyPublishing)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_BrokerRestart(benchmark::State& state) {
    for (auto _ : state) {
        TTestBroker broker;
        QProcess load, standIn;
        if (const TStatus s = broker.Start(); !s)
            return state.SkipWithError(qPrintable(s.Reason()));
        if (!StartLoad(load, broker))
            return state.SkipWithError("the subscribers did not get ready");
        constexpr int RunSeconds = 20;
        StartStandIn(standIn, broker, RunSeconds, true);
        if (Line(standIn, 30000) != "START")
            return state.SkipWithError("the stand-in did not start");
        QThread::sleep(5);
        broker.Kill();
        QThread::sleep(3);
        if (const TStatus s = broker.Restart(); !s)
            return state.SkipWithError(qPrintable(s.Reason()));
        const std::int64_t back = UtcMicrosNow();
        const QJsonObject pub = StandInFigures(standIn, RunSeconds);
        QThread::msleep(1000);
        const QJsonObject sub = LoadFigures(load, pub);
        if (pub.isEmpty() || sub.isEmpty())
            return state.SkipWithError("a helper gave no figures");

        double resumedMs = -1;
        for (const QJsonValue r : pub.value("resumes").toArray())
            if (resumedMs < 0 && r["time_us"].toDouble() > double(back))
                resumedMs = (r["time_us"].toDouble() - double(back)) / 1000;
        state.counters["readings"] = Number(pub, "readings");
        state.counters["not_published"] = Number(pub, "not_published");
        state.counters["publish_call_max_ms"] = Number(pub, "call_max_us") / 1000;
        state.counters["publish_call_max_away_ms"] = Number(pub, "call_max_away_us") / 1000;
        state.counters["publish_call_max_waits"] = Number(pub, "call_max_waits");
        state.counters["publish_call_max_preemptions"] = Number(pub, "call_max_preemptions");
        state.counters["late_tick_max_ms"] = Number(pub, "late_max_us") / 1000;
        state.counters["late_ticks"] = Number(pub, "late_ticks");
        state.counters["resumed_after_ms"] = resumedMs;
        state.counters["lost_within_connection"] = Number(sub, "lost_within_connection");
        state.counters["subscriber_reconnects"] = Number(sub, "reconnects");
        state.SetIterationTime(RunSeconds);
        Check(Number(pub, "not_published") > 0, "nothing was counted as not published");
        Check(resumedMs >= 0, "publishing did not resume");
        Check(Number(sub, "lost_within_connection") == 0 && Number(sub, "out_of_order") == 0,
              "a connected subscriber lost a reading");
    }
}
BENCHMARK(BM_BrokerRestart)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The publisher's own work for one reading, apart from the network: its payload written, and
// a subscriber's work, the payload read back to exact values. Repeated like any other
// benchmark, so that these two stand apart from the load of the machine.
TPublishedReading PayloadReading() {
    TPublishedReading r{NewSessionId(), 1, UtcMicrosNow(), {}};
    r.Reading.Stamp = QStringLiteral("00000001");
    for (int i = 0; i < Rec1ValueCount; ++i)
        r.Reading.Values[std::size_t(i)] = Extended(-12.345678) * (i + 1) + Extended(0.1) * i;
    return r;
}

void BM_ReadingPayload(benchmark::State& state) {
    const TPublishedReading r = PayloadReading();
    std::string out;
    for (auto _ : state) {
        out.clear();
        AppendReadingPayload(out, r);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_ReadingPayload);

void BM_ParseReadingPayload(benchmark::State& state) {
    std::string text;
    AppendReadingPayload(text, PayloadReading());
    for (auto _ : state) {
        auto parsed = ParseReadingPayload(text);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParseReadingPayload);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const QString missing = TTestBroker::Missing(); !missing.isEmpty()) {
        std::fprintf(stderr, "bench_publish: %s\n", qPrintable(missing));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ChecksFailed ? 1 : 0;
}
