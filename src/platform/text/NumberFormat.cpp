// printf-style formats of one number, and the formats of the scale labels.

#include "TextFormat.h"

#include "FloatText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Start and End cut the conversion out of the format, so that the text on both sides can be kept.
// A Width or Precision of -1 means that the format gave none.
struct FormatItem {
    qsizetype Start = -1; // position of '%'
    qsizetype End = -1;   // one past the conversion letter
    bool LeftAlign = false;
    int Width = -1;
    int Precision = -1;
    char Conversion = 0;
};

// Finds the one conversion of a format; "%%" stands for a percent sign.
std::optional<FormatItem> ParseFormat(const QString& format) {
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%'))
            continue;
        // Both signs are stepped over, so in "100%% %d" the conversion found is "%d".
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            ++i;
            continue;
        }
        FormatItem s;
        s.Start = i;
        qsizetype j = i + 1;
        if (j < format.size() && format[j] == QLatin1Char('-')) {
            s.LeftAlign = true;
            ++j;
        }
        // Leaves target as it was when there is no digit at j, so that a missing number can be
        // told from a 0.
        auto readNumber = [&](int& target) {
            int n = 0;
            bool any = false;
            // isDigit() also accepts the digits of other scripts; the limit of 128 keeps to those
            // for which subtracting '0' gives the value.
            while (j < format.size() && format[j].isDigit() && format[j].unicode() < 128) {
                // The cap keeps n from overflowing and bounds the padding: "12345" runs 1, 12,
                // 123, 999, 999.
                n = std::min(n * 10 + (format[j].unicode() - '0'), 999);
                any = true;
                ++j;
            }
            if (any)
                target = n;
            return any;
        };
        readNumber(s.Width);
        if (j < format.size() && format[j] == QLatin1Char('.')) {
            ++j;
            // A point without digits means precision 0, as in printf.
            if (!readNumber(s.Precision))
                s.Precision = 0;
        }
        if (j >= format.size())
            return std::nullopt;
        // Folding the case makes "%E" the same as "%e"; the exponent's letter comes from floattext
        // and not from the format.
        const char c = char(format[j].toLower().unicode());
        if (c != 'f' && c != 'e' && c != 'g' && c != 'd')
            return std::nullopt;
        s.Conversion = c;
        s.End = j + 1;
        return s;
    }
    return std::nullopt;
}

QString Unescape(QString text) {
    return text.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString Pad(const QString& text, const FormatItem& s) {
    // Covers a width that was not given (-1) too. A text longer than the width stays whole.
    if (s.Width <= text.size())
        return text;
    return s.LeftAlign ? text.leftJustified(s.Width) : text.rightJustified(s.Width);
}

// The literal parts are unescaped separately from the body: "%5.1f%%" with 12.3 gives " 12.3%".
QString Assemble(const QString& format, const FormatItem& s, const QString& body) {
    return Unescape(format.left(s.Start)) + Pad(body, s) + Unescape(format.mid(s.End));
}

QString IntDigits(std::int64_t v, int precision) {
    // Negating the smallest 64-bit value would overflow. Adding 1 first and giving it back in
    // unsigned arithmetic avoids that: -5 becomes 4, then 5.
    QString digits = QString::number(v < 0 ? -(v + 1) + 1ULL : std::uint64_t(v));
    // Precision is the least number of digits, the sign not counted: -5 with precision 3 gives
    // "-005".
    if (precision > digits.size())
        digits = digits.rightJustified(precision, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

QString Format(const QString& format, Extended v) {
    const std::optional<FormatItem> s = ParseFormat(format);
    if (!s)
        return FloatToStr(v);
    QString body;
    switch (s->Conversion) {
    case 'f':
        body = floattext::Fixed(v, s->Precision < 0 ? 2 : s->Precision);
        break;
    case 'e':
        body = floattext::Scientific(v, s->Precision < 0 ? 15 : s->Precision);
        break;
    case 'g':
        // A precision of 0 counts as not given here, since the general text needs at least one
        // significant digit.
        body = floattext::General(v, s->Precision <= 0 ? 15 : std::min(s->Precision, 18));
        break;
    case 'd': {
        // A float given to an integer format shows its integer part.
        const Extended t = std::trunc(v);
        // Converting a float outside the 64-bit range is undefined, so such values and NaN take
        // the general text. The upper bound is excluded because the largest integer is 2^63 - 1;
        // -2^63 itself fits.
        if (!std::isfinite(t) || t >= 0x1p63L || t < -0x1p63L)
            body = FloatToStr(v);
        else
            body = IntDigits(std::int64_t(t), s->Precision);
        break;
    }
    }
    return Assemble(format, *s, body);
}

QString FormatInt(const QString& format, std::int64_t v) {
    const std::optional<FormatItem> s = ParseFormat(format);
    if (!s)
        return QString::number(v);
    if (s->Conversion != 'd')
        return Format(format, Extended(v));
    return Assemble(format, *s, IntDigits(v, s->Precision));
}

// Each decade up takes one decimal away, which keeps about five significant digits: 12.345 gets
// three decimals, 1234.5 gets one.
QString LabelFormat(Extended v) {
    // The first threshold is strict: 10000 itself keeps one decimal.
    if (v > 10000)
        return QStringLiteral("%5.0f");
    if (v >= 1000)
        return QStringLiteral("%5.1f");
    if (v >= 100)
        return QStringLiteral("%5.2f");
    if (v >= 10)
        return QStringLiteral("%5.3f");
    if (v >= 1)
        return QStringLiteral("%5.4f");
    return QStringLiteral("%5.5f"); // below 1, negative values and NaN included
}
