#pragma once
// Request dispatch and the REC1 sensor record: which command the client sends for a
// choice of cbBoxCMD, and how a received block becomes the client's reading, listed in its log
// and handed on through the feed.

#include "Reading.h"
#include "Rec1Layout.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class TMemo;
class TReadingFeed;

// One request of the client; ExecuteRequest fills Reply, BuildRequest the rest.
struct TRequest {
    QString Command;
    QString Resource;
    QString Reply;
    std::uint8_t* Buffer = nullptr; // where the result block goes; none when no block follows
    std::int32_t BufferSize = 0;    // bytes expected after "YES"; 0 when no block follows
};

// Fills the request for a cbBoxCMD index, a REC1 block going into rec1Buffer; false, with every
// field cleared, for an index that has no command.
bool BuildRequest(int index, TRequest& request, TRec1Block& rec1Buffer);

// Routes a result that has been read in full; only GET of REC1 (any letter case) decodes
// rec1Buffer, as DecodeRec1 does.
void DispatchResult(const TRequest& request, const TRec1Block& rec1Buffer, TReading& reading,
                    TMemo* memo, TReadingFeed& feed);

// Decodes the block into reading (ReadingFromRec1), lists the stamp and the twelve values in
// the memo, which may be none, and then publishes the reading to the feed.
void DecodeRec1(const TRec1Block& rec1Buffer, TReading& reading, TMemo* memo, TReadingFeed& feed);

// The memo as the client's operations log, line by line.
// While a batch lives, the memo's changes are shown once, when it ends, instead of after every
// line; one request cycle writes its log lines in one batch. An event loop that runs meanwhile
// (a modal dialog the console opens while it takes a reading, under which the timer's requests
// go on) shows what has changed each time it waits, as the log would without the batch.
class TMemoBatch {
public:
    explicit TMemoBatch(TMemo* memo);
    ~TMemoBatch();
    TMemoBatch(const TMemoBatch&) = delete;
    TMemoBatch& operator=(const TMemoBatch&) = delete;

private:
    TMemo* Memo;
    QMetaObject::Connection ShowWhileWaiting;
};

void MemoClear(TMemo* memo);
// Each text is one line of the log: a line break inside it shows as U+FFFD.
void MemoAdd(TMemo* memo, const QString& line);
void MemoAddLines(TMemo* memo, const QStringList& lines);
QStringList MemoLines(const TMemo* memo);
