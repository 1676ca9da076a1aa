#pragma once
// Whether each sensor is in its red zone, as its gauge's lamp or band shows it: fed with the
// value the gauge shows and whether that is in the red zone, for every reading, it gives an
// event when a sensor enters the red zone and when it leaves it, and nothing in between. A
// sensor not seen yet counts as outside, so its first reading in the red zone is an entry.

#include "SessionClock.h"
#include "SessionEvent.h"

#include <QString>

#include <optional>
#include <vector>

class TZoneWatch {
public:
    explicit TZoneWatch(const TSessionClock& clock) : Clock(clock) {}

    // sensor: the sensor's index (from 0), name its name in the events.
    std::optional<TSessionEvent> Update(int sensor, const QString& name, Extended value,
                                        bool inRedZone);
    bool InRedZone(int sensor) const;
    // Every sensor counts as outside again (a new stretch of readings: a jump in a replay).
    void Reset() { Red.clear(); }

private:
    const TSessionClock& Clock;
    std::vector<bool> Red;
};
