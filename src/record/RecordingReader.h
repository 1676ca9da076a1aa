#pragma once
// A recording (Recording.h) read as a stream: one reading at a time, holding a buffer of some
// hundred kilobytes however large the file, so that a replay starts at once and a position in
// the file can be jumped to.
//
// Open checks the header, with the session column or without it (Recording.h); each Next
// reads and checks the line that follows, with the reasons
// ReadRecording gives ("line N: reason"). A line that is no reading stops the reading there:
// Next answers Fault, End or Cut again until a Seek. Seek moves to the start of the first
// line at or after a byte position.
//
// Times are read as the local time they were written in; the time zone is looked up once for
// every minute of the recording, not for every line.

#include "Recording.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRecordingReader {
public:
    enum class TStep {
        Reading, // a whole line, read into the reading
        End,     // the file ends after its last whole line
        Cut,     // what remains is a line without its end (a program killed while writing it)
        Fault    // the line is no reading: Error() says "line N: reason"
    };

    TRecordingReader();
    ~TRecordingReader();
    TRecordingReader(const TRecordingReader&) = delete;
    TRecordingReader& operator=(const TRecordingReader&) = delete;

    // Opens the file and reads its header; false with the reason: the file's own error, or
    // "line 1: ..." for a file that is no recording ("the file is empty", "not the header of
    // a recording").
    bool Open(const QString& fileName, QString& error);
    // The same over an open device (a QBuffer over bytes in memory), read from where it
    // stands; the reader does not own it, and it must outlive the reader's use of it.
    bool Open(QIODevice* device, QString& error);
    void Close();
    bool IsOpen() const { return Device != nullptr; }

    // Reads the next line into reading (its Line included); reading is left alone unless the
    // answer is Reading.
    TStep Next(TRecordedReading& reading);
    // The same with the line split into its columns and counted, but its fields not read.
    TStep Skip();

    // Whether the header has the session column; without it every reading is in session 0.
    bool HasSessions() const { return Sessions; }
    // The session of the last line that Next or Skip answered Reading for (Skip reads the
    // session too), 0 before one.
    int Session() const { return LastSession; }

    // Why the last Next or Skip answered Fault: "line N: reason".
    const QString& Error() const { return ErrorText; }
    // The line that was cut short, once Next or Skip answered Cut.
    int CutLine() const { return Cut; }
    // The text of value i of the last reading as the file holds it (a number the client's
    // decoder reads as that very value); valid until the next call of Next, Skip or Seek.
    std::string_view ValueText(int i) const { return Texts[std::size_t(i)]; }

    // The byte position where the next line starts (after the last whole line read, the
    // line that answered Fault or Cut stays ahead), and the line of the file it starts on.
    std::int64_t Position() const { return BufferStart + At; }
    int Line() const { return NextLine; }
    // The device's size now (a recording being written grows).
    std::int64_t Size() const;
    // A line's time, digit by digit.
    static constexpr char TimePattern[] = "0000-00-00 00:00:00.000";

    // Where the first reading starts: just after the header.
    std::int64_t FirstPosition() const { return HeaderEnd; }

    // Moves to the first line start at or after pos, and reads on from there as from any
    // other line: the first reading for a pos at or before it, the end of the file for a
    // pos beyond the last line start. A line start is where the header ends or a line break
    // is followed by a time "yyyy-MM-dd HH:mm:ss.zzz" and a comma; a line break inside a
    // quoted stamp can look so only when the stamp holds such a time, which a record's
    // 11-byte stamp cannot. Line numbers stay the file's: the bytes between the nearer of
    // the position it comes from and the first reading, and pos, are read to count them.
    // False when the device cannot seek (nothing changes), or when a read fails (Next then
    // answers Fault).
    bool Seek(std::int64_t pos);

private:
    struct TField {
        std::string_view Text;
        bool Quoted = false;
    };
    enum class TSplit { Line, End, Cut, Fault };

    bool ReadHeader(QString& error);
    bool Fill(qsizetype bytes);
    TSplit SplitLine(int& line);
    TSplit QuotedField(qsizetype start, int startLine, qsizetype& i, int& line, TField& field);
    TSplit PlainField(qsizetype start, int startLine, qsizetype& i, int line, TField& field);
    TSplit Fault(int line, const QString& reason);
    TSplit TooLong(int line);
    TSplit Binary(int line, unsigned char byte);
    bool ReadSession(int line, int& session);
    bool ReadFields(int line, TRecordedReading& reading);
    bool ReadTime(std::string_view text, std::int64_t& ms);
    TStep Step(TRecordedReading* reading);
    bool FindLineStart(std::int64_t pos, std::int64_t& start);
    bool CountLines(std::int64_t from, std::int64_t to, int& lines);
    bool MoveTo(std::int64_t pos);

    std::unique_ptr<QIODevice> OwnFile;
    QIODevice* Device = nullptr;
    QByteArray Buffer;            // the bytes of the file from BufferStart on
    std::int64_t BufferStart = 0; // where Buffer starts in the file
    qsizetype At = 0;             // where the next line starts in Buffer
    bool AtEnd = false;           // Buffer holds all the file has
    std::int64_t HeaderEnd = 0;
    bool Sessions = false;
    int Columns = RecordingColumns;
    int LastSession = 0;
    int FirstLine = 2; // the line the first reading starts on
    int NextLine = 1;
    TStep Stopped = TStep::Reading; // once not Reading, the answer until a Seek
    QString ErrorText;
    int Cut = 0;
    std::vector<TField> Fields;
    std::string Unquoted; // the quoted fields of a line with their doubled quotes undone
    std::array<std::string_view, Rec1ValueCount> Texts{};
    // The local time of the minute last read: its text "yyyy-MM-dd HH:mm" and its start.
    std::string MinuteText;
    std::int64_t MinuteMs = 0;
    bool MinuteValid = false;
};
