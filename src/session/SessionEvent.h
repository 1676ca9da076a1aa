#pragma once
// One event of a session: what happened, when (the local wall time with its offset from UTC),
// to which sensor and at which value, and whether it is an alarm that the user has to
// acknowledge.

#include "Types.h"

#include <QDateTime>
#include <QString>

enum class TEventKind {
    Connected,          // the user's own login succeeded
    Disconnected,       // the user ended the session
    LinkLost,           // the session ended without the user's Disconnect (an alarm)
    ReconnectAttempt,   // a login of the reconnect schedule began
    ReconnectFailed,    // that login failed; the next one waits its pause
    Reconnected,        // a login of the reconnect schedule succeeded
    RecordingStarted,   //
    RecordingStopped,   //
    RedZoneEntered,     // a sensor's gauge shows its red zone (an alarm)
    RedZoneLeft,        //
    HarmonicAlarm,      // the followed harmonic passed its red level (an alarm)
    AlarmsAcknowledged, // the user acknowledged the pending alarms
};

// The kind as the events file writes it: "link_lost", "red_zone_entered", ...
const char* EventKindName(TEventKind kind);
// Whether an event of this kind is an alarm.
bool IsAlarmKind(TEventKind kind);

struct TSessionEvent {
    QDateTime Time;
    TEventKind Kind = TEventKind::Connected;
    QString Sensor;        // empty when the event is not a sensor's
    bool HasValue = false; // Value means something
    Extended Value = 0;
    QString Detail; // a reason or a file name, in the user's words; may be empty
    bool Alarm = false;
    bool Acknowledged = false;
};

// An event of this kind at this time, Alarm set by its kind.
TSessionEvent MakeEvent(const QDateTime& time, TEventKind kind, QString detail = {});
TSessionEvent MakeSensorEvent(const QDateTime& time, TEventKind kind, QString sensor,
                              Extended value);

// "2027-01-04T21:30:05.123+01:00": ISO 8601 with milliseconds and the offset from UTC (also
// "+00:00" for UTC, never "Z", so that every line has the same form).
QString EventTimeText(const QDateTime& time);
