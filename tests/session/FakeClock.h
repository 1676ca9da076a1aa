#pragma once
// A clock that moves only when the test moves it, at a fixed offset from UTC (+01:00), so
// that the tests read the same in every time zone.

#include "SessionClock.h"

#include <QDateTime>

class TFakeClock final : public TSessionClock {
public:
    std::int64_t MonotonicMs() const override { return Ms; }
    QDateTime Now() const override { return Start.addMSecs(Ms); }
    void Advance(std::int64_t ms) { Ms += ms; }

    std::int64_t Ms = 0;
    QDateTime Start{QDate(2027, 1, 4), QTime(21, 30, 5, 123), Qt::OffsetFromUTC, 3600};
};
