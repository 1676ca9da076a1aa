// The decimal separator, the general and scientific texts of a float, and rounding to an
// integer.

#include "TextFormat.h"

#include "FloatText.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace {

std::optional<QChar> SeparatorOverride;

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
    return floattext::General(v, 15);
}

QString FloatToStrE(Extended v) {
    return floattext::Scientific(v, 15);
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
