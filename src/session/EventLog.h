#pragma once
// The session's events in memory (for the page's list) and, while a recording runs, in a
// second CSV file beside it, one line for each event as it happens.
//
// The events file is named from the recording's: "run.csv" -> "run.events.csv" (a name without
// ".csv" gets ".events.csv" added). It is RFC 4180 CSV in UTF-8, lines ending in CR LF, '.' as
// the decimal point whatever the locale:
//
//   time,kind,sensor,value,alarm,detail
//   2027-01-04T21:30:05.123+01:00,red_zone_entered,"Вибродатчик 1",12.5,1,""
//
// time is ISO 8601 with milliseconds and the offset from UTC; kind one of EventKindName's
// names; value the shortest text that reads back to the very value (as the recording writes
// its values), empty for an event without one; alarm 1 or 0; sensor and detail always quoted.
// An acknowledgement is an event line of its own ("alarms_acknowledged", the count in detail):
// the file is only ever appended to.
//
// An existing events file is continued: a line cut short at its end (a killed program) is cut
// off first; a file whose first line is not this header is left as it is and refused. Each
// line goes with one write as it is made; a failed write takes back the part that went (while
// the file ends where that part ends), closes the file and is returned as a failed TStatus:
// the events stay in memory, and nothing more is written until the file is opened again.
//
// In memory the log keeps the last MaxEvents events (the file keeps every one).

#include "Result.h"
#include "SessionEvent.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <string>

class TEventLog {
public:
    static constexpr std::size_t MaxEvents = 10000;

    TEventLog() = default;
    ~TEventLog();
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    // "run.csv" -> "run.events.csv".
    static QString EventsFileName(const QString& recordingName);
    // The header line, CR LF included.
    static const std::string& Header();
    // An event's line, CR LF included.
    static std::string Line(const TSessionEvent& event);

    // Writes the events from now on to this file (and stops writing any other).
    TStatus OpenFile(const QString& fileName);
    void CloseFile();
    bool IsWriting() const { return Fd >= 0; }
    const QString& FileName() const { return Name; }

    // Keeps the event and, while a file is open, appends its line; a failed write is the
    // answer (the event is kept all the same).
    TStatus Add(const TSessionEvent& event);
    // Marks every pending alarm acknowledged and adds the acknowledgement's event at time;
    // nothing when none is pending.
    TStatus Acknowledge(const QDateTime& time);

    const std::deque<TSessionEvent>& Events() const { return List; }
    int PendingAlarms() const { return Pending; }

private:
    TStatus Adopt(std::int64_t size);
    TStatus Append(const std::string& line);

    std::deque<TSessionEvent> List;
    int Pending = 0;
    int Fd = -1;
    QString Name;
};
