#pragma once
// The clock of the session's core: a monotonic time for pauses and pacing, and the local wall
// time that events are stamped with. The program uses the system's; tests give a fake one that
// they move by hand, so that nothing in a test waits for real time to pass.

#include <QDateTime>

#include <cstdint>

class TSessionClock {
public:
    virtual ~TSessionClock() = default;
    // Milliseconds from an arbitrary start; never goes back.
    virtual std::int64_t MonotonicMs() const = 0;
    // The wall time now, local, with its offset from UTC.
    virtual QDateTime Now() const = 0;
};

class TSystemClock final : public TSessionClock {
public:
    std::int64_t MonotonicMs() const override;
    QDateTime Now() const override;
};
