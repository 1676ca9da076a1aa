/*
 * Builds session events and the texts that name and date them. MakeSensorEvent goes through
 * MakeEvent, which takes the Alarm flag from IsAlarmKind, so which kinds are alarms is decided in
 * one place.
 */
#include "SessionEvent.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace {

// Indexed by the enumerator's value: the order must follow TEventKind, and a new kind needs its
// name at the same position.
constexpr std::array<const char*, 12> KindNames = {
    "connected",        "disconnected",  "link_lost",         "reconnect_attempt",
    "reconnect_failed", "reconnected",   "recording_started", "recording_stopped",
    "red_zone_entered", "red_zone_left", "harmonic_alarm",    "alarms_acknowledged"};

} // namespace

const char* EventKindName(TEventKind kind) {
    return KindNames[std::size_t(kind)];
}

bool IsAlarmKind(TEventKind kind) {
    return kind == TEventKind::LinkLost || kind == TEventKind::RedZoneEntered ||
           kind == TEventKind::HarmonicAlarm;
}

TSessionEvent MakeEvent(const QDateTime& time, TEventKind kind, QString detail) {
    TSessionEvent e;
    e.Time = time;
    e.Kind = kind;
    e.Detail = std::move(detail);
    e.Alarm = IsAlarmKind(kind);
    return e;
}

TSessionEvent MakeSensorEvent(const QDateTime& time, TEventKind kind, QString sensor,
                              Extended value) {
    TSessionEvent e = MakeEvent(time, kind);
    e.Sensor = std::move(sensor);
    e.HasValue = true;
    e.Value = value;
    return e;
}

QString EventTimeText(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    // The sign is printed apart, so the split works on the absolute value: -12600 s gives 210
    // minutes and "-03:30".
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
