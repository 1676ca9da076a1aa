#pragma once
// A recording replayed as it is read: each reading becomes its record when the replay asks
// for it, so that a replay of any length starts at once and holds one reading at a time.

#include "RecordingReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace sim {

// One reading of a recording, as the replay sends it.
struct TReplayRecord {
    QByteArray Block;
    std::int64_t TimeMs = 0; // when it was recorded
    int Line = 0;            // its line in the recording
};

class TReplayFile {
public:
    // Opens the recording, checks its header and reads its first reading; false with
    // "FILE: line N: reason" for a file that is no recording or whose first reading is none
    // a record can carry, "FILE: the recording holds no reading", or the file's own error.
    bool Open(const QString& fileName, QString& error);

    // The next reading's record, valid until the next call; none after the last reading or
    // at a line that is no reading or one a record cannot carry. Such a line ends the replay
    // as the end of the file does, and the log names it and the reason; so it does a line
    // cut short.
    const TReplayRecord* Next();
    // Back to the first reading.
    void Rewind();

private:
    // Reads the next reading into Record; false, with the reason logged, when there is none.
    bool ReadRecord(QString* refusal);

    QString Name;
    TRecordingReader Reader;
    TRecordedReading Reading;
    TReplayRecord Record;
    bool Ended = false;
    bool Pending = false; // Record holds a reading not served yet
};

} // namespace sim
