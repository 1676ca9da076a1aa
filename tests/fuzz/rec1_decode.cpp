// Any 287 bytes as a REC1 block: the decoder must stay inside the block, cut the stamp at its
// NUL and at 8 characters, turn every value field into the number it spells (or 0), never
// produce NaN or infinity; the client's road must list exactly what it decoded and publish the
// reading once.
//
// Input: the block; a shorter input is padded with NULs, a longer one cut.

#include "FuzzSupport.h"
#include "Rec1Oracle.h"

#include "Memo.h"
#include "ReadingFeed.h"
#include "Rec1.h"
#include "Rec1Decode.h"
#include "TextFormat.h"

#include <algorithm>
#include <cstring>

namespace {

TMemo* Memo = nullptr;
TReadingFeed* Feed = nullptr;
int ShowCalls = 0;
TReading Published;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    Memo = new TMemo;
    Feed = new TReadingFeed;
    Feed->Subscribe([](const TReading& r) {
        ++ShowCalls;
        Published = r;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray block = FuzzBytes(data, std::min<std::size_t>(size, Rec1Size));
    block.append(QByteArray(Rec1Size - block.size(), '\0'));
    TRec1Block rec1Buffer{};
    std::memcpy(rec1Buffer.data(), block.constData(), Rec1Size);

    const QString pure = ReadingMismatch(ReadingFromRec1(rec1Buffer), block);
    FUZZ_CHECK(pure.isEmpty(), pure);

    // What an earlier record left must not show through.
    TReading reading;
    reading.Stamp = QStringLiteral("earlier");
    reading.Values.fill(-1);
    ShowCalls = 0;
    // The log is listed with the user's separator; both must list what was decoded.
    SetDecimalSeparator(block.at(Rec1Size - 1) & 1 ? QChar(',') : QChar('.'));
    DecodeRec1(rec1Buffer, reading, Memo, *Feed);

    FUZZ_CHECK(std::memcmp(rec1Buffer.data(), block.constData(), Rec1Size) == 0,
               QStringLiteral("the decoder changed the block"));
    FUZZ_CHECK(ShowCalls == 1, QStringLiteral("the reading published %1 times").arg(ShowCalls));

    const QString mismatch = ReadingMismatch(reading, block);
    FUZZ_CHECK(mismatch.isEmpty(), mismatch);
    FUZZ_CHECK(Published.Stamp == reading.Stamp && Published.Values == reading.Values,
               QStringLiteral("the reading published is not the one decoded"));

    // Whatever the stamp holds, the decode is 13 lines of the log: a line break inside the
    // stamp shows as U+FFFD within its line.
    QString stamp = reading.Stamp;
    for (QChar& c : stamp)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QChar::ReplacementCharacter;
    const QStringList lines = MemoLines(Memo);
    FUZZ_CHECK(lines.size() == 1 + Rec1ValueCount,
               QStringLiteral("the log holds %1 lines").arg(lines.size()));
    FUZZ_CHECK(lines[0] == stamp, QStringLiteral("logged stamp %1").arg(Shown(lines[0])));
    for (int i = 0; i < Rec1ValueCount; ++i) {
        const QString text = FloatToStr(reading.Values[size_t(i)]);
        FUZZ_CHECK(lines[i + 1] == text, QStringLiteral("logged value %1 is %2, expected %3")
                                             .arg(i)
                                             .arg(Shown(lines[i + 1]), Shown(text)));
    }
    ResetDecimalSeparator();
    FuzzDrainEvents();
    return 0;
}
