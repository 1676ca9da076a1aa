/*
 * Turns a stream of readings into events at the changes only: Update compares each reading with
 * the sensor's flag in Red, and a difference flips the flag and makes the event.
 */
#include "ZoneWatch.h"

std::optional<TSessionEvent> TZoneWatch::Update(int sensor, const QString& name, Extended value,
                                                bool inRedZone) {
    if (sensor < 0)
        return std::nullopt;
    if (std::size_t(sensor) >= Red.size())
        Red.resize(std::size_t(sensor) + 1, false);
    if (Red[std::size_t(sensor)] == inRedZone)
        return std::nullopt;
    Red[std::size_t(sensor)] = inRedZone;
    return MakeSensorEvent(
        Clock.Now(), inRedZone ? TEventKind::RedZoneEntered : TEventKind::RedZoneLeft, name, value);
}

// Never grows Red; a negative or unseen index is simply outside.
bool TZoneWatch::InRedZone(int sensor) const {
    return sensor >= 0 && std::size_t(sensor) < Red.size() && Red[std::size_t(sensor)];
}
