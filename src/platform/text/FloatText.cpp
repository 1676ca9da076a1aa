/*
 * Turns an extended float into general, scientific or fixed-point text with the separator from
 * DecimalSeparator(). The three functions first hand infinities and NaN to one helper, so their
 * digit code sees finite values. The general text is put together from the digits and exponent of
 * ToDecimal, the scientific one is reshaped from snprintf's, and the fixed one comes from
 * FixedText, with snprintf for the cases that gives up on. A CNumericLocale object stands in scope
 * around the snprintf calls, because the code after them looks for '.' to replace it.
 */
#include "FloatText.h"

#include "CNumericLocale.h"
#include "DecimalDigits.h"
#include "FixedText.h"
#include "TextFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

QString NonFinite(Extended v) {
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

namespace floattext {

// Put together in one go.
QString General(Extended v, int precision) {
    if (!std::isfinite(v))
        return NonFinite(v);
    const Decimal d = ToDecimal(v, precision);
    // Returned before the sign is put, so a negative zero does not become "-0".
    if (d.Digits == "0")
        return QStringLiteral("0");
    const QChar sep = DecimalSeparator();
    const int n = int(d.Digits.size());
    const int e = d.Exponent;
    // Room for the longest text of the precisions in use (at most 18 digits, five zeros).
    std::array<QChar, 96> out;
    int len = 0;
    // Characters past the end of the array are dropped, so len stays a valid length for the
    // QString made from it.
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
    // e is the power of ten of the first digit. With precision 15, e = 14 still gives 15 integer
    // digits, and e = 15 goes on to the "E" form.
    if (e >= -5 && e < precision) {
        if (e >= 0) {
            // The digits can be fewer than the integer places: "12" with e = 3 is filled up to
            // 1200.
            for (int i = 0; i <= e; ++i)
                put(i < n ? QLatin1Char(d.Digits[std::size_t(i)]) : QLatin1Char('0'));
            if (n > e + 1) {
                put(sep);
                putDigits(e + 1, n);
            }
        } else {
            put(QLatin1Char('0'));
            put(sep);
            // Digits "15" with e = -3 get two zeros after the separator: 0.0015.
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
    // to_chars writes no terminator and no plus sign, so the loop stops at the returned end and
    // 1E20 has a bare exponent.
    char exponent[16] = {};
    const char* end = std::to_chars(std::begin(exponent), std::end(exponent), e).ptr;
    for (const char* c = exponent; c != end; ++c)
        put(QLatin1Char(*c));
    return QString(out.data(), len);
}

QString Scientific(Extended v, int digits) {
    if (!std::isfinite(v))
        return NonFinite(v);
    // The format below takes the digits after the point, one fewer than the significant ones. A
    // count below 1 would pass a negative precision, which printf treats as not given.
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
    // The exponent is read back as a number to pad it again: "e-01" becomes "E-001", while a
    // four-digit exponent keeps its four digits.
    const int exponent = text.mid(ePos + 1).toInt();
    QString mantissa = text.left(ePos);
    mantissa.replace(QLatin1Char('.'), DecimalSeparator());
    return mantissa + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QLatin1Char('0'));
}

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
    // snprintf returns the full length without the terminator, so 128 is already too long for the
    // buffer. The second call needs one character more for the terminator, which the last resize
    // takes off again.
    if (len >= int(sizeof stackBuf)) {
        text.resize(std::size_t(len) + 1);
        std::snprintf(text.data(), text.size(), "%.*Lf", decimals, v);
        text.resize(std::size_t(len));
    } else {
        text.assign(stackBuf, std::size_t(len));
    }
    // -0.001 with two decimals arrives as "-0.00"; with no digit from 1 to 9 in it, the sign goes.
    if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    QString out = QString::fromLatin1(text.data(), qsizetype(text.size()));
    out.replace(QLatin1Char('.'), DecimalSeparator());
    return out;
}

} // namespace floattext
