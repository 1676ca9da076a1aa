#include "DecimalDigits.h"

#include "CNumericLocale.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace floattext {

namespace {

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

} // namespace

Decimal ToDecimal(Extended v, int precision) {
    if (std::optional<Decimal> d = ToDecimalFast(v, precision))
        return *std::move(d);
    return ToDecimalByPrintf(v, precision);
}

} // namespace floattext
