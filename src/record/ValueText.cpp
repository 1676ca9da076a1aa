#include "ValueText.h"

#include "Rec1Layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

int DecimalLength(int n) {
    int length = n < 0 ? 2 : 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++length;
    return length;
}

// A number as its significant digits and a power of ten: digits x 10^Q, negative or not.
struct TDecimal {
    bool Negative = false;
    char Digits[48] = {};
    int Count = 0;
    int Q = 0;
};

// From std::to_chars's scientific text of a finite number, "-d.ddde+XX".
TDecimal FromScientific(const char* p, const char* end) {
    TDecimal d;
    if (*p == '-') {
        d.Negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            d.Digits[d.Count++] = *p;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    d.Q = exponent - d.Count + 1;
    return d;
}

// The notations the digits can be written in: fixed ("0.00012", "1200"), fixed without the
// zero before the point (".00012"), or with s >= 0 digits before the point and an exponent
// (s = 1 is the usual scientific form, s = Count has no point: "12e2").
constexpr int Fixed = -1, FixedWithoutZero = -2;

int Length(const TDecimal& d, int notation) {
    const int k = d.Count, q = d.Q;
    if (notation == Fixed)
        return q >= 0 ? k + q : (k + q > 0 ? k + 1 : 2 - q);
    if (notation == FixedWithoutZero)
        return 1 - q; // for a number below 1 only
    const int s = notation;
    return s + (s < k ? 1 + k - s : 0) + 1 + DecimalLength(q + k - s);
}

// The narrowest notation; the candidate given stays on a tie.
int Narrowest(const TDecimal& d, int best) {
    int bestLength = Length(d, best);
    if (d.Count + d.Q <= 0 && Length(d, FixedWithoutZero) < bestLength) {
        best = FixedWithoutZero;
        bestLength = Length(d, best);
    }
    for (int s = 0; s <= d.Count; ++s)
        if (const int length = Length(d, s); length < bestLength) {
            bestLength = length;
            best = s;
        }
    return best;
}

void Append(std::string& out, const TDecimal& d, int notation) {
    const int k = d.Count, q = d.Q;
    const char* digits = d.Digits;
    if (d.Negative)
        out += '-';
    if (notation < 0) {
        if (q >= 0) {
            out.append(digits, std::size_t(k));
            out.append(std::size_t(q), '0');
        } else if (const int whole = k + q; whole > 0) {
            out.append(digits, std::size_t(whole));
            out += '.';
            out.append(digits + whole, std::size_t(-q));
        } else {
            out += notation == Fixed ? "0." : ".";
            out.append(std::size_t(-q - k), '0');
            out.append(digits, std::size_t(k));
        }
        return;
    }
    const int s = notation;
    out.append(digits, std::size_t(s));
    if (s < k) {
        out += '.';
        out.append(digits + s, std::size_t(k - s));
    }
    out += 'e';
    char exponentText[16];
    const auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, q + k - s);
    out.append(exponentText, written.ptr);
}

} // namespace

void AppendValueText(std::string& out, Extended v) {
    // The shortest digits that read back to v, in scientific form.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    if (!std::isfinite(v)) {
        out.append(buffer, result.ptr);
        return;
    }
    const TDecimal d = FromScientific(buffer, result.ptr);
    if (d.Count == 1 && d.Digits[0] == '0') {
        out += d.Negative ? "-0" : "0";
        return;
    }
    // The usual notation: fixed or scientific, the shorter when the exponent has a sign and
    // two digits at least, as printf writes it.
    const int k = d.Count;
    const int exponent = d.Q + k - 1;
    const int printfLength =
        (k > 1 ? k + 1 : 1) + 2 + std::max(2, DecimalLength(std::abs(exponent)));
    int best = printfLength < Length(d, Fixed) ? 1 : Fixed;
    // Wider than a record field: the narrowest notation.
    if (Length(d, best) > Rec1FieldSize - (d.Negative ? 1 : 0))
        best = Narrowest(d, best);
    Append(out, d, best);
}

void AppendDoubleText(std::string& out, double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (result.ptr - buffer <= Rec1FieldSize || !std::isfinite(v)) {
        out.append(buffer, result.ptr);
        return;
    }
    result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    const TDecimal d = FromScientific(buffer, result.ptr);
    Append(out, d, Narrowest(d, Fixed));
}
