// The fixed-point format ("%6.3f" of the line gauges and the oscillographs' value lines, the
// "%5.Nf" of the scale labels) gives the text the C library's printf gives for the exact binary
// value, with the user's separator and no minus sign on a text of zeros: byte for byte, also
// for the thousands of digits of a reading near the top of the Extended range. Pinned by a
// table of the hard cases, each with both separators, and by many random values of every
// exponent compared with printf's own text.

#include "TextFormat.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

// What the fixed format has always given: printf's "%.*Lf" with a point (whatever the process
// locale), the minus sign dropped from a text without a non-zero digit, the user's separator
// in place of the point, padded on the left to the width.
QString ByPrintf(Extended v, int width, int decimals) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t previous = uselocale(c);
    std::string text(6000, '\0'); // the longest text: 4933 digits, a point and 60 decimals
    const int n = std::snprintf(text.data(), text.size(), "%.*Lf", decimals, v);
    uselocale(previous);
    text.resize(std::size_t(std::clamp(n, 0, int(text.size()) - 1)));
    if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    QString out = QString::fromLatin1(text.data(), qsizetype(text.size()));
    out.replace(QLatin1Char('.'), DecimalSeparator());
    return out.rightJustified(width);
}

QString Fixed(Extended v, int width, int decimals) {
    return Format(QStringLiteral("%%1.%2f").arg(width).arg(decimals), v);
}

Extended Parse(const QByteArray& text) {
    return std::strtold(text.constData(), nullptr);
}

// A long double from its 80 bits: sign and 15-bit exponent, and the 64-bit significand whose
// top bit is the integer bit. It is set under every exponent but 0, as the arithmetic makes
// them (unnormals are NaNs); under 0 it stays as given, so that pseudo-denormals come too.
// Exponent 32767 is left out: infinities and NaNs have texts of their own.
Extended FromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    const std::uint16_t exponent = signAndExponent & 0x7FFF;
    if (exponent == 0x7FFF)
        return 0;
    if (exponent != 0)
        significand |= std::uint64_t(1) << 63;
    Extended v = 0;
    static_assert(sizeof v >= 10);
    std::memcpy(&v, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &signAndExponent, 2);
    return v;
}

// Where two texts part, and what each has there.
QString Difference(const QString& got, const QString& expected) {
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return QStringLiteral("length %1 against %2, first difference at %3: \"%4\" against \"%5\"")
        .arg(got.size())
        .arg(expected.size())
        .arg(at)
        .arg(got.mid(at, 20), expected.mid(at, 20));
}

// The hard cases. `head` is the start of the text written with a point, the whole text when
// it is as long as `length`.
struct Case {
    const char* Name;
    const char* Value;
    int Width, Decimals;
    const char* Head;
    int Length;
};
const Case Cases[] = {
    // Ordinary readings and the padding of the gauges' six characters.
    {"reading", "5.732051", 6, 3, " 5.732", 6},
    {"negative reading", "-5.732051", 6, 3, "-5.732", 6},
    {"wider than six", "-123.4567", 6, 3, "-123.457", 8},
    {"zero", "0", 6, 3, " 0.000", 6},
    {"negative zero", "-0", 6, 3, " 0.000", 6},
    {"negative that rounds to zero", "-0.0004", 6, 3, " 0.000", 6},
    {"negative that rounds away from zero", "-0.0006", 6, 3, "-0.001", 6},
    // Exact ties of the binary value go to the even last digit.
    {"tie down", "0.0625", 6, 3, " 0.062", 6},
    {"tie up", "0.1875", 6, 3, " 0.188", 6},
    {"tie with an integer part", "2.3125", 6, 3, " 2.312", 6},
    {"negative tie", "-0.4375", 6, 3, "-0.438", 6},
    {"tie without decimals, down", "2.5", 5, 0, "    2", 5},
    {"tie without decimals, up", "3.5", 5, 0, "    4", 5},
    {"half without decimals", "0.5", 5, 0, "    0", 5},
    // Decimal ties are not exact in binary: the binary value decides.
    {"999.9995 lies below its tie", "999.9995", 6, 3, "999.999", 7},
    {"9.9995 lies above its tie", "9.9995", 6, 3, "10.000", 6},
    {"0.9995 lies below its tie", "0.9995", 6, 3, " 0.999", 6},
    // Carries through every digit.
    {"carry into a new digit", "999.99951", 6, 3, "1000.000", 8},
    {"carry to one", "0.99999", 6, 3, " 1.000", 6},
    {"carry of a negative", "-99.9999", 6, 3, "-100.000", 8},
    {"carry without decimals", "99999.5", 5, 0, "100000", 6},
    // Tiny values, subnormal ones included.
    {"below half of the last decimal", "0.00048828125", 6, 3, " 0.000", 6},
    {"above half of the last decimal", "0.0009765625", 6, 3, " 0.001", 6},
    {"smallest normal", "3.36210314311209350626e-4932", 6, 3, " 0.000", 6},
    {"subnormal", "1e-4940", 6, 3, " 0.000", 6},
    {"smallest subnormal", "-3.64519953188247460253e-4951", 6, 3, " 0.000", 6},
    {"tiny with five decimals", "0.000012345", 5, 5, "0.00001", 7},
    // Integers at the ends of 64 bits and above.
    {"largest below 2^63 with a half", "9223372036854775807.5", 6, 3, "9223372036854775807.500",
     23},
    {"2^64 - 1", "18446744073709551615", 6, 3, "18446744073709551615.000", 24},
    {"2^64", "18446744073709551616", 6, 3, "18446744073709551616.000", 24},
    {"1e19", "1e19", 6, 3, "10000000000000000000.000", 24},
    {"not a round number", "12345678901234567890123", 6, 3, "12345678901234567889920.000", 27},
    // Huge values, whose text carries every digit of the binary value.
    {"1e300", "1e300", 6, 3, "1000000000000000000008997324079559193870523944", 305},
    {"near 1e4932", "1e4932", 6, 3, "1000000000000000000006018949387963891323837774", 4937},
    {"negative near 1e4932", "-1e4932", 6, 3, "-1000000000000000000006018949387963891323837774",
     4938},
    {"largest", "1.18973149535723176502e+4932", 6, 3,
     "1189731495357231765021263853030970205169063322294", 4937},
    {"largest without decimals", "1.18973149535723176502e+4932", 5, 0,
     "1189731495357231765021263853030970205169063322294", 4933},
    {"largest with five decimals", "-1.18973149535723176502e+4932", 5, 5,
     "-1189731495357231765021263853030970205169063322294", 4940},
    // Many decimals, as far as the format goes.
    {"eighteen decimals", "0.1", 6, 18, "0.100000000000000000", 20},
    {"nineteen decimals", "0.1", 6, 19, "0.1000000000000000000", 21},
    {"sixty decimals", "1e-30", 6, 60,
     "0.000000000000000000000000000001000000000000000000031690123432", 62},
};
} // namespace

class TestFixedText : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ResetDecimalSeparator(); }

    // Each case with a point and with a comma.
    void hardCases_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("length");
        for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
            for (const Case& c : Cases)
                QTest::addRow("%s, %c", c.Name, char(separator.unicode()))
                    << separator << QByteArray(c.Value) << c.Width << c.Decimals
                    << QString::fromLatin1(c.Head) << c.Length;
        }
    }
    void hardCases() {
        QFETCH(QChar, separator);
        QFETCH(QByteArray, value);
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(QString, head);
        QFETCH(int, length);
        SetDecimalSeparator(separator);
        head.replace(QLatin1Char('.'), separator);
        const Extended v = Parse(value);
        const QString expected = ByPrintf(v, width, decimals);
        QCOMPARE(expected.left(head.size()), head); // the table itself is right
        QCOMPARE(expected.size(), length);
        const QString got = Fixed(v, width, decimals);
        if (got != expected)
            QFAIL(qPrintable(Difference(got, expected)));
    }

    // Random encodings of every exponent, random significands near 2^64 and near ties, with
    // the gauges' "%6.3f" and with any count of decimals the format is given.
    void randomValuesAsPrintfPrints_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<int>("kind");
        for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
            const char s = char(separator.unicode());
            QTest::addRow("bit patterns, %c", s) << separator << 0;
            QTest::addRow("exponents near 64 bits, %c", s) << separator << 1;
            QTest::addRow("near decimal ties, %c", s) << separator << 2;
        }
    }
    void randomValuesAsPrintfPrints() {
        QFETCH(QChar, separator);
        QFETCH(int, kind);
        SetDecimalSeparator(separator);
        QRandomGenerator random(quint32(20260104 + kind + separator.unicode()));
        const int count = kind == 0 ? 2000 : 5000;
        int failures = 0;
        for (int i = 0; i < count; ++i) {
            Extended v = 0;
            int decimals = random.bounded(19);
            switch (kind) {
            case 0: {
                // One in eight with exponent 0: subnormals and pseudo-denormals.
                const int sign = random.bounded(2) << 15;
                const int exponent = random.bounded(8) == 0 ? 0 : random.bounded(0x8000);
                v = FromBits(std::uint16_t(sign | exponent), random.generate64());
                break;
            }
            case 1: {
                const int exponent = 16383 + random.bounded(-70, 130);
                v = FromBits(std::uint16_t(exponent | (random.bounded(2) << 15)),
                             random.generate64());
                break;
            }
            case 2: {
                // k + 1/2 units of the last decimal: the binary values nearest to decimal
                // ties, and their neighbours.
                decimals = random.bounded(7);
                const Extended unit = std::pow(Extended(10), Extended(-decimals));
                const Extended t = (Extended(random.bounded(2000000)) + 0.5L) * unit;
                const int step = random.bounded(3) - 1;
                v = step == 0 ? t : std::nextafter(t, step > 0 ? Extended(1e30L) : Extended(0));
                break;
            }
            }
            for (const int d : {3, decimals}) {
                const int width = d == 3 ? 6 : 5;
                const QString expected = ByPrintf(v, width, d);
                const QString got = Fixed(v, width, d);
                if (got != expected && ++failures <= 5) {
                    char shown[64];
                    std::snprintf(shown, sizeof shown, "%.21Lg", v);
                    qWarning("%s with %d decimals: %s", shown, d,
                             qPrintable(Difference(got, expected)));
                }
            }
        }
        QCOMPARE(failures, 0);
    }

    // Infinities and NaNs keep their own texts, padded like any other.
    void nonFinite() {
        QCOMPARE(Fixed(std::numeric_limits<Extended>::infinity(), 6, 3), QStringLiteral("   INF"));
        QCOMPARE(Fixed(-std::numeric_limits<Extended>::infinity(), 6, 3), QStringLiteral("  -INF"));
        QCOMPARE(Fixed(std::numeric_limits<Extended>::quiet_NaN(), 6, 3), QStringLiteral("   NAN"));
    }
};

QTEST_MAIN(TestFixedText)
#include "FixedTextTest.moc"
