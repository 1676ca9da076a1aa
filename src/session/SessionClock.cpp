/*
 * Reads the system's monotonic clock, cut to whole milliseconds, and Qt's local date and time.
 */
#include "SessionClock.h"

#include <ctime>

std::int64_t TSystemClock::MonotonicMs() const {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QDateTime TSystemClock::Now() const {
    return QDateTime::currentDateTime();
}
