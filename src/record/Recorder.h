#pragma once
// Records every decoded reading into a recording file (Recording.h), one line as each reading
// arrives. Each line goes to the file with one write as it is made, so nothing waits in the
// program: a killed program loses at most the line it was writing, which a replay leaves out.
//
// An existing recording is continued: a line cut short at its end (a killed program) is cut
// off first. Only the file's start and end are read for it (RecordingEnds.h), so a long
// recording opens as fast as a short one. A file that is not a recording is left as it is and
// not opened.
//
// While it records, the recorder holds an advisory lock on the file (flock, so that it is one
// lock per open file, also between two recorders of one program): a second recorder, in this
// or another program, refuses the file and records nothing.
//
// Before each line it looks at the file's size: a file that another program has emptied or
// cut back (a log rotation that copies and truncates) is taken as Open takes a file, so that
// an emptied one starts again with its header; one that is no longer a recording stops the
// recording and is left as it is.
//
// Each login starts a new session (StartSession): the readings after it carry the next session
// number in the recording's session column. Opening a file starts one too, numbered after the
// last session the file holds; a session that no reading came in is not counted. A recording
// without sessions (Recording.h) is continued in its own form, without the column.
//
// When a write fails (a full disk, a file-size limit), recording stops and OnFailure is told
// once, after the reading in hand has gone on to the windows. The part of the line that went
// is taken back only while the file ends where that part ends: lines that another program
// added are never cut away, and the message says what the file holds.

#include "ReadingFeed.h"
#include "Recording.h"

#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

class TRecorder {
public:
    TRecorder() = default;
    ~TRecorder();
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

    // Opens the file for recording; false with the reason (in the user's words) when it cannot.
    bool Open(const QString& fileName, QString& error);
    bool IsRecording() const { return Fd >= 0; }
    QString FileName() const { return Name; }

    // Appends the reading as one line, the local time of now in front.
    void Record(const TReading& reading);
    // The same with a given local time text ("yyyy-MM-dd HH:mm:ss.zzz").
    void RecordAt(std::string_view time, const TReading& reading);

    void Close();

    // The readings from now on are a new session.
    void StartSession() { NewSession = true; }
    // The session of the last line recorded (0 before one, and always in a recording without
    // sessions).
    int Session() const { return HasSessions ? CurrentSession : 0; }

    // Told once, with the message for the user, when recording stops: a failed write, or a
    // file that another program has made into something else.
    std::function<void(const QString& message)> OnFailure;

    // What a stopped recording left in the file, as its message tells it.
    enum class TLeft {
        WholeLines,         // every line recorded before the failure
        WholeLinesSinceCut, // every line recorded since another program cut the file back
        MaybePart,          // the file changed meanwhile: the failed line's start may be there
        Part,               // the failed line's start, at the end: taking it back failed
        AsFound,            // what another program made of the file, said by the reason
    };

    // The message box text for a file that cannot be opened, and for a recording stopped.
    static QString OpenFailureText(const QString& fileName, const QString& reason);
    static QString WriteFailureText(const QString& fileName, const QString& reason,
                                    TLeft left = TLeft::WholeLines);

private:
    bool Adopt(std::int64_t size, QString& reason, TLeft& left);
    int Append(std::string_view data, std::int64_t start, TLeft& left);
    TLeft TakeBack(std::int64_t start, std::size_t written);
    void Fail(int error, TLeft left);
    void Stop(const QString& message);
    const char* Now();

    int Fd = -1;
    QString Name;
    std::int64_t End = 0;        // where the file ended after the recorder's last write
    bool CutFromOutside = false; // another program has emptied or cut back the file
    bool HasSessions = true;     // the file has the session column
    int CurrentSession = 0;      // the session of the last line recorded, or the file's last
    bool NewSession = true;      // the next line starts a new session
    std::string Line;
    // The local time text of the second last used, so that a reading formats only its
    // milliseconds: "yyyy-MM-dd HH:mm:ss.zzz".
    std::time_t ShownSecond = -1;
    char TimeText[32] = {};
};

// Subscribes the recorder to the feed: each reading it hands over is recorded while the
// recorder records, before the subscribers after it have the reading. A failure's message
// comes after the whole hand-over (OnFailure, above).
TReadingFeed::TToken SubscribeRecorder(TReadingFeed& feed, TRecorder& recorder);
