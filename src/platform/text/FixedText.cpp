#include "FixedText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Wide = unsigned __int128;

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "Extended must be the 80-bit extended format");

// |v| = Significand * 2^Exponent.
struct Binary {
    bool Negative = false;
    std::uint64_t Significand = 0;
    int Exponent = 0;
};

// The value from its own fields: the sign, the significand with its explicit integer bit and
// the biased exponent. Nothing for infinities, NaNs and unnormals (the integer bit clear under
// a non-zero exponent: no arithmetic makes them, and printf has its own text for them).
std::optional<Binary> Decompose(Extended v) {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, &v, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&v) + sizeof significand,
                sizeof signAndExponent);
    const int biased = signAndExponent & 0x7FFF;
    if (biased == 0x7FFF || (biased != 0 && (significand >> 63) == 0))
        return std::nullopt;
    // A biased exponent of 0 scales as 1 does: the subnormals (and the pseudo-denormals, whose
    // integer bit is set).
    constexpr int Bias = 16383 + 63;
    return Binary{(signAndExponent & 0x8000) != 0, significand, std::max(biased, 1) - Bias};
}

constexpr std::uint32_t LimbBase = 1000000000; // a limb holds nine decimal digits
constexpr int LimbDigits = 9;

constexpr std::array<std::uint64_t, MaxFixedTextDecimals + 1> PowersOfTen = [] {
    std::array<std::uint64_t, MaxFixedTextDecimals + 1> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

// A number in limbs, least significant first.
using Limbs = std::vector<std::uint32_t>;

void MultiplyByTwoToThe32(Limbs& n) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n) {
        // Below 10^9 * 2^32 + 2^33: no overflow.
        const std::uint64_t x = (std::uint64_t(limb) << 32) + carry;
        carry = x / LimbBase;
        limb = std::uint32_t(x - carry * LimbBase);
    }
    for (; carry != 0; carry /= LimbBase)
        n.push_back(std::uint32_t(carry % LimbBase));
}

// 2^(64 j) in limbs, each made on first use from the nearest smaller one made before, so
// that a run of readings of one magnitude pays for its power once. The largest, 2^16320, has
// 546 limbs; all 256 of them take 280 KB. One table per thread: nothing is shared.
class PowersOfTwo {
public:
    // The largest value is below 2^64 * 2^(64 * 255), its exponent 16320.
    static constexpr std::size_t Count = 256;

    PowersOfTwo() { Made[0] = {1}; }

    const Limbs& Get(std::size_t j) {
        if (Made[j].empty()) {
            std::size_t from = j;
            while (Made[from].empty())
                --from;
            Limbs p = Made[from];
            for (; from < j; ++from) {
                MultiplyByTwoToThe32(p);
                MultiplyByTwoToThe32(p);
            }
            Made[j] = std::move(p);
        }
        return Made[j];
    }

private:
    std::array<Limbs, Count> Made;
};

// "00" to "99".
constexpr std::array<std::array<char16_t, 2>, 100> DigitPairs = [] {
    std::array<std::array<char16_t, 2>, 100> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = {char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)};
    return pairs;
}();

char16_t* PutPair(char16_t* p, std::uint32_t twoDigits) {
    std::memcpy(p, DigitPairs[twoDigits].data(), sizeof DigitPairs[0]);
    return p + 2;
}

// Writes the digits of a limb that has digits before it: all nine, leading zeros included.
// Thousands of them make the text of a value near the top of the range, so two at a time.
char16_t* PutNine(char16_t* p, std::uint32_t limb) {
    const std::uint32_t high = limb / 100000000;
    const std::uint32_t low = limb - high * 100000000;
    const std::uint32_t left = low / 10000;
    const std::uint32_t right = low - left * 10000;
    *p++ = char16_t(u'0' + high);
    p = PutPair(p, left / 100);
    p = PutPair(p, left % 100);
    p = PutPair(p, right / 100);
    return PutPair(p, right % 100);
}

char16_t* PutNumber(char16_t* p, std::uint64_t n) {
    char digits[20];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    for (const char* c = digits; c != end; ++c)
        *p++ = char16_t(*c);
    return p;
}

int CountDigits(std::uint64_t n) {
    int count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

// A text of `length` characters: the minus sign if asked for, then what `put` writes, then
// the separator and `decimals` digits (of `fraction`, leading zeros included) if any.
template <typename Put>
QString Assemble(qsizetype length, bool minus, Put&& put, QChar separator, int decimals,
                 std::uint64_t fraction) {
    QString text(length, Qt::Uninitialized);
    auto* p = reinterpret_cast<char16_t*>(text.data());
    if (minus)
        *p++ = u'-';
    p = put(p);
    if (decimals > 0) {
        *p++ = separator.unicode();
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = char16_t(u'0' + fraction % 10);
            fraction /= 10;
        }
    }
    return text;
}

// Below 2^63 (a negative binary exponent): |v| * 10^decimals rounded, which fits 124 bits.
QString SmallText(const Binary& b, int decimals, QChar separator) {
    const std::uint64_t scale = PowersOfTen[std::size_t(decimals)];
    const Wide n = Wide(b.Significand) * scale; // below 2^64 * 10^18 < 2^124
    const int shift = -b.Exponent;
    Wide rounded = 0;
    // From 2^125 on the divisor's half exceeds every n: the value rounds to 0.
    if (shift < 125) {
        const Wide half = Wide(1) << (shift - 1);
        rounded = n >> shift;
        const Wide rest = n & ((half << 1) - 1);
        if (rest > half || (rest == half && (rounded & 1) != 0))
            ++rounded;
    }
    const auto integer = std::uint64_t(rounded / scale); // at most 2^63
    const auto fraction = std::uint64_t(rounded % scale);
    const bool minus = b.Negative && rounded != 0;
    const int digits = CountDigits(integer);
    const qsizetype length = (minus ? 1 : 0) + digits + (decimals > 0 ? 1 + decimals : 0);
    return Assemble(
        length, minus, [&](char16_t* p) { return PutNumber(p, integer); }, separator, decimals,
        fraction);
}

// The product of a power in limbs and a factor of five limbs, below 2^16384: at most 4,933
// digits, 549 limbs. Returns the count of limbs, the top one not 0.
using Product = std::array<std::uint32_t, 560>;
using Factor = std::array<std::uint64_t, 5>;

std::size_t Multiply(const Limbs& power, const Factor& factor, Product& product) {
    const std::size_t limbs = power.size() + factor.size();
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < limbs; ++k) {
        // Five products below 10^18 each, and a carry below 10^10: below 2^63.
        std::uint64_t sum = carry;
        const std::size_t first = k + 1 > power.size() ? k + 1 - power.size() : 0;
        for (std::size_t i = first; i <= std::min(k, factor.size() - 1); ++i)
            sum += factor[i] * power[k - i];
        carry = sum / LimbBase;
        product[k] = std::uint32_t(sum - carry * LimbBase);
    }
    std::size_t count = limbs;
    while (count > 1 && product[count - 1] == 0)
        --count;
    return count;
}

// 2^63 and above: an integer, Significand * 2^Exponent, whose digits come from a power
// 2^(64 j) in limbs times the rest, Significand * 2^r (r < 64), in one pass; the decimals
// are zeros.
QString LargeText(const Binary& b, int decimals, QChar separator) {
    thread_local PowersOfTwo powers;
    const Limbs& power = powers.Get(std::size_t(b.Exponent / 64));
    Wide rest = Wide(b.Significand) << (b.Exponent % 64); // below 2^128: five limbs
    Factor factor{};
    for (std::size_t i = 0; rest != 0; ++i, rest /= LimbBase)
        factor[i] = std::uint64_t(rest % LimbBase);
    Product product;
    const std::size_t top = Multiply(power, factor, product) - 1;
    const int digits = CountDigits(product[top]) + int(top) * LimbDigits;
    const qsizetype length = (b.Negative ? 1 : 0) + digits + (decimals > 0 ? 1 + decimals : 0);
    return Assemble(
        length, b.Negative,
        [&](char16_t* p) {
            p = PutNumber(p, product[top]);
            for (std::size_t k = top; k-- > 0;)
                p = PutNine(p, product[k]);
            return p;
        },
        separator, decimals, 0);
}

} // namespace

std::optional<QString> FixedText(Extended v, int decimals, QChar separator) {
    if (decimals < 0 || decimals > MaxFixedTextDecimals)
        return std::nullopt;
    const std::optional<Binary> b = Decompose(v);
    if (!b)
        return std::nullopt;
    return b->Exponent < 0 ? SmallText(*b, decimals, separator)
                           : LargeText(*b, decimals, separator);
}
