#pragma once
// How much of a recording on disk is whole, found from its first and last few kilobytes alone,
// so that going on with a long recording costs no more than going on with a short one.
//
// The start must be the header and the lines after it (as far as they are read) lines of a
// recording. At the end, a line is known to start where a line break is followed by a time
// ("yyyy-MM-dd HH:mm:ss.zzz,"): the recorder's stamps (at most 8 characters, at most 24 bytes
// with their quotes doubled) are too short to hold a line break and a whole time after it.
// From the first line found so, the lines are read as ReadRecording reads a whole recording,
// and a line cut short at the very end is left out. What lies between is not read.

#include <QString>

#include <cstdint>

enum class TEndsCheck {
    Recording,    // ends: what was found
    NotRecording, // reason: where and why, in the reader's words ("line 1: ...")
    Unreadable,   // reason: the system's text of the failed read
};

// What the check found in a recording.
struct TRecordingEnds {
    std::int64_t WholeEnd = 0; // where the last whole line ends
    bool HasSessions = false;  // its header has the session column
    int LastSession = 0;       // the session of its last whole line, 0 when it has none
};

TEndsCheck CheckRecordingEnds(int fd, std::int64_t size, TRecordingEnds& ends, QString& reason);
