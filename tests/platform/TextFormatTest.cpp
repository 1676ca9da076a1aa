#include "TestPlatform.h"

#include "TextFormat.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Each case runs with a point and with a comma; the expected text is written with a point.
void AddBoth(const char* name, Extended v, const QString& expected) {
    for (const char sep : {'.', ','}) {
        QString e = expected;
        e.replace(QLatin1Char('.'), QLatin1Char(sep));
        QTest::addRow("%s [%c]", name, sep) << QChar::fromLatin1(sep) << v << e;
    }
}

void AddFormatBoth(const char* name, const QString& format, Extended v, const QString& expected) {
    for (const char sep : {'.', ','}) {
        QString e = expected;
        e.replace(QLatin1Char('.'), QLatin1Char(sep));
        QTest::addRow("%s [%c]", name, sep) << QChar::fromLatin1(sep) << format << v << e;
    }
}

void ValueColumns() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<Extended>("v");
    QTest::addColumn<QString>("expected");
}

constexpr Extended kSentinel = 42.0L;

} // namespace

void TestPlatform::floatToStr_data() {
    ValueColumns();
    AddBoth("zero", 0.0L, "0");
    AddBoth("negative zero", -0.0L, "0");
    AddBoth("half", 0.5L, "0.5");
    AddBoth("negative", -12.5L, "-12.5");
    AddBoth("integer", 150.0L, "150");
    AddBoth("round hundred", 100.0L, "100");
    AddBoth("15 digits", 85.9436692696235L, "85.9436692696235");
    AddBoth("smallest fixed", 0.00001L, "0.00001");
    AddBoth("below fixed", 1E-6L, "1E-6");
    AddBoth("scientific fraction", 1.5E-7L, "1.5E-7");
    AddBoth("negative scientific", -2.5E-10L, "-2.5E-10");
    AddBoth("16 integer digits", 1E15L, "1E15");
    AddBoth("large", 1E20L, "1E20");
    AddBoth("15-digit integer", 123456789012345.0L, "123456789012345");
    AddBoth("negative 15-digit integer", -999999999999999.0L, "-999999999999999");
    AddBoth("rounds up to 16 digits", 999999999999999.6L, "1E15");
    AddBoth("third", 1.0L / 3.0L, "0.333333333333333");
    AddBoth("two thirds", 2.0L / 3.0L, "0.666666666666667");
    AddBoth("leading zeros kept", 0.00123456789012345678L, "0.00123456789012346");
    AddBoth("rounding at 15 digits", 0.1L + 0.2L, "0.3");
}

void TestPlatform::floatToStr() {
    QFETCH(QChar, sep);
    QFETCH(Extended, v);
    QFETCH(QString, expected);
    SetDecimalSeparator(sep);
    QCOMPARE(FloatToStr(v), expected);
}

void TestPlatform::floatToStrE_data() {
    ValueColumns();
    AddBoth("quarter", 0.25L, "2.50000000000000E-001");
    AddBoth("zero", 0.0L, "0.00000000000000E+000");
    AddBoth("negative", -1.5L, "-1.50000000000000E+000");
    AddBoth("three-digit exponent", 1E100L, "1.00000000000000E+100");
    AddBoth("rounded mantissa", 123456.789L, "1.23456789000000E+005");
    AddBoth("tiny", 3E-300L, "3.00000000000000E-300");
}

void TestPlatform::floatToStrE() {
    QFETCH(QChar, sep);
    QFETCH(Extended, v);
    QFETCH(QString, expected);
    SetDecimalSeparator(sep);
    QCOMPARE(FloatToStrE(v), expected);
}

void TestPlatform::format_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("format");
    QTest::addColumn<Extended>("v");
    QTest::addColumn<QString>("expected");
    AddFormatBoth("%6.3f", "%6.3f", 3.14159L, " 3.142");
    AddFormatBoth("%6.3f negative", "%6.3f", -3.14159L, "-3.142");
    AddFormatBoth("%5.2f", "%5.2f", 2.5L, " 2.50");
    AddFormatBoth("%5.2f wider than width", "%5.2f", 123.456L, "123.46");
    AddFormatBoth("%5.2f rounds to zero", "%5.2f", -0.001L, " 0.00");
    AddFormatBoth("%5.0f", "%5.0f", 12345.6L, "12346");
    AddFormatBoth("%.0f", "%.0f", 2.6L, "3");
    AddFormatBoth("%f default decimals", "%f", 1.0L, "1.00");
    AddFormatBoth("%e", "%e", 0.25L, "2.50000000000000E-001");
    AddFormatBoth("%.3e", "%.3e", 1234.5678L, "1.23E+003");
    AddFormatBoth("%3d truncates", "%3d", 7.9L, "  7");
    AddFormatBoth("left aligned with text", "x=%-6.1f|", 2.26L, "x=2.3   |");
    AddFormatBoth("percent sign", "%5.1f%%", 1.26L, "  1.3%");
    AddFormatBoth("no conversion", "abc", 0.5L, "0.5");
}

void TestPlatform::format() {
    QFETCH(QChar, sep);
    QFETCH(QString, format);
    QFETCH(Extended, v);
    QFETCH(QString, expected);
    SetDecimalSeparator(sep);
    QCOMPARE(Format(format, v), expected);
}

void TestPlatform::formatInt_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<qint64>("v");
    QTest::addColumn<QString>("expected");
    QTest::newRow("%3d") << "%3d" << qint64(7) << "  7";
    QTest::newRow("%3d negative") << "%3d" << qint64(-5) << " -5";
    QTest::newRow("%3d wider") << "%3d" << qint64(12345) << "12345";
    QTest::newRow("%d") << "%d" << qint64(1234567) << "1234567";
    QTest::newRow("%.3d") << "%.3d" << qint64(7) << "007";
    QTest::newRow("%.3d negative") << "%.3d" << qint64(-7) << "-007";
    QTest::newRow("int64 min") << "%d" << std::numeric_limits<qint64>::min()
                               << "-9223372036854775808";
    QTest::newRow("with text") << "N=%4d;" << qint64(42) << "N=  42;";
}

void TestPlatform::formatInt() {
    QFETCH(QString, format);
    QFETCH(qint64, v);
    QFETCH(QString, expected);
    QCOMPARE(FormatInt(format, v), expected);
}

void TestPlatform::labelFormat_data() {
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<Extended>("v");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected"); // v in its own format
    const auto add = [](const char* name, Extended v, const char* format, const char* expected) {
        for (const char sep : {'.', ','}) {
            QString e = QString::fromLatin1(expected);
            e.replace(QLatin1Char('.'), QLatin1Char(sep));
            QTest::addRow("%s [%c]", name, sep)
                << QChar::fromLatin1(sep) << v << QString::fromLatin1(format) << e;
        }
    };
    add("above 10000", 12345.6L, "%5.0f", "12346");
    add("10000 itself", 10000.0L, "%5.1f", "10000.0");
    add("1000", 1000.0L, "%5.1f", "1000.0");
    add("just below 1000", 999.5L, "%5.2f", "999.50");
    add("100", 100.0L, "%5.2f", "100.00");
    add("just below 100", 99.5L, "%5.3f", "99.500");
    add("10", 10.0L, "%5.3f", "10.000");
    add("just below 10", 9.87654L, "%5.4f", "9.8765");
    add("1", 1.0L, "%5.4f", "1.0000");
    add("0.5", 0.5L, "%5.5f", "0.50000");
    add("0", 0.0L, "%5.5f", "0.00000");
    add("negative", -3.25L, "%5.5f", "-3.25000");
    add("large negative", -20000.0L, "%5.5f", "-20000.00000");
    add("nan", std::numeric_limits<Extended>::quiet_NaN(), "%5.5f", "  NAN");
}

void TestPlatform::labelFormat() {
    QFETCH(QChar, sep);
    QFETCH(Extended, v);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    SetDecimalSeparator(sep);
    QCOMPARE(LabelFormat(v), format);
    QCOMPARE(Format(LabelFormat(v), v), expected);
}

void TestPlatform::separatorDefaultsToRegional() {
    const QChar regional = QLocale::system().decimalPoint().at(0);
    QCOMPARE(DecimalSeparator(), regional);
    const QChar other = regional == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    SetDecimalSeparator(other);
    QCOMPARE(DecimalSeparator(), other);
    QCOMPARE(FloatToStr(0.5L), QStringLiteral("0") + other + QStringLiteral("5"));
    ResetDecimalSeparator();
    QCOMPARE(DecimalSeparator(), regional);
}

void TestPlatform::textToFloatAccepts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<Extended>("expected");
    const QChar point('.');
    const QChar comma(',');
    QTest::newRow("negative") << "-12.5" << point << -12.5L;
    QTest::newRow("exponent") << "1.5E2" << point << 150.0L;
    QTest::newRow("small exponent") << "2.5e-3" << point << 0.0025L;
    QTest::newRow("signed exponent") << "+4E+1" << point << 40.0L;
    QTest::newRow("blanks around") << " \t 7 \r\n" << point << 7.0L;
    QTest::newRow("trailing separator") << "3." << point << 3.0L;
    QTest::newRow("leading separator") << ".5" << point << 0.5L;
    QTest::newRow("comma") << "12,5" << comma << 12.5L;
    QTest::newRow("23 digits") << "12345678901234567890123" << point << 12345678901234567890123.0L;
    QTest::newRow("underflow is zero") << "1e-5000" << point << 0.0L;
}

void TestPlatform::textToFloatAccepts() {
    QFETCH(QString, text);
    QFETCH(QChar, sep);
    QFETCH(Extended, expected);
    Extended v = kSentinel;
    QVERIFY(TextToFloat(text, v, sep));
    QCOMPARE(v, expected);
}

void TestPlatform::textToFloatKeepsLongDoublePrecision() {
    // 0.1 as a double differs from 0.1 as a long double; the conversion must keep the latter.
    Extended v = 0;
    QVERIFY(TextToFloat(QStringLiteral("0.1"), v, QLatin1Char('.')));
    QVERIFY(v == 0.1L);
    QVERIFY(v != Extended(0.1));
    QVERIFY(TextToFloat(QStringLiteral("1234567890.123456789"), v, QLatin1Char('.')));
    QVERIFY(v == 1234567890.123456789L);
}

void TestPlatform::textToFloatRefuses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("sep");
    const QChar point('.');
    QTest::newRow("comma with point separator") << "12,5" << point;
    QTest::newRow("point with comma separator") << "12.5" << QChar(',');
    QTest::newRow("nan") << "nan" << point;
    QTest::newRow("NaN") << "NaN" << point;
    QTest::newRow("inf") << "inf" << point;
    QTest::newRow("-inf") << "-inf" << point;
    QTest::newRow("infinity") << "Infinity" << point;
    QTest::newRow("overflow") << "1e5000" << point;
    QTest::newRow("negative overflow") << "-1e5000" << point;
    QTest::newRow("hex") << "0x1A" << point;
    QTest::newRow("hex float") << "0x1p3" << point;
    QTest::newRow("empty") << "" << point;
    QTest::newRow("blanks") << "   " << point;
    QTest::newRow("separator alone") << "." << point;
    QTest::newRow("sign alone") << "-" << point;
    QTest::newRow("exponent without digits") << "1e" << point;
    QTest::newRow("exponent sign without digits") << "1e+" << point;
    QTest::newRow("exponent alone") << "e5" << point;
    QTest::newRow("two separators") << "1.2.3" << point;
    QTest::newRow("inner blank") << "1 2" << point;
    QTest::newRow("two signs") << "--1" << point;
    QTest::newRow("trailing letters") << "12a" << point;
    QTest::newRow("fraction exponent") << "1e2.5" << point;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\uFF11\uFF12") << point;
}

void TestPlatform::textToFloatRefuses() {
    QFETCH(QString, text);
    QFETCH(QChar, sep);
    Extended v = kSentinel;
    QVERIFY(!TextToFloat(text, v, sep));
    QCOMPARE(v, kSentinel);
}

void TestPlatform::textToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "42" << 42;
    QTest::newRow("blanks and sign") << " -7 " << -7;
    QTest::newRow("plus") << "+8" << 8;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("max") << "2147483647" << 2147483647;
    QTest::newRow("min") << "-2147483648" << int(-2147483647 - 1);
}

void TestPlatform::textToInt() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    std::int32_t v = 99;
    QVERIFY(TextToInt(text, v));
    QCOMPARE(v, expected);
}

void TestPlatform::textToIntRefuses_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("above max") << "2147483648";
    QTest::newRow("below min") << "-2147483649";
    QTest::newRow("huge") << "99999999999999999999";
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "  ";
    QTest::newRow("letters after") << "4x";
    QTest::newRow("hex") << "0x10";
    QTest::newRow("fraction") << "1.0";
    QTest::newRow("sign alone") << "+";
    QTest::newRow("blank after sign") << "- 1";
    QTest::newRow("two signs") << "+-1";
}

void TestPlatform::textToIntRefuses() {
    QFETCH(QString, text);
    std::int32_t v = 99;
    QVERIFY(!TextToInt(text, v));
    QCOMPARE(v, 99);
}

void TestPlatform::trimText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks and line ends") << "\t  ab c \r\n"
                                          << "ab c";
    QTest::newRow("control characters") << QStringLiteral("\x01x\x1f") << "x";
    QTest::newRow("nul") << QString(QChar(0)) + "y"
                         << "y";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only blanks") << "   "
                                 << "";
    QTest::newRow("no-break space stays")
        << QString::fromUtf8("\u00a0a") << QString::fromUtf8("\u00a0a");
    QTest::newRow("Cyrillic") << QString::fromUtf8("  Выкл. ") << QString::fromUtf8("Выкл.");
}

void TestPlatform::trimText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TrimText(text), expected);
}

void TestPlatform::roundHalfEven_data() {
    QTest::addColumn<Extended>("v");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("0.5") << 0.5L << qint64(0);
    QTest::newRow("1.5") << 1.5L << qint64(2);
    QTest::newRow("2.5") << 2.5L << qint64(2);
    QTest::newRow("3.5") << 3.5L << qint64(4);
    QTest::newRow("-0.5") << -0.5L << qint64(0);
    QTest::newRow("-1.5") << -1.5L << qint64(-2);
    QTest::newRow("-2.5") << -2.5L << qint64(-2);
    QTest::newRow("2.4999") << 2.4999L << qint64(2);
    QTest::newRow("2.5000001") << 2.5000001L << qint64(3);
    QTest::newRow("-2.6") << -2.6L << qint64(-3);
    QTest::newRow("integer") << 17.0L << qint64(17);
    QTest::newRow("large half") << 4503599627370497.5L << qint64(4503599627370498);
    QTest::newRow("nan") << std::numeric_limits<Extended>::quiet_NaN() << qint64(0);
    QTest::newRow("too large") << 1E30L << std::numeric_limits<qint64>::max();
    QTest::newRow("too small") << -1E30L << std::numeric_limits<qint64>::min();
}

void TestPlatform::roundHalfEven() {
    QFETCH(Extended, v);
    QFETCH(qint64, expected);
    QCOMPARE(qint64(RoundHalfEven(v)), expected);
}

void TestPlatform::dateTimeToStr() {
    const QLocale locale = QLocale::system();
    const QDate date(2024, 3, 9);
    const QString dateText = locale.toString(date, QLocale::ShortFormat);
    QVERIFY(!dateText.isEmpty());

    // Exactly midnight: the date alone.
    QCOMPARE(DateTimeToStr(QDateTime(date, QTime(0, 0), Qt::UTC)), dateText);

    // One millisecond past midnight is not midnight.
    const QString justAfter = DateTimeToStr(QDateTime(date, QTime(0, 0, 0, 1), Qt::UTC));
    QVERIFY2(justAfter.startsWith(dateText + QLatin1Char(' ')), qPrintable(justAfter));
    QVERIFY(justAfter.size() > dateText.size() + 1);

    const QString text = DateTimeToStr(QDateTime(date, QTime(13, 45, 37), Qt::UTC));
    QVERIFY2(text.startsWith(dateText + QLatin1Char(' ')), qPrintable(text));
    const QString time = text.mid(dateText.size() + 1);
    QVERIFY2(time.contains(QLatin1String("45")) && time.contains(QLatin1String("37")),
             qPrintable(time));
    // The long time carries seconds but no time zone.
    QVERIFY2(!time.contains(QLatin1String("UTC")), qPrintable(time));
    QCOMPARE(time, time.trimmed());

    QCOMPARE(DateTimeToStr(QDateTime()), QString());
}
