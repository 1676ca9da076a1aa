// Numbers read from the user's texts, and the trimming of blanks around them.

#include "TextFormat.h"

#include "CNumericLocale.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// QChar::isDigit() would also accept digits of other scripts, which do not survive the narrowing
// to char in the callers.
bool IsAsciiDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

// Checks the shape while copying the number into C form, then lets strtold_l convert the copy:
// with ',' as separator, " 1,5E3" becomes "1.5e3". The scan is what refuses hex, "inf" and "nan",
// which strtold_l would accept.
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
            // A second separator stops here too; the test for leftover text further down then
            // refuses "1.2.3".
            break;
        }
    }
    // Digits count on both sides of the separator, so ".5" and "5." pass while a lone sign or
    // separator fails.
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
        // An exponent letter needs at least one digit after it: "1e" and "1e+" fail.
        if (exponentDigits == 0)
            return false;
    }
    if (i != t.size())
        return false;

    // The copy is written with '.', so it has to be read under a locale that uses the point,
    // whatever locale the program runs in.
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
    // from_chars understands a minus sign but no plus, so a plus is dropped here.
    std::string digits = negative ? "-" : "";
    for (; i < t.size(); ++i) {
        if (!IsAsciiDigit(t[i]))
            return false;
        digits += char(t[i].unicode());
    }
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // from_chars reports a value outside 32 bits as an error: "2147483648" fails, "-2147483648"
    // passes.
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
    // Stopping at first makes a text of nothing but blanks an empty view.
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString TrimText(const QString& text) {
    const QStringView trimmed = TrimText(QStringView(text));
    if (trimmed.isEmpty())
        return QString();
    // The view points into text's own characters, so the difference of the two pointers is the
    // start position.
    return text.mid(trimmed.data() - text.constData(), trimmed.size());
}
