#include "Recording.h"

#include "FileLines.h"
#include "RecordingReader.h"

#include <QBuffer>

#include <utility>

namespace {

constexpr std::array<const char*, Rec1ValueCount> ChannelNames = {
    "vibrometer0", "vibrometer1", "vibrometer2",
    "vibrometer3", "vibrometer4", "vibrometer5",
    "speed",       "altitude",    "outside_air_temperature",
    "load_factor", "fuel_mass",   "flight_time"};

// The rest of a recording after its header.
bool ReadAll(TRecordingReader& reader, TRecordingText& text, QString& error, bool checkOnly) {
    text.HasSessions = reader.HasSessions();
    for (;;) {
        text.WholeEnd = qsizetype(reader.Position());
        TRecordedReading reading;
        switch (checkOnly ? reader.Skip() : reader.Next(reading)) {
        case TRecordingReader::TStep::Reading:
            text.LastSession = reader.Session();
            if (!checkOnly)
                text.Readings.push_back(std::move(reading));
            break;
        case TRecordingReader::TStep::End:
            return true;
        case TRecordingReader::TStep::Cut:
            text.CutLine = reader.CutLine();
            return true;
        case TRecordingReader::TStep::Fault:
            error = reader.Error();
            return false;
        }
    }
}

} // namespace

const char* ChannelColumnName(int i) {
    return ChannelNames[std::size_t(i)];
}

const QByteArray& RecordingHeader() {
    static const QByteArray header = "time,session," + LegacyRecordingHeader().mid(5);
    return header;
}

const QByteArray& LegacyRecordingHeader() {
    static const QByteArray header = [] {
        QByteArray h = "time,stamp";
        for (const char* name : ChannelNames)
            h += QByteArray(",") + name;
        return h + "\r\n";
    }();
    return header;
}

void AppendRecordLine(std::string& out, std::string_view time, int session, const QString& stamp,
                      const TRecordedValues& values) {
    out += time;
    if (session > 0) {
        out += ',';
        out += std::to_string(session);
    }
    out += ',';
    AppendCsvQuoted(out, stamp);
    for (const Extended v : values) {
        out += ',';
        AppendValueText(out, v);
    }
    out += "\r\n";
}

bool ReadRecording(const QByteArray& data, TRecordingText& text, QString& error, bool checkOnly) {
    text = TRecordingText{};
    error.clear();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    TRecordingReader reader;
    if (!reader.Open(&buffer, error))
        return false;
    return ReadAll(reader, text, error, checkOnly);
}

bool LoadRecording(const QString& fileName, TRecordingText& text, QString& error) {
    text = TRecordingText{};
    error.clear();
    TRecordingReader reader;
    if (!reader.Open(fileName, error))
        return false;
    return ReadAll(reader, text, error, false);
}
