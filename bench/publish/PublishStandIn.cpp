// mqtt_publish_standin: what the load test publishes until the program itself polls the
// simulator there: a reading every period (20 ms), made with the simulator's signal model and
// decoded from its field texts as the program decodes a record, handed to TMqttPublisher on
// a fixed schedule. At the end it prints its figures as one JSON line: its CPU time while it
// published, how long the longest Publish call took, how late the latest tick came, what it
// could not publish, and when publishing resumed after the broker was away.
//
//   mqtt_publish_standin HOST PORT PREFIX SECONDS [--no-publish]
//   (user "wingload"; the password from WINGLOAD_BROKER_PASSWORD)

#include "MqttPublisher.h"
#include "SimSignals.h"
#include "TextFormat.h"
#include "ValueText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Period = std::chrono::milliseconds(20);

rusage ThreadUsage() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

TReading Decoded(const sim::TSimConfig& config, std::uint64_t seq) {
    const sim::TValues values = sim::SimReading(config, seq);
    TReading r;
    r.Stamp = QString::number(seq).rightJustified(8, QLatin1Char('0'));
    std::string field;
    for (int i = 0; i < Rec1ValueCount; ++i) {
        field.clear();
        AppendDoubleText(field, values[std::size_t(i)]);
        TextToFloat(QString::fromLatin1(field.data(), qsizetype(field.size())),
                    r.Values[std::size_t(i)], QChar('.'));
    }
    return r;
}

struct TFigures {
    std::uint64_t Readings = 0, LateTicks = 0;
    std::int64_t CallMaxUs = 0, LateMaxUs = 0;
    std::int64_t CallMaxAwayUs = 0; // the longest call while the broker was away
    // The thread's context switches during the longest call: a voluntary one is a wait (a
    // lock, a system call that blocks), an involuntary one a core taken by another thread.
    long CallMaxWaits = 0, CallMaxPreemptions = 0;
    std::vector<std::int64_t> CallUs;
    std::vector<std::pair<std::uint64_t, std::int64_t>> Resumes;      // number, UTC µs
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Unpublished; // first, last number
    double CpuSeconds = 0;
};

void Print(const TFigures& f, const TMqttPublisher* publisher) {
    std::vector<std::int64_t> calls = f.CallUs;
    std::sort(calls.begin(), calls.end());
    const std::int64_t p99 = calls.empty() ? 0 : calls[calls.size() * 99 / 100];
    const TPublisherCounts c = publisher ? publisher->Counts() : TPublisherCounts{};
    std::string resumes, unpublished;
    for (const auto& [n, t] : f.Resumes)
        resumes += (resumes.empty() ? "" : ",") + std::string("{\"n\":") + std::to_string(n) +
                   ",\"time_us\":" + std::to_string(t) + "}";
    for (const auto& [first, last] : f.Unpublished)
        unpublished +=
            (unpublished.empty() ? "" : ",") + std::to_string(first) + "-" + std::to_string(last);
    std::printf(
        "{\"readings\":%llu,\"published\":%llu,\"not_published\":%llu,"
        "\"cpu_s\":%.6f,\"call_max_us\":%lld,\"call_p99_us\":%lld,\"call_max_away_us\":%lld,"
        "\"call_max_waits\":%ld,\"call_max_preemptions\":%ld,\"late_max_us\":%lld,"
        "\"late_ticks\":%llu,\"resumes\":[%s],\"unpublished\":\"%s\"}\n",
        (unsigned long long)f.Readings, (unsigned long long)c.Published,
        (unsigned long long)c.NotPublished, f.CpuSeconds, (long long)f.CallMaxUs, (long long)p99,
        (long long)f.CallMaxAwayUs, f.CallMaxWaits, f.CallMaxPreemptions, (long long)f.LateMaxUs,
        (unsigned long long)f.LateTicks, resumes.c_str(), unpublished.c_str());
    std::fflush(stdout);
}

TFigures Run(TMqttPublisher* publisher, int seconds) {
    const sim::TSimConfig config = sim::DefaultConfig();
    TFigures f;
    const std::uint64_t count = std::uint64_t(seconds) * 1000 / Period.count();
    f.CallUs.reserve(count);
    bool publishing = true;
    std::puts("START");
    std::fflush(stdout);
    const double cpu0 = CpuSeconds();
    const Clock::time_point start = Clock::now();
    for (std::uint64_t k = 0; k < count; ++k) {
        const Clock::time_point due = start + Period * k;
        std::this_thread::sleep_until(due);
        const Clock::time_point t0 = Clock::now();
        const TReading reading = Decoded(config, k + 1);
        const rusage u0 = ThreadUsage();
        const Clock::time_point t1 = Clock::now();
        const TPublishOutcome outcome =
            publisher ? publisher->Publish(reading) : TPublishOutcome::NotConnected;
        const auto callUs =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t1).count();
        const rusage u1 = ThreadUsage();
        if (callUs > f.CallMaxUs) {
            f.CallMaxWaits = u1.ru_nvcsw - u0.ru_nvcsw;
            f.CallMaxPreemptions = u1.ru_nivcsw - u0.ru_nivcsw;
        }
        if (outcome == TPublishOutcome::NotConnected)
            f.CallMaxAwayUs = std::max(f.CallMaxAwayUs, std::int64_t(callUs));
        const auto lateUs = std::chrono::duration_cast<std::chrono::microseconds>(t0 - due).count();
        f.CallUs.push_back(callUs);
        f.CallMaxUs = std::max(f.CallMaxUs, std::int64_t(callUs));
        f.LateMaxUs = std::max(f.LateMaxUs, std::int64_t(lateUs));
        f.LateTicks += lateUs >= std::chrono::microseconds(Period).count();
        if (publisher && outcome == TPublishOutcome::Published && !publishing)
            f.Resumes.emplace_back(k + 1, UtcMicrosNow());
        if (publisher && outcome != TPublishOutcome::Published) {
            if (!f.Unpublished.empty() && f.Unpublished.back().second == k)
                f.Unpublished.back().second = k + 1;
            else
                f.Unpublished.emplace_back(k + 1, k + 1);
        }
        publishing = outcome == TPublishOutcome::Published;
        ++f.Readings;
    }
    f.CpuSeconds = CpuSeconds() - cpu0;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: mqtt_publish_standin HOST PORT PREFIX SECONDS "
                             "[--no-publish]\n");
        return 2;
    }
    const bool publish = !(argc > 5 && std::strcmp(argv[5], "--no-publish") == 0);
    std::unique_ptr<TMqttPublisher> publisher;
    if (publish) {
        TBrokerOptions options;
        options.Address = {false, argv[1], std::atoi(argv[2]), argv[3]};
        options.User = QStringLiteral("wingload");
        const auto password = ReadBrokerPassword(QString());
        if (!password) {
            std::fprintf(stderr, "mqtt_publish_standin: %s\n", qPrintable(password.Reason()));
            return 2;
        }
        options.Password = *password;
        auto created = TMqttPublisher::Create(options);
        if (!created) {
            std::fprintf(stderr, "mqtt_publish_standin: %s\n", qPrintable(created.Reason()));
            return 1;
        }
        publisher = std::move(*created);
        for (int i = 0; i < 200 && publisher->State() != TBrokerState::Connected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const TFigures figures = Run(publisher.get(), std::atoi(argv[4]));
    // What is still on its way goes out before the figures are read.
    for (int i = 0; i < 100 && publisher && publisher->Counts().Unacknowledged > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Print(figures, publisher.get());
    return 0;
}
