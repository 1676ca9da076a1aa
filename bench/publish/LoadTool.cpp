// mqtt_load: the load test's subscribers, many libmosquitto clients on a few threads (each
// thread polls its clients' sockets itself), subscribed with QoS 1 to one prefix's readings.
// Each notes when a reading arrived before anything else, then only the session, the number
// and the publisher's time from the payload; duplicates are told by session and number as the
// subscriber does. A client whose connection goes tries again every half second.
//
//   mqtt_load HOST PORT PREFIX USER CLIENTS THREADS   (password: WINGLOAD_BROKER_PASSWORD)
//
// Prints READY once every client's subscription is in place; on a line "STOP [RANGES]" from
// its input it ends and prints its figures as one JSON line. RANGES ("a-b,c-d") are the
// numbers the publisher counted as not published: a gap of those is no loss.

#include "BrokerOptions.h"
#include "MqttPayload.h"

#include <mosquitto.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct TClient {
    mosquitto* M = nullptr;
    bool Subscribed = false, Connected = false;
    bool Fresh = true; // no reading yet on this connection
    Clock::time_point NextTry{};
    std::vector<std::uint8_t> Seen; // by number
    std::uint64_t Last = 0, Received = 0, Distinct = 0, Duplicates = 0, OutOfOrder = 0;
    std::uint64_t MissedAcross = 0, Reconnects = 0;
    // Numbers skipped while connected: lost, unless the publisher never published them.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Gaps;
    std::vector<std::int32_t>* Delays = nullptr; // its thread's
};

std::string ReadingTopic;
std::atomic<int> SubscribedCount{0};
std::atomic<bool> Stopping{false};

std::string_view After(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + key.size());
}

void OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    const std::int64_t now = UtcMicrosNow();
    auto* c = static_cast<TClient*>(self);
    const std::string_view payload(static_cast<const char*>(m->payload),
                                   std::size_t(m->payloadlen));
    const std::string_view time = After(payload, "\"time\":\"").substr(0, 27);
    const auto sent = ParseUtcMicros(time);
    const std::uint64_t n = std::strtoull(After(payload, "\"n\":").data(), nullptr, 10);
    if (!sent || n == 0)
        return;
    ++c->Received;
    c->Delays->push_back(std::int32_t(std::min<std::int64_t>(now - *sent, INT32_MAX)));
    if (c->Seen.size() <= n)
        c->Seen.resize(std::max<std::size_t>(n + 1, c->Seen.size() * 2), 0);
    if (c->Seen[n]) {
        ++c->Duplicates;
        return;
    }
    c->Seen[n] = 1;
    ++c->Distinct;
    if (n < c->Last) {
        ++c->OutOfOrder;
        return;
    }
    if (c->Last != 0 && n > c->Last + 1) {
        if (c->Fresh)
            c->MissedAcross += n - c->Last - 1;
        else
            c->Gaps.emplace_back(c->Last + 1, n - 1);
    }
    c->Last = n;
    c->Fresh = false;
}

void OnConnect(mosquitto* m, void* self, int rc) {
    auto* c = static_cast<TClient*>(self);
    if (rc != 0)
        return;
    c->Connected = true;
    c->Fresh = true;
    mosquitto_subscribe(m, nullptr, ReadingTopic.c_str(), 1);
}

void OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* c = static_cast<TClient*>(self);
    if (!c->Subscribed)
        SubscribedCount.fetch_add(1);
    c->Subscribed = true;
}

void OnDisconnect(mosquitto*, void* self, int) {
    auto* c = static_cast<TClient*>(self);
    if (c->Connected)
        ++c->Reconnects;
    c->Connected = false;
    c->NextTry = Clock::now() + std::chrono::milliseconds(500);
}

void Serve(const std::vector<TClient*>& clients) {
    std::vector<pollfd> fds;
    std::vector<TClient*> polled;
    Clock::time_point nextMisc = Clock::now();
    while (!Stopping.load()) {
        fds.clear();
        polled.clear();
        const Clock::time_point now = Clock::now();
        for (TClient* c : clients) {
            const int fd = mosquitto_socket(c->M);
            if (fd < 0) {
                if (now >= c->NextTry) {
                    c->NextTry = now + std::chrono::milliseconds(500);
                    mosquitto_reconnect(c->M);
                }
                continue;
            }
            fds.push_back({fd, short(POLLIN | (mosquitto_want_write(c->M) ? POLLOUT : 0)), 0});
            polled.push_back(c);
        }
        if (poll(fds.data(), nfds_t(fds.size()), 20) < 0)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLIN | POLLERR | POLLHUP))
                mosquitto_loop_read(polled[i]->M, 1);
            if (fds[i].revents & POLLOUT)
                mosquitto_loop_write(polled[i]->M, 1);
        }
        if (now >= nextMisc) {
            for (TClient* c : clients)
                mosquitto_loop_misc(c->M);
            nextMisc = now + std::chrono::milliseconds(200);
        }
    }
}

std::int64_t Percentile(std::vector<std::int32_t>& v, int percent) {
    if (v.empty())
        return -1;
    const std::size_t k = std::min(v.size() - 1, v.size() * std::size_t(percent) / 100);
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

using TRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// "a-b,c-d": the numbers the publisher counted as not published.
TRanges ReadRanges(const std::string& text) {
    TRanges ranges;
    for (const char* p = text.c_str(); *p;) {
        char* end = nullptr;
        const std::uint64_t first = std::strtoull(p, &end, 10);
        if (*end != '-')
            break;
        const std::uint64_t last = std::strtoull(end + 1, &end, 10);
        ranges.emplace_back(first, last);
        p = *end == ',' ? end + 1 : end;
    }
    return ranges;
}

// How many numbers of the gap were published.
std::uint64_t Lost(const std::pair<std::uint64_t, std::uint64_t>& gap, const TRanges& unpublished) {
    std::uint64_t lost = gap.second - gap.first + 1;
    for (const auto& [first, last] : unpublished) {
        const std::uint64_t from = std::max(first, gap.first), to = std::min(last, gap.second);
        if (from <= to)
            lost -= to - from + 1;
    }
    return lost;
}

void Print(const std::vector<TClient>& clients, std::vector<std::vector<std::int32_t>>& delays,
           const TRanges& unpublished) {
    std::uint64_t received = 0, distinct = 0, dup = 0, order = 0, within = 0, across = 0, re = 0;
    std::uint64_t minDistinct = UINT64_MAX, maxDistinct = 0;
    for (const TClient& c : clients) {
        received += c.Received;
        distinct += c.Distinct;
        dup += c.Duplicates;
        order += c.OutOfOrder;
        for (const auto& gap : c.Gaps)
            within += Lost(gap, unpublished);
        across += c.MissedAcross;
        re += c.Reconnects;
        minDistinct = std::min(minDistinct, c.Distinct);
        maxDistinct = std::max(maxDistinct, c.Distinct);
    }
    std::vector<std::int32_t> all;
    for (auto& d : delays)
        all.insert(all.end(), d.begin(), d.end());
    const std::int64_t median = Percentile(all, 50), p99 = Percentile(all, 99);
    const std::int64_t max = all.empty() ? -1 : *std::max_element(all.begin(), all.end());
    std::printf("{\"clients\":%zu,\"received\":%llu,\"distinct\":%llu,\"duplicates\":%llu,"
                "\"out_of_order\":%llu,\"lost_within_connection\":%llu,"
                "\"missed_across_reconnect\":%llu,\"reconnects\":%llu,\"min_distinct\":%llu,"
                "\"max_distinct\":%llu,\"delay_median_us\":%lld,\"delay_p99_us\":%lld,"
                "\"delay_max_us\":%lld}\n",
                clients.size(), (unsigned long long)received, (unsigned long long)distinct,
                (unsigned long long)dup, (unsigned long long)order, (unsigned long long)within,
                (unsigned long long)across, (unsigned long long)re,
                (unsigned long long)(clients.empty() ? 0 : minDistinct),
                (unsigned long long)maxDistinct, (long long)median, (long long)p99, (long long)max);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: mqtt_load HOST PORT PREFIX USER CLIENTS THREADS\n");
        return 2;
    }
    const auto password = ReadBrokerPassword(QString());
    const QByteArray secret = password ? password->toUtf8() : QByteArray();
    ReadingTopic = TMqttTopics::For(argv[3]).Reading;
    const int count = std::atoi(argv[5]), threads = std::max(1, std::atoi(argv[6]));
    mosquitto_lib_init();
    std::vector<TClient> clients(std::size_t(std::max(0, count)));
    std::vector<std::vector<std::int32_t>> delays(static_cast<std::size_t>(threads));
    for (std::size_t i = 0; i < clients.size(); ++i) {
        TClient& c = clients[i];
        c.Delays = &delays[i % std::size_t(threads)];
        c.M = mosquitto_new(("wingload-load-" + std::to_string(i)).c_str(), true, &c);
        mosquitto_username_pw_set(c.M, argv[4], secret.constData());
        mosquitto_int_option(c.M, MOSQ_OPT_TCP_NODELAY, 1); // as the program's subscriber
        mosquitto_connect_callback_set(c.M, OnConnect);
        mosquitto_subscribe_callback_set(c.M, OnSubscribe);
        mosquitto_disconnect_callback_set(c.M, OnDisconnect);
        mosquitto_message_callback_set(c.M, OnMessage);
        if (mosquitto_connect(c.M, argv[1], std::atoi(argv[2]), 30) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "mqtt_load: client %zu cannot connect\n", i);
            return 1;
        }
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        std::vector<TClient*> mine;
        for (std::size_t i = std::size_t(t); i < clients.size(); i += std::size_t(threads))
            mine.push_back(&clients[i]);
        workers.emplace_back(Serve, std::move(mine));
    }
    while (SubscribedCount.load() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::puts("READY");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line.rfind("STOP", 0) != 0) {
    }
    const TRanges unpublished = ReadRanges(line.size() > 5 ? line.substr(5) : std::string());
    Stopping = true;
    for (std::thread& w : workers)
        w.join();
    Print(clients, delays, unpublished);
    for (TClient& c : clients)
        mosquitto_destroy(c.M);
    mosquitto_lib_cleanup();
    return 0;
}
