#include "Rec1.h"

#include "Memo.h"
#include "ReadingFeed.h"
#include "Rec1Decode.h"
#include "TextFormat.h"

#include <QAbstractEventDispatcher>

bool BuildRequest(int index, TRequest& request, TRec1Block& rec1Buffer) {
    request = TRequest{};
    if (index != 0)
        return false;
    request.Command = "GET";
    request.Resource = "REC1";
    request.Buffer = rec1Buffer.data();
    request.BufferSize = Rec1Size;
    return true;
}

void DispatchResult(const TRequest& request, const TRec1Block& rec1Buffer, TReading& reading,
                    TMemo* memo, TReadingFeed& feed) {
    if (request.Command.toUpper() == "GET" && request.Resource.toUpper() == "REC1")
        DecodeRec1(rec1Buffer, reading, memo, feed);
}

void DecodeRec1(const TRec1Block& rec1Buffer, TReading& reading, TMemo* memo, TReadingFeed& feed) {
    reading = ReadingFromRec1(rec1Buffer);

    QStringList lines;
    lines.reserve(1 + Rec1ValueCount);
    lines << reading.Stamp;
    for (const Extended value : reading.Values)
        lines << FloatToStr(value);
    MemoClear(memo);
    MemoAddLines(memo, lines);

    feed.Publish(reading);
}

void MemoClear(TMemo* memo) {
    if (memo)
        memo->Clear();
}

TMemoBatch::TMemoBatch(TMemo* memo) : Memo(memo) {
    if (!Memo)
        return;
    Memo->BeginUpdate();
    // A request cycle runs no event loop of its own: this fires only under one that something
    // it calls has started, and shows the log as it stands; the batch then goes on.
    if (const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        ShowWhileWaiting =
            QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, Memo, [memo] {
                memo->EndUpdate();
                memo->BeginUpdate();
            });
}

TMemoBatch::~TMemoBatch() {
    if (!Memo)
        return;
    QObject::disconnect(ShowWhileWaiting);
    Memo->EndUpdate();
}

namespace {

// Texts from the server may carry line breaks (a stamp, an acknowledgement); each is shown as
// a mark inside its line, so that one entry stays one line of the log.
QString OneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QChar::ReplacementCharacter;
    return line;
}

} // namespace

void MemoAdd(TMemo* memo, const QString& line) {
    MemoAddLines(memo, QStringList{line});
}

void MemoAddLines(TMemo* memo, const QStringList& lines) {
    if (!memo || lines.isEmpty())
        return;
    QStringList shown;
    shown.reserve(lines.size());
    for (const QString& line : lines)
        shown << OneLine(line);
    memo->Add(shown);
}

QStringList MemoLines(const TMemo* memo) {
    return memo ? memo->Lines() : QStringList();
}
