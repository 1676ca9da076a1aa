#include "ReplayFile.h"

#include "Rec1Block.h"
#include "SimServer.h"

namespace sim {

bool TReplayFile::Open(const QString& fileName, QString& error) {
    Name = fileName;
    Ended = false;
    if (!Reader.Open(fileName, error)) {
        error = QStringLiteral("%1: %2").arg(fileName, error);
        return false;
    }
    Pending = ReadRecord(&error);
    return Pending;
}

const TReplayRecord* TReplayFile::Next() {
    if (Pending) {
        Pending = false;
        return &Record;
    }
    return !Ended && ReadRecord(nullptr) ? &Record : nullptr;
}

void TReplayFile::Rewind() {
    Pending = false;
    Ended = !Reader.Seek(Reader.FirstPosition());
    if (Ended)
        Log(QStringLiteral("%1: %2").arg(Name, Reader.Error()));
}

bool TReplayFile::ReadRecord(QString* refusal) {
    QString reason;
    switch (Reader.Next(Reading)) {
    case TRecordingReader::TStep::Reading: {
        std::array<std::string_view, Rec1ValueCount> texts;
        for (int i = 0; i < Rec1ValueCount; ++i)
            texts[std::size_t(i)] = Reader.ValueText(i);
        if (ReplayRec1(Reading, texts, Record.Block, reason)) {
            Record.TimeMs = Reading.TimeMs;
            Record.Line = Reading.Line;
            return true;
        }
        reason = QStringLiteral("line %1: %2").arg(Reading.Line).arg(reason);
        break;
    }
    case TRecordingReader::TStep::Fault:
        reason = Reader.Error();
        break;
    case TRecordingReader::TStep::Cut:
        Log(QStringLiteral("%1: line %2 is cut short and left out")
                .arg(Name)
                .arg(Reader.CutLine()));
        [[fallthrough]];
    case TRecordingReader::TStep::End:
        Ended = true;
        if (refusal)
            *refusal = QStringLiteral("%1: the recording holds no reading").arg(Name);
        return false;
    }
    Ended = true;
    if (refusal)
        *refusal = QStringLiteral("%1: %2").arg(Name, reason);
    else
        Log(QStringLiteral("%1: %2; the readings from there on are left out").arg(Name, reason));
    return false;
}

} // namespace sim
