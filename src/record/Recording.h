#pragma once
// The recording file: a CSV file (RFC 4180, UTF-8, lines ending in CR LF) whose header line
// names the columns and whose every other line is one decoded reading:
//
//   time,session,stamp,vibrometer0,...,flight_time
//   2026-12-21 14:31:30.123,1,"00000001",1.25,-0.5,...,12.6
//
// The time is the local time the reading arrived, with milliseconds; the session counts the
// logins whose readings the file holds, from 1 (a decimal number without a sign or leading
// zeros); the stamp is always quoted (it is the server's free text and may hold commas, quotes
// or line breaks); each value is the shortest text with '.' that reads back to the same long
// double.
//
// Recordings made before sessions were recorded have no session column ("time,stamp,..."):
// they read as they always did, every reading in session 0, and a recorder that goes on with
// one writes its lines without the column.

#include "Common.h"
#include "ValueText.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using TRecordedValues = std::array<Extended, Rec1ValueCount>;

inline constexpr int RecordingColumns = 3 + Rec1ValueCount;
// The columns of a recording without sessions.
inline constexpr int LegacyRecordingColumns = 2 + Rec1ValueCount;
// No line of a recording comes near this; a longer one is not a recording.
inline constexpr int RecordingMaxLine = 4096;

// The column name of value i in the header: "vibrometer0", ..., "flight_time".
const char* ChannelColumnName(int i);

// The header line, CR LF included.
const QByteArray& RecordingHeader();
// The header of a recording without sessions, CR LF included.
const QByteArray& LegacyRecordingHeader();

// Appends one reading's line, CR LF included. time is the local time text
// "yyyy-MM-dd HH:mm:ss.zzz"; session 0 writes the line without the session column, as a
// recording without sessions holds it.
void AppendRecordLine(std::string& out, std::string_view time, int session, const QString& stamp,
                      const TRecordedValues& values);

// One reading of a recording as it was read back.
struct TRecordedReading {
    std::int64_t TimeMs = 0; // the local time as milliseconds since the epoch
    int Session = 0;         // from 1; 0 in a recording without sessions
    QString Stamp;
    TRecordedValues Values{};
    int Line = 0; // the line of the file the reading starts on, from 1
};

struct TRecordingText {
    std::vector<TRecordedReading> Readings;
    // Where the last whole line ends; what lies beyond it is a line cut short (a program
    // killed while it wrote) and is left out.
    qsizetype WholeEnd = 0;
    int CutLine = 0;          // the line that was cut short, 0 when none was
    bool HasSessions = false; // the header has the session column
    int LastSession = 0;      // the session of the last whole line, 0 when there is none
};

// Reads a whole recording into memory, line by line with TRecordingReader (RecordingReader.h),
// which reads a long one better as it goes. False, with "line N: reason" in error, for
// anything that is not one: a wrong header, a wrong column count, a time or value that does
// not read, a line longer than RecordingMaxLine, bytes that are no UTF-8 text. With checkOnly
// the lines are split and counted but their fields not read (Readings stays empty).
bool ReadRecording(const QByteArray& data, TRecordingText& text, QString& error,
                   bool checkOnly = false);
bool LoadRecording(const QString& fileName, TRecordingText& text, QString& error);
