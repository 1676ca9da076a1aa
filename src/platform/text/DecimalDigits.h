#pragma once
// The decimal digits of a float, rounded as the C library's printf rounds them: the exact
// binary value to the nearest of the given count of significant digits, a tie to the even one.
// For the text library's own files.

#include "Types.h"

#include <string>

namespace floattext {

// The digits of a number rounded to a given count of significant digits: "25", exponent -1
// for 0.25. Trailing zeros are dropped; zero gives "0" with exponent 0.
struct Decimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

// The digits of a finite v to `precision` significant digits (1 to 18).
Decimal ToDecimal(Extended v, int precision);

} // namespace floattext
