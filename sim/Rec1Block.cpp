#include "Rec1Block.h"

#include "Cp1251.h"
#include "TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace sim {

namespace {

void PutField(QByteArray& block, int offset, int size, const QByteArray& text) {
    std::memcpy(block.data() + offset, text.constData(),
                size_t(std::min<qsizetype>(size, text.size())));
}

} // namespace

QByteArray StampText(std::uint64_t seq) {
    return QByteArray::number(qulonglong(seq % 100000000ULL)).rightJustified(8, '0');
}

QByteArray ValueText(double value) {
    std::string text;
    AppendDoubleText(text, value);
    return QByteArray::fromStdString(text);
}

Extended ValueAsRead(double value) {
    const QByteArray text = ValueText(value);
    const char* const end = text.constData() + text.size();
    Extended read = 0;
    const auto result = std::from_chars(text.constData(), end, read, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end)
        return std::numeric_limits<Extended>::quiet_NaN();
    return read;
}

bool CheckReadingsFit(const TSimConfig& config, QString& reason) {
    // Tones between harmonics do not repeat every kPeriod readings: their amplitudes, and the
    // noise, must add up to a finite number, which bounds every reading.
    for (int s = 0; s < Rec1VibrometerCount; ++s) {
        bool fractional = false;
        double bound = std::abs(config.Noise) * VibrometerRange(s);
        for (const THarmonic& h : config.Harmonics)
            if (h.Sensor == s) {
                fractional = fractional || h.Index != std::floor(h.Index);
                bound += std::abs(h.Amplitude);
            }
        if (fractional && !std::isfinite(bound)) {
            reason = QStringLiteral("the harmonics of %1 add up beyond what a field can carry")
                         .arg(QLatin1String(ChannelColumnName(s)));
            return false;
        }
    }
    for (std::uint64_t seq = 0; seq < kPeriod; ++seq) {
        const TValues values = SimReading(config, seq);
        for (int i = 0; i < Rec1ValueCount; ++i)
            if (!std::isfinite(values[std::size_t(i)])) {
                reason = QStringLiteral("%1 reaches %2 at reading %3, which no field can carry")
                             .arg(QLatin1String(ChannelColumnName(i)),
                                  QString::fromLatin1(ValueText(values[std::size_t(i)])))
                             .arg(seq);
                return false;
            }
    }
    return true;
}

QByteArray FormatRec1(const QByteArray& stamp, const TValues& values) {
    QByteArray block(Rec1Size, '\0');
    PutField(block, 0, Rec1StampSize, stamp);
    for (int i = 0; i < Rec1ValueCount; ++i)
        PutField(block, Rec1ValueOffset(i), Rec1FieldSize, ValueText(values[i]));
    return block;
}

QByteArray FormatRec1Texts(const QByteArray& stamp,
                           const std::array<std::string, Rec1ValueCount>& texts) {
    QByteArray block(Rec1Size, '\0');
    PutField(block, 0, Rec1StampSize, stamp);
    for (int i = 0; i < Rec1ValueCount; ++i) {
        const std::string& text = texts[std::size_t(i)];
        PutField(block, Rec1ValueOffset(i), Rec1FieldSize,
                 QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    }
    return block;
}

namespace {

// The stamp as a record carries it; false, with the reason, when it cannot.
bool StampBytes(const QString& stamp, QByteArray& bytes, QString& reason) {
    if (stamp.size() > 8) {
        reason = QStringLiteral("the stamp holds %1 characters, a record's stamp at most 8")
                     .arg(stamp.size());
        return false;
    }
    // The client reads a stamp of plain ASCII as it is and any other in Windows-1251.
    bytes = ToCp1251(stamp);
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const QString readBack = ascii ? QString::fromLatin1(bytes) : FromCp1251(bytes);
    if (bytes.contains('\0') || readBack != stamp) {
        reason = QStringLiteral("the stamp holds characters a record cannot carry");
        return false;
    }
    return true;
}

// Value i's shortest text, which must fit a field and read back to exactly v.
bool FieldText(int i, Extended v, std::string& text, QString& reason) {
    AppendValueText(text, v);
    Extended back = 0;
    if (text.size() > std::size_t(Rec1FieldSize)) {
        reason = QStringLiteral("%1 needs %2 characters, a record's field holds %3")
                     .arg(QLatin1String(ChannelColumnName(i)))
                     .arg(text.size())
                     .arg(Rec1FieldSize);
        return false;
    }
    if (!TextToFloat(QString::fromLatin1(text.data(), qsizetype(text.size())), back, QChar('.')) ||
        back != v || std::signbit(back) != std::signbit(v)) {
        reason = QStringLiteral("%1 does not read back exactly")
                     .arg(QLatin1String(ChannelColumnName(i)));
        return false;
    }
    return true;
}

} // namespace

bool ReplayRec1(const TRecordedReading& reading, QByteArray& block, QString& reason) {
    return ReplayRec1(reading, {}, block, reason);
}

bool ReplayRec1(const TRecordedReading& reading,
                const std::array<std::string_view, Rec1ValueCount>& texts, QByteArray& block,
                QString& reason) {
    QByteArray stamp;
    if (!StampBytes(reading.Stamp, stamp, reason))
        return false;
    std::array<std::string, Rec1ValueCount> fields;
    for (int i = 0; i < Rec1ValueCount; ++i) {
        const std::string_view given = texts[std::size_t(i)];
        std::string& text = fields[std::size_t(i)];
        if (!given.empty() && given.size() <= std::size_t(Rec1FieldSize))
            text = given;
        else if (!FieldText(i, reading.Values[std::size_t(i)], text, reason))
            return false;
    }
    block = FormatRec1Texts(stamp, fields);
    return true;
}

QByteArray Rec1For(const TSimConfig& config, std::uint64_t seq) {
    return FormatRec1(StampText(seq), SimReading(config, seq));
}

} // namespace sim
