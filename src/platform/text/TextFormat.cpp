#include "TextFormat.h"

#include "FixedText.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>

namespace {

std::optional<QChar> SeparatorOverride;

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// The C library's printf follows the process locale, which Qt's application object sets from
// the user's environment (a comma on a Russian desktop); our texts take their separator only
// from DecimalSeparator(), so the digits are always produced with a point.
class CNumericLocale {
public:
    CNumericLocale() : Previous(CLocale() != locale_t(0) ? uselocale(CLocale()) : locale_t(0)) {}
    ~CNumericLocale() {
        if (Previous != locale_t(0))
            uselocale(Previous);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t Previous;
};

// The digits of a number rounded to a given count of significant digits: "25", exponent -1
// for 0.25. Trailing zeros are dropped; zero gives "0" with exponent 0.
struct Decimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

// The C library's rounding, which every number text follows: the exact binary value to the
// nearest of the given count of significant digits, a tie to the even one.
Decimal ToDecimalByPrintf(Extended v, int precision) {
    Decimal d;
    char buf[64];
    {
        const CNumericLocale c;
        std::snprintf(buf, sizeof buf, "%.*Le", precision - 1, v);
    }
    const char* p = buf;
    if (*p == '-') {
        d.Negative = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.Digits += *p;
    if (*p == 'e')
        d.Exponent = std::atoi(p + 1);
    while (d.Digits.size() > 1 && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits == "0") {
        d.Negative = false; // no "-0"
        d.Exponent = 0;
    }
    return d;
}

using Wide = unsigned __int128;

constexpr int MaxFastPrecision = 18; // 10^18 still fits the 64 bits of the digits

constexpr int MaxPowerOfTen = 38; // 10^38 < 2^127

constexpr std::array<Wide, MaxPowerOfTen + 1> PowersOfTen = [] {
    std::array<Wide, MaxPowerOfTen + 1> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

// |v| scaled by 10^scale and rounded as the C library rounds, when the exact scaled value
// and its divisor fit 128 bits: |v| = mantissa * 2^binaryExponent, so the scaled value is a
// quotient of two integers. Sets `whole` when the scaled value is at least `limit` before
// rounding.
bool ScaledRounded(std::uint64_t mantissa, int binaryExponent, int scale, std::uint64_t limit,
                   std::uint64_t& rounded, bool& whole) {
    if (scale > MaxPowerOfTen || scale < -MaxPowerOfTen)
        return false;
    Wide numerator = mantissa;
    Wide divisor = 1;
    int shift = 0; // the divisor's factor 2^shift
    const Wide ten = PowersOfTen[std::size_t(scale < 0 ? -scale : scale)];
    if (scale >= 0) {
        if (__builtin_mul_overflow(numerator, ten, &numerator))
            return false;
    } else {
        divisor = ten;
    }
    if (binaryExponent >= 0) {
        if (binaryExponent > 127 || (numerator >> (127 - binaryExponent)) != 0)
            return false;
        numerator <<= binaryExponent;
    } else {
        shift = -binaryExponent;
        if (shift > 127 || (divisor >> (127 - shift)) != 0)
            return false;
        divisor <<= shift;
    }
    // A number with a fraction scaled up has a power of two for its divisor: shifts divide.
    const bool powerOfTwo = scale >= 0;
    const Wide quotient = powerOfTwo ? numerator >> shift : numerator / divisor;
    const Wide remainder = powerOfTwo ? numerator & (divisor - 1) : numerator % divisor;
    whole = quotient >= limit;
    if (whole)
        return true;
    const Wide rest = divisor - remainder;
    auto q = std::uint64_t(quotient);
    if (remainder > rest || (remainder == rest && (q & 1) != 0))
        ++q;
    rounded = q;
    return true;
}

// The same digits as ToDecimalByPrintf, found with integer arithmetic where it suffices
// (every reading a sensor gives): the C library's long-double printing takes thousands of
// instructions, and the log prints a dozen numbers 50 times a second.
std::optional<Decimal> ToDecimalFast(Extended v, int precision) {
    if (precision < 1 || precision > MaxFastPrecision || !std::isfinite(v))
        return std::nullopt;
    Decimal d;
    if (v == 0) {
        d.Digits = "0";
        return d;
    }
    int binary = 0;
    const Extended fraction = std::frexp(std::fabs(v), &binary); // [0.5, 1)
    constexpr int MantissaBits = std::numeric_limits<Extended>::digits;
    static_assert(MantissaBits <= 64, "the mantissa must fit 64 bits");
    const auto mantissa = std::uint64_t(std::ldexp(fraction, MantissaBits));
    const int binaryExponent = binary - MantissaBits;
    std::uint64_t limit = 1;
    for (int i = 0; i < precision; ++i)
        limit *= 10;
    // The decimal exponent is this or one more: |v| lies in [2^(binary-1), 2^binary).
    int exponent = int(std::floor((binary - 1) * 0.30102999566398119521));
    std::uint64_t rounded = 0;
    bool whole = false;
    for (int attempt = 0;; ++attempt) {
        if (!ScaledRounded(mantissa, binaryExponent, precision - 1 - exponent, limit, rounded,
                           whole))
            return std::nullopt;
        if (!whole)
            break;
        if (attempt > 0)
            return std::nullopt; // cannot happen; the C library will know
        ++exponent;
    }
    if (rounded < limit / 10)
        return std::nullopt; // a leading zero: the exponent was guessed too high
    if (rounded == limit) {  // 9.99… rounded up to the next power of ten
        rounded = limit / 10;
        ++exponent;
    }
    char digits[MaxFastPrecision];
    for (int i = precision - 1; i >= 0; --i) {
        digits[i] = char('0' + rounded % 10);
        rounded /= 10;
    }
    int n = precision;
    while (n > 1 && digits[n - 1] == '0')
        --n;
    d.Negative = std::signbit(v);
    d.Digits.assign(digits, std::size_t(n));
    d.Exponent = exponent;
    return d;
}

Decimal ToDecimal(Extended v, int precision) {
    if (std::optional<Decimal> d = ToDecimalFast(v, precision))
        return *std::move(d);
    return ToDecimalByPrintf(v, precision);
}

QString NonFinite(Extended v) {
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The general text with a given count of significant digits, put together in one go.
QString General(Extended v, int precision) {
    if (!std::isfinite(v))
        return NonFinite(v);
    const Decimal d = ToDecimal(v, precision);
    if (d.Digits == "0")
        return QStringLiteral("0");
    const QChar sep = DecimalSeparator();
    const int n = int(d.Digits.size());
    const int e = d.Exponent;
    // Room for the longest text of the precisions in use (at most 18 digits, five zeros).
    std::array<QChar, 96> out;
    int len = 0;
    auto put = [&](QChar c) {
        if (len < int(out.size()))
            out[std::size_t(len++)] = c;
    };
    auto putDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            put(QLatin1Char(d.Digits[std::size_t(i)]));
    };
    if (d.Negative)
        put(QLatin1Char('-'));
    if (e >= -5 && e < precision) {
        if (e >= 0) {
            for (int i = 0; i <= e; ++i)
                put(i < n ? QLatin1Char(d.Digits[std::size_t(i)]) : QLatin1Char('0'));
            if (n > e + 1) {
                put(sep);
                putDigits(e + 1, n);
            }
        } else {
            put(QLatin1Char('0'));
            put(sep);
            for (int i = 0; i < -e - 1; ++i)
                put(QLatin1Char('0'));
            putDigits(0, n);
        }
        return QString(out.data(), len);
    }
    put(QLatin1Char(d.Digits[0]));
    if (n > 1) {
        put(sep);
        putDigits(1, n);
    }
    put(QLatin1Char('E'));
    char exponent[16] = {};
    const char* end = std::to_chars(std::begin(exponent), std::end(exponent), e).ptr;
    for (const char* c = exponent; c != end; ++c)
        put(QLatin1Char(*c));
    return QString(out.data(), len);
}

// Scientific text with `digits` significant digits and a three-digit signed exponent.
QString Scientific(Extended v, int digits) {
    if (!std::isfinite(v))
        return NonFinite(v);
    if (digits < 1)
        digits = 1;
    if (digits > 18)
        digits = 18;
    char buf[64];
    {
        const CNumericLocale c;
        std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, v);
    }
    QString text = QString::fromLatin1(buf);
    const int ePos = text.indexOf(QLatin1Char('e'));
    if (ePos < 0)
        return text;
    const int exponent = text.mid(ePos + 1).toInt();
    QString mantissa = text.left(ePos);
    mantissa.replace(QLatin1Char('.'), DecimalSeparator());
    return mantissa + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QLatin1Char('0'));
}

// Fixed-point text with `decimals` digits after the separator; a result that rounds to zero
// carries no minus sign.
QString Fixed(Extended v, int decimals) {
    if (!std::isfinite(v))
        return NonFinite(v);
    if (decimals > 60)
        decimals = 60;
    // The same text, found with integer arithmetic, for every value a reading can be: printf
    // takes milliseconds over the thousands of digits of a value near the top of the range.
    if (std::optional<QString> text = FixedText(v, decimals, DecimalSeparator()))
        return *std::move(text);
    const CNumericLocale c;
    char stackBuf[128];
    int len = std::snprintf(stackBuf, sizeof stackBuf, "%.*Lf", decimals, v);
    std::string text;
    if (len >= int(sizeof stackBuf)) {
        text.resize(std::size_t(len) + 1);
        std::snprintf(text.data(), text.size(), "%.*Lf", decimals, v);
        text.resize(std::size_t(len));
    } else {
        text.assign(stackBuf, std::size_t(len));
    }
    if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    QString out = QString::fromLatin1(text.data(), qsizetype(text.size()));
    out.replace(QLatin1Char('.'), DecimalSeparator());
    return out;
}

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
        auto readNumber = [&](int& target) {
            int n = 0;
            bool any = false;
            while (j < format.size() && format[j].isDigit() && format[j].unicode() < 128) {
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
            if (!readNumber(s.Precision))
                s.Precision = 0;
        }
        if (j >= format.size())
            return std::nullopt;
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
    if (s.Width <= text.size())
        return text;
    return s.LeftAlign ? text.leftJustified(s.Width) : text.rightJustified(s.Width);
}

QString Assemble(const QString& format, const FormatItem& s, const QString& body) {
    return Unescape(format.left(s.Start)) + Pad(body, s) + Unescape(format.mid(s.End));
}

QString IntDigits(std::int64_t v, int precision) {
    QString digits = QString::number(v < 0 ? -(v + 1) + 1ULL : std::uint64_t(v));
    if (precision > digits.size())
        digits = digits.rightJustified(precision, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

bool IsAsciiDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

QChar DecimalSeparator() {
    if (SeparatorOverride)
        return *SeparatorOverride;
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point[0];
}

void SetDecimalSeparator(QChar separator) {
    SeparatorOverride = separator;
}

void ResetDecimalSeparator() {
    SeparatorOverride.reset();
}

QString FloatToStr(Extended v) {
    return General(v, 15);
}

QString FloatToStrE(Extended v) {
    return Scientific(v, 15);
}

QString Format(const QString& format, Extended v) {
    const std::optional<FormatItem> s = ParseFormat(format);
    if (!s)
        return FloatToStr(v);
    QString body;
    switch (s->Conversion) {
    case 'f':
        body = Fixed(v, s->Precision < 0 ? 2 : s->Precision);
        break;
    case 'e':
        body = Scientific(v, s->Precision < 0 ? 15 : s->Precision);
        break;
    case 'g':
        body = General(v, s->Precision <= 0 ? 15 : std::min(s->Precision, 18));
        break;
    case 'd': {
        // A float given to an integer format shows its integer part.
        const Extended t = std::trunc(v);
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

bool TextToFloat(const QString& text, Extended& value, QChar separator) {
    const QString t = TrimText(text);
    std::string normal;
    normal.reserve(std::size_t(t.size()));
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        normal += char(t[i++].unicode());
    int mantissaDigits = 0;
    bool separatorSeen = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (IsAsciiDigit(c)) {
            normal += char(c.unicode());
            ++mantissaDigits;
        } else if (c == separator && !separatorSeen) {
            normal += '.';
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        normal += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            normal += char(t[i++].unicode());
        int exponentDigits = 0;
        for (; i < t.size() && IsAsciiDigit(t[i]); ++i) {
            normal += char(t[i].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != t.size())
        return false;

    const locale_t c = CLocale();
    if (c == locale_t(0))
        return false;
    char* end = nullptr;
    errno = 0;
    const Extended v = strtold_l(normal.c_str(), &end, c);
    if (end != normal.c_str() + normal.size())
        return false;
    // Overflow comes back as infinity; an underflow is a representable (tiny or zero) value.
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TextToInt(const QString& text, std::int32_t& value) {
    const QString t = TrimText(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i == t.size())
        return false;
    std::string digits = negative ? "-" : "";
    for (; i < t.size(); ++i) {
        if (!IsAsciiDigit(t[i]))
            return false;
        digits += char(t[i].unicode());
    }
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return false;
    value = v;
    return true;
}

QStringView TrimText(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString TrimText(const QString& text) {
    const QStringView trimmed = TrimText(QStringView(text));
    if (trimmed.isEmpty())
        return QString();
    return text.mid(trimmed.data() - text.constData(), trimmed.size());
}

std::int64_t RoundHalfEven(Extended v) {
    if (std::isnan(v))
        return 0;
    // Out of range saturates rather than overflowing.
    if (v >= 0x1p63L)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -0x1p63L)
        return std::numeric_limits<std::int64_t>::min();
    const Extended f = std::floor(v);
    const Extended frac = v - f; // exact for binary floating point
    std::int64_t r = std::int64_t(f);
    if (frac > 0.5L || (frac == 0.5L && (r % 2) != 0))
        ++r;
    return r;
}

QString DateTimeToStr(const QDateTime& t) {
    if (!t.isValid())
        return QString();
    const QLocale locale = QLocale::system();
    QString text = locale.toString(t.date(), QLocale::ShortFormat);
    if (t.time() == QTime(0, 0))
        return text;
    // Qt's long time format names the time zone, which the system's long time does not.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString timeFormat;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        timeFormat += c;
    }
    timeFormat = timeFormat.trimmed();
    return text + QLatin1Char(' ') + locale.toString(t.time(), timeFormat);
}
