#include "RecordingReader.h"

#include "TextFormat.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace {

// What the buffer reads at a time, and what it holds ahead of a line before splitting it: a
// line longer than RecordingMaxLine is refused before it reaches the buffer's end.
constexpr qsizetype Chunk = 256 * 1024;
constexpr qsizetype LineAhead = RecordingMaxLine + 8;

constexpr qsizetype TimeLength = sizeof TRecordingReader::TimePattern - 1;

QString AtLine(int line, const QString& reason) {
    return QStringLiteral("line %1: %2").arg(line).arg(reason);
}

bool IsUtf8(const char* text, qsizetype size) {
    qsizetype i = 0;
    while (i < size && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    if (i == size)
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(text, size));
    return !utf8.hasError();
}

QByteArrayView View(std::string_view text) {
    return {text.data(), qsizetype(text.size())};
}

} // namespace

TRecordingReader::TRecordingReader() {
    Fields.reserve(RecordingColumns + 1);
    Unquoted.reserve(std::size_t(LineAhead) + 16);
}

TRecordingReader::~TRecordingReader() = default;

bool TRecordingReader::Open(const QString& fileName, QString& error) {
    Close();
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = file->errorString();
        return false;
    }
    OwnFile = std::move(file);
    return Open(OwnFile.get(), error);
}

bool TRecordingReader::Open(QIODevice* device, QString& error) {
    if (device != OwnFile.get())
        Close();
    Device = device;
    BufferStart = device->pos();
    Buffer.clear();
    At = 0;
    AtEnd = false;
    NextLine = 1;
    Stopped = TStep::Reading;
    MinuteText.clear();
    if (!ReadHeader(error)) {
        Close();
        return false;
    }
    HeaderEnd = Position();
    FirstLine = NextLine;
    return true;
}

void TRecordingReader::Close() {
    Device = nullptr;
    OwnFile.reset();
    Buffer.clear();
}

bool TRecordingReader::ReadHeader(QString& error) {
    int line = 1;
    const TSplit split = Fill(LineAhead) ? SplitLine(line) : TSplit::Fault;
    if (split == TSplit::Fault) {
        error = ErrorText;
        return false;
    }
    static const QList<QByteArray> names = RecordingHeader().trimmed().split(',');
    static const QList<QByteArray> legacyNames = LegacyRecordingHeader().trimmed().split(',');
    auto isHeader = [&](const QList<QByteArray>& want) {
        bool same = split == TSplit::Line && Fields.size() == std::size_t(want.size());
        for (std::size_t i = 0; same && i < Fields.size(); ++i)
            same = !Fields[i].Quoted && View(Fields[i].Text) == want[qsizetype(i)];
        return same;
    };
    Sessions = isHeader(names);
    Columns = Sessions ? RecordingColumns : LegacyRecordingColumns;
    LastSession = 0;
    if (!Sessions && !isHeader(legacyNames)) {
        error = AtLine(1, split == TSplit::End ? QStringLiteral("the file is empty")
                                               : QStringLiteral("not the header of a recording"));
        return false;
    }
    NextLine = line;
    return true;
}

std::int64_t TRecordingReader::Size() const {
    return Device ? Device->size() : 0;
}

// Makes Buffer hold at least bytes from At on, or all the file has.
bool TRecordingReader::Fill(qsizetype bytes) {
    if (Buffer.size() - At >= bytes || AtEnd)
        return true;
    Buffer.remove(0, At);
    BufferStart += At;
    At = 0;
    const qsizetype want = std::max(bytes, Chunk);
    while (Buffer.size() < want) {
        const qsizetype have = Buffer.size();
        Buffer.resize(want);
        const qint64 got = Device->read(Buffer.data() + have, want - have);
        Buffer.resize(have + std::max<qint64>(got, 0));
        if (got < 0) {
            ErrorText = AtLine(
                NextLine, QStringLiteral("the file cannot be read: %1").arg(Device->errorString()));
            return false;
        }
        if (got == 0) {
            AtEnd = true;
            break;
        }
    }
    return true;
}

TRecordingReader::TSplit TRecordingReader::Fault(int line, const QString& reason) {
    ErrorText = AtLine(line, reason);
    return TSplit::Fault;
}

TRecordingReader::TSplit TRecordingReader::TooLong(int line) {
    return Fault(line, QStringLiteral("longer than %1 bytes").arg(RecordingMaxLine));
}

TRecordingReader::TSplit TRecordingReader::Binary(int line, unsigned char byte) {
    return Fault(
        line,
        QStringLiteral("binary byte 0x%1, not text").arg(unsigned(byte), 2, 16, QLatin1Char('0')));
}

// The quoted field whose opening quote is at i, its doubled quotes undone; i moves past its
// closing quote, line past the line breaks inside it. Line when it is whole.
TRecordingReader::TSplit TRecordingReader::QuotedField(qsizetype start, int startLine, qsizetype& i,
                                                       int& line, TField& field) {
    const char* const data = Buffer.constData();
    const qsizetype n = Buffer.size();
    field.Quoted = true;
    const qsizetype first = ++i;
    std::size_t copied = std::string::npos; // where the field's copy starts, if it has one
    for (;;) {
        if (i - start > RecordingMaxLine)
            return TooLong(startLine);
        if (i >= n)
            return TSplit::Cut;
        const char c = data[i];
        if (c == '"') {
            if (i + 1 >= n || data[i + 1] != '"')
                break;
            if (copied == std::string::npos) {
                copied = Unquoted.size();
                Unquoted.append(data + first, std::size_t(i - first));
            }
            Unquoted += '"';
            i += 2;
            continue;
        }
        if (c == '\0')
            return Binary(line, 0);
        if (c == '\n')
            ++line;
        if (copied != std::string::npos)
            Unquoted += c;
        ++i;
    }
    field.Text = copied == std::string::npos
                     ? std::string_view(data + first, std::size_t(i - first))
                     : std::string_view(Unquoted).substr(copied);
    ++i; // the closing quote
    if (i < n && data[i] != ',' && data[i] != '\r' && data[i] != '\n')
        return Fault(line, QStringLiteral("text after the closing quote of a field"));
    return TSplit::Line;
}

// The unquoted field that starts at i; i moves to the comma or line break after it.
TRecordingReader::TSplit TRecordingReader::PlainField(qsizetype start, int startLine, qsizetype& i,
                                                      int line, TField& field) {
    const char* const data = Buffer.constData();
    const qsizetype n = Buffer.size();
    const qsizetype first = i;
    while (i < n && data[i] != ',' && data[i] != '\r' && data[i] != '\n') {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c == 0x7f)
            return Binary(line, c);
        if (c == '"')
            return Fault(line, QStringLiteral("a quote inside an unquoted field"));
        ++i;
        if (i - start > RecordingMaxLine)
            return TooLong(startLine);
    }
    field.Text = std::string_view(data + first, std::size_t(i - first));
    return TSplit::Line;
}

// Splits the line at At into Fields and moves At past its line end; line is the file's line
// at At and moves past the line breaks inside quoted fields too. Fill(LineAhead) has run.
TRecordingReader::TSplit TRecordingReader::SplitLine(int& line) {
    Fields.clear();
    Unquoted.clear();
    const char* const data = Buffer.constData();
    const qsizetype n = Buffer.size();
    const qsizetype start = At;
    const int startLine = line;
    if (At >= n)
        return TSplit::End;
    qsizetype i = At;
    for (;;) {
        TField field;
        const TSplit split = i < n && data[i] == '"' ? QuotedField(start, startLine, i, line, field)
                                                     : PlainField(start, startLine, i, line, field);
        if (split != TSplit::Line)
            return split;
        Fields.push_back(field);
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
                return Binary(line, '\r');
            ++i;
        }
        ++i; // the LF
        ++line;
        break;
    }
    if (!IsUtf8(data + start, i - start))
        return Fault(startLine, QStringLiteral("bytes that are not UTF-8 text"));
    At = i;
    return TSplit::Line;
}

// "yyyy-MM-dd HH:mm:ss.zzz", read strictly, as the local time it was written in.
bool TRecordingReader::ReadTime(std::string_view text, std::int64_t& ms) {
    if (qsizetype(text.size()) != TimeLength)
        return false;
    for (qsizetype i = 0; i < TimeLength; ++i) {
        const bool digit = text[std::size_t(i)] >= '0' && text[std::size_t(i)] <= '9';
        if (TRecordingReader::TimePattern[i] == '0'
                ? !digit
                : text[std::size_t(i)] != TRecordingReader::TimePattern[i])
            return false;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t k = at; k < at + length; ++k)
            value = value * 10 + (text[k] - '0');
        return value;
    };
    // Within a minute local time runs on evenly: clocks are put forward or back on a whole
    // minute, so the minute's start is looked up once and the seconds added to it.
    const std::string_view minute = text.substr(0, 16);
    if (minute != MinuteText) {
        MinuteText.assign(minute);
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime start(number(11, 2), number(14, 2));
        MinuteValid = date.isValid() && start.isValid();
        if (MinuteValid)
            MinuteMs = QDateTime(date, start).toMSecsSinceEpoch();
    }
    const int second = number(17, 2);
    if (!MinuteValid || second > 59)
        return false;
    ms = MinuteMs + second * 1000 + number(20, 3);
    return true;
}

// The session column: 1 to 999999999, no sign, no leading zero, unquoted.
bool TRecordingReader::ReadSession(int line, int& session) {
    session = 0;
    if (!Sessions)
        return true;
    const TField& f = Fields[1];
    bool ok = !f.Quoted && !f.Text.empty() && f.Text.size() <= 9 && f.Text[0] != '0';
    for (std::size_t i = 0; ok && i < f.Text.size(); ++i) {
        ok = f.Text[i] >= '0' && f.Text[i] <= '9';
        session = session * 10 + (f.Text[i] - '0');
    }
    if (!ok)
        ErrorText = AtLine(line, QStringLiteral("the session \"%1\" is no session number")
                                     .arg(QString::fromUtf8(View(f.Text)).left(40)));
    return ok;
}

bool TRecordingReader::ReadFields(int line, TRecordedReading& reading) {
    if (!ReadTime(Fields[0].Text, reading.TimeMs)) {
        ErrorText = AtLine(line, QStringLiteral("the time \"%1\" is not yyyy-MM-dd HH:mm:ss.zzz")
                                     .arg(QString::fromUtf8(View(Fields[0].Text.substr(0, 40)))));
        return false;
    }
    const std::size_t first = Sessions ? 3 : 2; // the first value's column
    for (int v = 0; v < Rec1ValueCount; ++v) {
        const TField& f = Fields[first + std::size_t(v)];
        Extended& value = reading.Values[std::size_t(v)];
        // A number is ASCII: any other byte makes it none, whichever way it is decoded.
        if (f.Quoted || !TextToFloat(QString::fromLatin1(View(f.Text)), value, QChar('.'))) {
            ErrorText = AtLine(line, QStringLiteral("%1 \"%2\" is no number")
                                         .arg(QLatin1String(ChannelColumnName(v)),
                                              QString::fromUtf8(View(f.Text)).left(40)));
            return false;
        }
        Texts[std::size_t(v)] = f.Text;
    }
    reading.Stamp = QString::fromUtf8(View(Fields[first - 1].Text));
    reading.Line = line;
    return true;
}

TRecordingReader::TStep TRecordingReader::Next(TRecordedReading& reading) {
    return Step(&reading);
}

TRecordingReader::TStep TRecordingReader::Skip() {
    return Step(nullptr);
}

TRecordingReader::TStep TRecordingReader::Step(TRecordedReading* reading) {
    if (!Device || Stopped != TStep::Reading)
        return Device ? Stopped : TStep::End;
    const int at = NextLine;
    int line = at;
    const bool filled = Fill(LineAhead);
    const qsizetype start = At;
    TSplit split = filled ? SplitLine(line) : TSplit::Fault;
    if (split == TSplit::Line && int(Fields.size()) != Columns) {
        ErrorText =
            AtLine(at, QStringLiteral("%1 columns instead of %2").arg(Fields.size()).arg(Columns));
        split = TSplit::Fault;
    }
    int session = 0;
    if (split == TSplit::Line && !ReadSession(at, session))
        split = TSplit::Fault;
    if (split == TSplit::Line && reading) {
        // The values are read into a copy, so that a fault leaves the reading as it was.
        TRecordedReading read;
        read.Session = session;
        if (ReadFields(at, read))
            *reading = std::move(read);
        else
            split = TSplit::Fault;
    }
    switch (split) {
    case TSplit::Line:
        LastSession = session;
        NextLine = line;
        return TStep::Reading;
    case TSplit::End:
        return Stopped = TStep::End;
    case TSplit::Cut:
        Cut = at;
        return Stopped = TStep::Cut;
    case TSplit::Fault:
        break;
    }
    At = start; // a line that is no reading stays ahead
    return Stopped = TStep::Fault;
}
