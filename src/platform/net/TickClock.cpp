#include "TickClock.h"

#include <ctime>
#include <utility>

namespace {

bool Failing = false;
std::function<std::uint32_t()> Source;

std::uint32_t MonotonicMilliseconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        throw TickClockError{};
    // Only the low 32 bits count, so the counter wraps like the system's does.
    const std::uint64_t ms =
        std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    return std::uint32_t(ms);
}

} // namespace

std::uint32_t TickCount() {
    if (Failing)
        throw TickClockError{};
    if (Source)
        return Source();
    return MonotonicMilliseconds();
}

void SetTickClockFailing(bool fail) {
    Failing = fail;
}

void SetTickClockSource(std::function<std::uint32_t()> fake) {
    Source = std::move(fake);
}
