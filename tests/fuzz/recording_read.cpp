// Any bytes as a recording, read as the simulator's replay reads one. Reading ends in the
// readings or in "line N: reason", never in a crash or a hang; a reading it accepts is
// written back to the same line text and reads back the same, and the record the replay
// serves for it either is refused with a reason or decodes to exactly its stamp and values.
// The stream reader, sent to a byte position the input chooses, lands on a line start at or
// after it with the line number the file gives it, and from the start of a line the whole
// read saw it reads the same readings on to the same end.
//
// Input: the file's bytes; its first two bytes also choose the position.

#include "FuzzSupport.h"

#include "Rec1Block.h"
#include "Rec1Decode.h"
#include "Recording.h"
#include "RecordingReader.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

namespace {

// The readings of a whole read with the byte position each starts at.
struct TStreamed {
    std::vector<std::int64_t> Starts;
    std::vector<TRecordedReading> Readings;
    TRecordingReader::TStep Last = TRecordingReader::TStep::End;
};

TStreamed ReadOn(TRecordingReader& reader) {
    TStreamed out;
    for (;;) {
        const std::int64_t at = reader.Position();
        TRecordedReading r;
        out.Last = reader.Next(r);
        if (out.Last != TRecordingReader::TStep::Reading)
            return out;
        out.Starts.push_back(at);
        out.Readings.push_back(std::move(r));
    }
}

void CheckSeek(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TRecordingReader reader;
    QString error;
    if (!reader.Open(&buffer, error))
        return;
    const TStreamed whole = ReadOn(reader);
    const std::int64_t size = bytes.size();
    const std::int64_t pos =
        size < 2 ? 0 : (std::uint8_t(bytes[0]) * 256 + std::uint8_t(bytes[1])) % (size + 1);
    FUZZ_CHECK(reader.Seek(pos), QStringLiteral("seek to %1 failed").arg(pos));
    const std::int64_t at = reader.Position();
    FUZZ_CHECK(at >= std::min(pos, size) && at <= size && (at >= reader.FirstPosition()),
               QStringLiteral("seek to %1 landed at %2").arg(pos).arg(at));
    const int lines = 1 + int(std::count(bytes.constData(), bytes.constData() + at, '\n'));
    FUZZ_CHECK(
        reader.Line() == lines,
        QStringLiteral("at %1 line %2, the file's %3").arg(at).arg(reader.Line()).arg(lines));
    const auto found = std::find(whole.Starts.begin(), whole.Starts.end(), at);
    if (found == whole.Starts.end())
        return; // a line start a stamp made up, or past the last reading
    const TStreamed rest = ReadOn(reader);
    const std::size_t first = std::size_t(found - whole.Starts.begin());
    FUZZ_CHECK(rest.Last == whole.Last && rest.Readings.size() == whole.Readings.size() - first,
               QStringLiteral("from %1: %2 readings, the whole read %3 from there")
                   .arg(at)
                   .arg(rest.Readings.size())
                   .arg(whole.Readings.size() - first));
    for (std::size_t i = 0; i < rest.Readings.size(); ++i) {
        const TRecordedReading& a = rest.Readings[i];
        const TRecordedReading& b = whole.Readings[first + i];
        FUZZ_CHECK(
            a.Line == b.Line && a.Stamp == b.Stamp && a.TimeMs == b.TimeMs,
            QStringLiteral("from %1, line %2 read as line %3").arg(at).arg(b.Line).arg(a.Line));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    CheckSeek(bytes);
    TRecordingText text;
    QString error;
    if (!ReadRecording(bytes, text, error)) {
        FUZZ_CHECK(error.startsWith(QStringLiteral("line ")),
                   QStringLiteral("refused without its line: %1").arg(error));
        return 0;
    }
    FUZZ_CHECK(text.WholeEnd >= 0 && text.WholeEnd <= bytes.size(),
               QStringLiteral("whole lines end at %1 of %2").arg(text.WholeEnd).arg(bytes.size()));

    // Written again, the readings are a recording that reads back to the same readings.
    const QByteArray& header = text.HasSessions ? RecordingHeader() : LegacyRecordingHeader();
    std::string again(header.constData(), std::size_t(header.size()));
    for (const TRecordedReading& r : text.Readings)
        AppendRecordLine(again, "2026-12-21 14:31:30.123", r.Session, r.Stamp, r.Values);
    TRecordingText back;
    FUZZ_CHECK(ReadRecording(QByteArray::fromStdString(again), back, error),
               QStringLiteral("its own text refused: %1").arg(error));
    FUZZ_CHECK(back.Readings.size() == text.Readings.size(),
               QStringLiteral("%1 readings read back as %2")
                   .arg(text.Readings.size())
                   .arg(back.Readings.size()));
    for (std::size_t i = 0; i < text.Readings.size(); ++i) {
        const TRecordedReading& r = text.Readings[i];
        FUZZ_CHECK(back.Readings[i].Session == r.Session,
                   QStringLiteral("session %1 read back as %2")
                       .arg(r.Session)
                       .arg(back.Readings[i].Session));
        FUZZ_CHECK(back.Readings[i].Stamp == r.Stamp,
                   QStringLiteral("stamp %1 read back as %2")
                       .arg(Shown(r.Stamp), Shown(back.Readings[i].Stamp)));
        for (int v = 0; v < Rec1ValueCount; ++v)
            FUZZ_CHECK(SameBits(back.Readings[i].Values[std::size_t(v)], r.Values[std::size_t(v)]),
                       QStringLiteral("value %1 of line %2: %3 read back as %4")
                           .arg(v)
                           .arg(r.Line)
                           .arg(Shown(r.Values[std::size_t(v)]),
                                Shown(back.Readings[i].Values[std::size_t(v)])));
    }

    // What the replay serves decodes to exactly what was recorded.
    const std::size_t served = std::min<std::size_t>(text.Readings.size(), 16);
    for (std::size_t i = 0; i < served; ++i) {
        const TRecordedReading& r = text.Readings[i];
        QByteArray block;
        QString reason;
        if (!sim::ReplayRec1(r, block, reason)) {
            FUZZ_CHECK(!reason.isEmpty(),
                       QStringLiteral("line %1 refused without a reason").arg(r.Line));
            continue;
        }
        FUZZ_CHECK(block.size() == Rec1Size,
                   QStringLiteral("a record of %1 bytes").arg(block.size()));
        TRec1Block rec1Buffer{};
        std::memcpy(rec1Buffer.data(), block.constData(), Rec1Size);
        const TReading reading = ReadingFromRec1(rec1Buffer);
        FUZZ_CHECK(reading.Stamp == r.Stamp, QStringLiteral("line %1: stamp %2 decoded as %3")
                                                 .arg(r.Line)
                                                 .arg(Shown(r.Stamp), Shown(reading.Stamp)));
        for (int v = 0; v < Rec1ValueCount; ++v)
            FUZZ_CHECK(
                SameBits(reading.Values[std::size_t(v)], r.Values[std::size_t(v)]),
                QStringLiteral("line %1, value %2: %3 decoded as %4")
                    .arg(r.Line)
                    .arg(v)
                    .arg(Shown(r.Values[std::size_t(v)]), Shown(reading.Values[std::size_t(v)])));
    }
    return 0;
}
