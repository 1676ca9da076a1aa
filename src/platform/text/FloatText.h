#pragma once
// The three texts of a float that every number format of the text library is made of, with
// DecimalSeparator(); infinities and NaN give "INF", "-INF" and "NAN". For the library's own
// files: the program uses TextFormat.h.

#include "Types.h"

#include <QString>

namespace floattext {

// The general text with `precision` significant digits (1 to 18): fixed notation from 1e-5 up
// to `precision` integer digits, else one digit, the separator, the others and "E" with the
// exponent ("1.5E-7"); no trailing zeros.
QString General(Extended v, int precision);
// Scientific text with `digits` significant digits and a three-digit signed exponent.
QString Scientific(Extended v, int digits);
// Fixed-point text with `decimals` digits after the separator; a result that rounds to zero
// carries no minus sign.
QString Fixed(Extended v, int decimals);

} // namespace floattext
