#include "Recording.h"

#include "TextFormat.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

constexpr std::array<const char*, Rec1ValueCount> ChannelNames = {
    "vibrometer0", "vibrometer1", "vibrometer2",
    "vibrometer3", "vibrometer4", "vibrometer5",
    "speed",       "altitude",    "outside_air_temperature",
    "load_factor", "fuel_mass",   "flight_time"};

QString AtLine(int line, const QString& reason) {
    return QStringLiteral("line %1: %2").arg(line).arg(reason);
}

struct TField {
    QByteArray Bytes;
    bool Quoted = false;
};

enum class TSplit { Record, End, Cut, Fault };

// Splits the line that starts at pos into its fields and moves pos past its line end. line is
// the file's line at pos and moves past the line breaks inside quoted fields too.
TSplit SplitLine(const QByteArray& data, qsizetype& pos, int& line, std::vector<TField>& fields,
                 QString& error) {
    fields.clear();
    const qsizetype n = data.size();
    const qsizetype start = pos;
    const int startLine = line;
    if (pos >= n)
        return TSplit::End;
    qsizetype i = pos;
    TField field;
    auto tooLong = [&] {
        error = AtLine(startLine, QStringLiteral("longer than %1 bytes").arg(RecordingMaxLine));
        return TSplit::Fault;
    };
    auto binary = [&](unsigned char byte) {
        error = AtLine(line, QStringLiteral("binary byte 0x%1, not text")
                                 .arg(unsigned(byte), 2, 16, QLatin1Char('0')));
        return TSplit::Fault;
    };
    for (;;) {
        // At the start of a field.
        field = TField{};
        if (i < n && data[i] == '"') {
            field.Quoted = true;
            ++i;
            for (;;) {
                if (i - start > RecordingMaxLine)
                    return tooLong();
                if (i >= n)
                    return TSplit::Cut;
                const char c = data[i];
                if (c == '"') {
                    if (i + 1 < n && data[i + 1] == '"') {
                        field.Bytes += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (c == '\0')
                    return binary(0);
                if (c == '\n')
                    ++line;
                field.Bytes += c;
                ++i;
            }
            if (i < n && data[i] != ',' && data[i] != '\r' && data[i] != '\n') {
                error = AtLine(line, QStringLiteral("text after the closing quote of a field"));
                return TSplit::Fault;
            }
        } else {
            while (i < n && data[i] != ',' && data[i] != '\r' && data[i] != '\n') {
                const auto c = static_cast<unsigned char>(data[i]);
                if (c < 0x20 || c == 0x7f)
                    return binary(c);
                if (c == '"') {
                    error = AtLine(line, QStringLiteral("a quote inside an unquoted field"));
                    return TSplit::Fault;
                }
                field.Bytes += char(c);
                ++i;
                if (i - start > RecordingMaxLine)
                    return tooLong();
            }
        }
        fields.push_back(std::move(field));
        if (i >= n)
            return TSplit::Cut; // the line has no end: it was cut short
        if (data[i] == ',') {
            ++i;
            continue;
        }
        if (data[i] == '\r') {
            if (i + 1 >= n)
                return TSplit::Cut;
            if (data[i + 1] != '\n')
                return binary('\r');
            ++i;
        }
        ++i; // the LF
        ++line;
        break;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(data.constData() + start, i - start));
    if (utf8.hasError()) {
        error = AtLine(startLine, QStringLiteral("bytes that are not UTF-8 text"));
        return TSplit::Fault;
    }
    pos = i;
    return TSplit::Record;
}

// "yyyy-MM-dd HH:mm:ss.zzz", read strictly.
bool ReadTime(const QByteArray& text, std::int64_t& ms) {
    static constexpr char Pattern[] = "0000-00-00 00:00:00.000";
    if (text.size() != qsizetype(sizeof Pattern - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (Pattern[i] == '0' ? !digit : text[i] != Pattern[i])
            return false;
    }
    auto number = [&](int at, int length) { return text.mid(at, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!date.isValid() || !time.isValid())
        return false;
    ms = QDateTime(date, time).toMSecsSinceEpoch();
    return true;
}

bool ReadFields(const std::vector<TField>& fields, int line, TRecordedReading& reading,
                QString& error) {
    if (!ReadTime(fields[0].Bytes, reading.TimeMs)) {
        error = AtLine(line, QStringLiteral("the time \"%1\" is not yyyy-MM-dd HH:mm:ss.zzz")
                                 .arg(QString::fromUtf8(fields[0].Bytes.left(40))));
        return false;
    }
    reading.Stamp = QString::fromUtf8(fields[1].Bytes);
    for (int v = 0; v < Rec1ValueCount; ++v) {
        const TField& f = fields[2 + std::size_t(v)];
        const QString text = QString::fromUtf8(f.Bytes);
        if (f.Quoted || !TextToFloat(text, reading.Values[std::size_t(v)], QChar('.'))) {
            error =
                AtLine(line, QStringLiteral("%1 \"%2\" is no number")
                                 .arg(QLatin1String(ChannelNames[std::size_t(v)]), text.left(40)));
            return false;
        }
    }
    reading.Line = line;
    return true;
}

} // namespace

const char* ChannelColumnName(int i) {
    return ChannelNames[std::size_t(i)];
}

const QByteArray& RecordingHeader() {
    static const QByteArray header = [] {
        QByteArray h = "time,stamp";
        for (const char* name : ChannelNames)
            h += QByteArray(",") + name;
        return h + "\r\n";
    }();
    return header;
}

void AppendRecordLine(std::string& out, std::string_view time, const QString& stamp,
                      const TRecordedValues& values) {
    out += time;
    out += ",\"";
    const QByteArray stampBytes = stamp.toUtf8();
    for (const char c : stampBytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    for (const Extended v : values) {
        out += ',';
        AppendValueText(out, v);
    }
    out += "\r\n";
}

bool ReadRecording(const QByteArray& data, TRecordingText& text, QString& error, bool checkOnly) {
    text = TRecordingText{};
    error.clear();
    qsizetype pos = 0;
    int line = 1;
    std::vector<TField> fields;
    fields.reserve(RecordingColumns);

    TSplit split = SplitLine(data, pos, line, fields, error);
    if (split == TSplit::Fault)
        return false;
    QByteArray header = RecordingHeader();
    header.chop(2);
    bool isHeader = split == TSplit::Record && int(fields.size()) == RecordingColumns;
    for (std::size_t i = 0; isHeader && i < fields.size(); ++i)
        isHeader = !fields[i].Quoted && fields[i].Bytes == header.split(',')[qsizetype(i)];
    if (!isHeader) {
        error = AtLine(1, data.isEmpty() ? QStringLiteral("the file is empty")
                                         : QStringLiteral("not the header of a recording"));
        return false;
    }
    text.WholeEnd = pos;

    for (;;) {
        const int at = line;
        split = SplitLine(data, pos, line, fields, error);
        if (split == TSplit::Fault)
            return false;
        if (split == TSplit::End)
            return true;
        if (split == TSplit::Cut) {
            text.CutLine = at;
            return true;
        }
        if (int(fields.size()) != RecordingColumns) {
            error = AtLine(at, QStringLiteral("%1 columns instead of %2")
                                   .arg(fields.size())
                                   .arg(RecordingColumns));
            return false;
        }
        text.WholeEnd = pos;
        if (checkOnly)
            continue;
        TRecordedReading reading;
        if (!ReadFields(fields, at, reading, error))
            return false;
        text.Readings.push_back(std::move(reading));
    }
}

bool LoadRecording(const QString& fileName, TRecordingText& text, QString& error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    return ReadRecording(file.readAll(), text, error);
}
