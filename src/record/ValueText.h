#pragma once
// The texts of numbers that travel in a record's 23-character value fields and in recordings:
// always with '.', whatever the locale, and always reading back to exactly the number written.
// A text wider than a field would be cut by whoever puts it into one, so where the usual
// notation is too wide the same digits go into the narrowest notation that holds them
// ("45142395184338946765e30" where "4.5142395184338946765e49" would not fit).

#include "Types.h"

#include <string>

// Appends the shortest text that reads back (with '.' as the separator) to exactly v: the
// fewest significant digits, in fixed or scientific notation, whichever is shorter ("0.1",
// "1e20", "1.5e-7"); when that is wider than a record field's 23 characters, in the
// narrowest notation. A few long doubles need more than 23 characters in any notation
// ("-1.23456789012345678901e-4000" needs 26); their text is longer.
void AppendValueText(std::string& out, Extended v);

// Appends the shortest text that reads back as a double to exactly v, as std::to_chars
// writes it ("0.1", "1e+20", "-12.5"); when that is wider than a record field, the same
// digits in the narrowest notation ("-23344536385590524e282" for "-2.3344536385590524e+298").
// Every finite double fits a field so; infinities and NaN are written "inf", "-inf" and
// "nan", which no reader takes for a number.
void AppendDoubleText(std::string& out, double v);
