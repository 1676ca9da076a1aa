#pragma once
// The fixed-point text of an Extended, exact, without the C library: the digits printf's
// "%.*Lf" gives for the exact binary value (rounded to the nearest, a tie to the even one),
// found with integer arithmetic. printf needs milliseconds for the 4,933 digits of a value near
// the top of the range; this needs microseconds.

#include "Types.h"

#include <QChar>
#include <QString>

#include <optional>

inline constexpr int MaxFixedTextDecimals = 18;

// The text of v with `decimals` digits after `separator` (none and no separator for 0); a
// minus sign only when a digit is not 0. Nothing for a value that is not finite or not in a
// form the arithmetic makes (an unnormal), or for more than MaxFixedTextDecimals decimals.
std::optional<QString> FixedText(Extended v, int decimals, QChar separator);
