// The simulator's signal model and REC1 formatter.

#include "Rec1Block.h"
#include "SimSignals.h"

#include <QtTest>

#include <QRandomGenerator>

#include <bit>
#include <clocale>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <numbers>

namespace {

double CStrtod(const QByteArray& text, bool* whole = nullptr) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double v = strtod_l(text.constData(), &end, c);
    if (whole)
        *whole = end == text.constData() + text.size() && !text.isEmpty();
    return v;
}

QByteArray Field(const QByteArray& block, int offset, int size) {
    const QByteArray raw = block.mid(offset, size);
    const qsizetype nul = raw.indexOf('\0');
    return nul < 0 ? raw : raw.left(nul);
}

// Amplitude of harmonic k over one period of sensor s, by a plain DFT.
double Amplitude(const sim::TSimConfig& c, int s, int k, std::uint64_t start) {
    std::complex<double> sum;
    for (int n = 0; n < sim::kPeriod; ++n) {
        const double x = sim::SimReading(c, start + n)[s];
        const double a = -2 * std::numbers::pi * k * double(start + n) / sim::kPeriod;
        sum += x * std::complex<double>(std::cos(a), std::sin(a));
    }
    return (k == 0 ? 1.0 : 2.0) * std::abs(sum) / sim::kPeriod;
}

} // namespace

class TestSimCore : public QObject {
    Q_OBJECT
private slots:
    void rec1Layout();
    void fullFieldsCarryNoNul();
    void valueTextRoundTrips_data();
    void valueTextRoundTrips();
    void everyDoubleFitsAField();
    void valueTextIgnoresLocale();
    void valueAsReadIsNearestToTheText();
    void harmonicsGiveCleanPeaks_data();
    void harmonicsGiveCleanPeaks();
    void windowIsPeriodic();
    void defaultsStayInScale();
    void speedAndAltitudeCrossTheirZones();
    void noiseIsSeeded();
    void fullPrecisionGivesExactAmplitudes();
    void parseHarmonics_data();
    void parseHarmonics();
    void applyReplacesNamedSensorsOnly();
};

void TestSimCore::rec1Layout() {
    const sim::TSimConfig c = sim::DefaultConfig();
    const QByteArray block = sim::Rec1For(c, 1234);
    QCOMPARE(block.size(), 287);
    QCOMPARE(block.left(9), QByteArray("00001234\0", 9));
    QCOMPARE(block.mid(8, 3), QByteArray(3, '\0'));
    const sim::TValues v = sim::SimReading(c, 1234);
    for (int i = 0; i < Rec1ValueCount; ++i) {
        const QByteArray text = Field(block, 11 + 23 * i, 23);
        bool whole = false;
        QCOMPARE(CStrtod(text, &whole), v[i]);
        QVERIFY2(whole, text.constData());
        QVERIFY(text.size() < 23); // short values leave NUL padding behind them
        QCOMPARE(block.mid(11 + 23 * i + text.size(), 23 - text.size()),
                 QByteArray(23 - text.size(), '\0'));
    }
    QCOMPARE(sim::StampText(123456789012ULL), QByteArray("56789012")); // eight digits, wraps
}

void TestSimCore::fullFieldsCarryNoNul() {
    sim::TValues v{};
    const QByteArray block = sim::FormatRec1("ABCDEFGHIJKLMN", v);
    QCOMPARE(block.size(), 287);
    QCOMPARE(block.left(11), QByteArray("ABCDEFGHIJK")); // cut to the field, no NUL
    QCOMPARE(block.at(11), '0');
    QCOMPARE(block.at(12), '\0');
}

void TestSimCore::valueTextRoundTrips_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -12.5;
    QTest::newRow("micro") << 1e-6;
    QTest::newRow("altitude") << 19800.123456;
    QTest::newRow("tenth") << 0.1;
    QTest::newRow("big") << 1e20;
    QTest::newRow("huge") << -2.3344536385590524e299;
    QTest::newRow("largest") << -1.7976931348623157e308;
    QTest::newRow("tiny") << -1.2345678901234567e-200;
    QTest::newRow("smallest normal") << -2.2250738585072014e-308;
    QTest::newRow("subnormal") << -4.9406564584124654e-324;
}

// Whatever the double, its text fits a field and reads back to it.
void TestSimCore::everyDoubleFitsAField() {
    QRandomGenerator random(287);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random.generate64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        const QByteArray text = sim::ValueText(value);
        bool whole = false;
        QVERIFY2(text.size() <= Rec1FieldSize, text.constData());
        QVERIFY2(std::bit_cast<std::uint64_t>(CStrtod(text, &whole)) == bits, text.constData());
        QVERIFY(whole);
    }
}

void TestSimCore::valueTextRoundTrips() {
    QFETCH(double, value);
    const QByteArray text = sim::ValueText(value);
    QVERIFY(text.size() <= 23);
    bool whole = false;
    QCOMPARE(CStrtod(text, &whole), value);
    QVERIFY(whole);
}

void TestSimCore::valueTextIgnoresLocale() {
    // The record always uses "."; a comma locale, where one is installed, must not leak in.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
    const bool comma =
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    const QByteArray text = sim::ValueText(-12.5);
    std::setlocale(LC_NUMERIC, saved.constData());
    QCOMPARE(text, QByteArray("-12.5"));
    if (!comma)
        qInfo("no comma locale installed; checked under the current one only");
}

void TestSimCore::valueAsReadIsNearestToTheText() {
    // "0.1" reads as the extended number nearest to a tenth, not as the double nearest to it.
    QVERIFY(sim::ValueAsRead(0.1) == 0.1L);
    QVERIFY(sim::ValueAsRead(0.1) != Extended(0.1));
    QVERIFY(sim::ValueAsRead(-12.5) == -12.5L);
    QVERIFY(sim::ValueAsRead(19800.123456) == 19800.123456L);
}

void TestSimCore::harmonicsGiveCleanPeaks_data() {
    QTest::addColumn<QString>("harmonics");
    QTest::addColumn<int>("sensor");
    QTest::newRow("defaults, sensor 0") << QString() << 0;
    QTest::newRow("defaults, sensor 2") << QString() << 2;
    QTest::newRow("defaults, sensor 5") << QString() << 5;
    QTest::newRow("given, with phase") << "1:3:50.0:90,1:7:20.0,1:40:5.5:-30" << 1;
    QTest::newRow("near the top index") << "4:199:8.0" << 4;
}

void TestSimCore::harmonicsGiveCleanPeaks() {
    QFETCH(QString, harmonics);
    QFETCH(int, sensor);
    sim::TSimConfig c = sim::DefaultConfig();
    if (!harmonics.isEmpty()) {
        std::vector<sim::THarmonic> given;
        QString error;
        QVERIFY2(sim::ParseHarmonics(harmonics, given, error), qPrintable(error));
        sim::ApplyHarmonics(c, given);
    }
    std::map<int, double> expected;
    for (const auto& h : c.Harmonics)
        if (h.Sensor == sensor)
            expected[int(h.Index)] += h.Amplitude;
    QVERIFY(!expected.empty());
    for (int k = 0; k <= 200; ++k) {
        const double a = Amplitude(c, sensor, k, 777); // any 400 consecutive readings
        const double want = expected.count(k) ? expected[k] : 0.0;
        if (std::abs(a - want) > 1e-4)
            QFAIL(
                qPrintable(QStringLiteral("harmonic %1: %2, expected %3").arg(k).arg(a).arg(want)));
    }
}

void TestSimCore::windowIsPeriodic() {
    const sim::TSimConfig c = sim::DefaultConfig();
    for (std::uint64_t seq : {1ULL, 399ULL, 12345ULL})
        for (int s = 0; s < Rec1VibrometerCount; ++s)
            QCOMPARE(sim::SimReading(c, seq + 400)[s], sim::SimReading(c, seq)[s]);
}

void TestSimCore::defaultsStayInScale() {
    const sim::TSimConfig c = sim::DefaultConfig();
    for (int s = 0; s < Rec1VibrometerCount; ++s) {
        double peak = 0;
        for (int n = 0; n < 400; ++n)
            peak = std::max(peak, std::abs(sim::SimReading(c, n)[s]));
        QVERIFY2(peak < sim::VibrometerRange(s), qPrintable(QString::number(s)));
        QVERIFY(peak > 0.5 * sim::VibrometerRange(s)); // visibly moves on its gauge
    }
}

void TestSimCore::speedAndAltitudeCrossTheirZones() {
    const sim::TSimConfig c = sim::DefaultConfig();
    double minSpeed = 1e9, maxSpeed = -1e9, minAlt = 1e9, maxAlt = -1e9, maxStep = 0;
    sim::TValues prev = sim::SimReading(c, 0);
    for (std::uint64_t seq = 1; seq < 5000; ++seq) {
        const sim::TValues v = sim::SimReading(c, seq);
        minSpeed = std::min(minSpeed, v[chSpeed]);
        maxSpeed = std::max(maxSpeed, v[chSpeed]);
        minAlt = std::min(minAlt, v[chAltitude]);
        maxAlt = std::max(maxAlt, v[chAltitude]);
        maxStep = std::max(maxStep, std::abs(v[chSpeed] - prev[chSpeed]));
        for (double x : v)
            QVERIFY(std::isfinite(x));
        prev = v;
    }
    QVERIFY(minSpeed >= 0 && minSpeed < 300);
    QVERIFY(maxSpeed > 600 && maxSpeed <= 900);
    QVERIFY(minAlt >= 0 && minAlt < 15000);
    QVERIFY(maxAlt > 18000 && maxAlt <= 20000);
    QVERIFY(maxStep < 3); // slowly: a zone lasts many readings
}

void TestSimCore::noiseIsSeeded() {
    sim::TSimConfig a = sim::DefaultConfig();
    a.Noise = 0.05;
    a.Seed = 42;
    sim::TSimConfig b = a;
    sim::TSimConfig other = a;
    other.Seed = 43;
    const sim::TSimConfig clean = sim::DefaultConfig();
    int differ = 0;
    for (std::uint64_t seq = 0; seq < 50; ++seq) {
        QCOMPARE(sim::SimReading(a, seq), sim::SimReading(b, seq));
        for (int s = 0; s < Rec1VibrometerCount; ++s) {
            const double n = sim::SimReading(a, seq)[s] - sim::SimReading(clean, seq)[s];
            QVERIFY(std::abs(n) <= 0.05 * sim::VibrometerRange(s) + 2e-6);
            differ += sim::SimReading(other, seq)[s] != sim::SimReading(a, seq)[s];
        }
        QCOMPARE(sim::SimReading(a, seq)[chSpeed],
                 sim::SimReading(clean, seq)[chSpeed]); // vibrometers only
    }
    QVERIFY(differ > 250); // another seed gives other noise almost everywhere
}

// Rounded to 1e-6, a reading moves the spectrum's amplitudes by some 1e-8; with every digit
// kept, one window holds the configured amplitudes to rounding, and every reading still fits
// its field and reads back exactly.
void TestSimCore::fullPrecisionGivesExactAmplitudes() {
    sim::TSimConfig c = sim::DefaultConfig();
    std::vector<sim::THarmonic> given;
    QString error;
    QVERIFY(sim::ParseHarmonics("0:3:4.5,0:17:1.25:30,2:1:60,2:50:7.5:-45", given, error));
    sim::ApplyHarmonics(c, given);
    double roundedError = 0;
    for (bool full : {false, true}) {
        c.FullPrecision = full;
        double worst = 0;
        for (const sim::THarmonic& h : c.Harmonics)
            worst = std::max(worst,
                             std::abs(Amplitude(c, h.Sensor, int(h.Index), 12345) - h.Amplitude));
        if (full)
            QVERIFY2(worst < 1e-12, qPrintable(QString::number(worst)));
        else
            roundedError = worst;
    }
    QVERIFY2(roundedError > 1e-9, qPrintable(QString::number(roundedError)));
    for (std::uint64_t seq = 0; seq < sim::kPeriod; ++seq) {
        const QByteArray block = sim::Rec1For(c, seq);
        const sim::TValues v = sim::SimReading(c, seq);
        for (int i = 0; i < Rec1ValueCount; ++i) {
            const QByteArray text = Field(block, Rec1ValueOffset(i), Rec1FieldSize);
            QVERIFY(text.size() <= Rec1FieldSize);
            bool whole = false;
            QCOMPARE(CStrtod(text, &whole), v[i]);
            QVERIFY(whole);
        }
        QCOMPARE(v[chSpeed], sim::SimReading(sim::DefaultConfig(), seq)[chSpeed]); // still rounded
    }
}

void TestSimCore::parseHarmonics_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count"); // -1: refused
    QTest::newRow("two") << "0:3:5.0,0:7:2.0" << 2;
    QTest::newRow("with phase and top index") << "5:200:1:45" << 1;
    QTest::newRow("spaces around items") << " 1:2:3 , 2:3:4" << 2;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("sensor 6 is speed") << "6:1:1" << -1;
    QTest::newRow("negative sensor") << "-1:1:1" << -1;
    QTest::newRow("index too high") << "0:201:1" << -1;
    QTest::newRow("missing amplitude") << "0:3" << -1;
    QTest::newRow("not numbers") << "a:b:c" << -1;
    QTest::newRow("nan amplitude") << "0:3:nan" << -1;
    QTest::newRow("comma decimal") << "0:3:5,5" << -1;
    QTest::newRow("bad phase") << "0:3:1:x" << -1;
    QTest::newRow("too many parts") << "0:3:1:2:3" << -1;
}

void TestSimCore::parseHarmonics() {
    QFETCH(QString, text);
    QFETCH(int, count);
    std::vector<sim::THarmonic> out;
    QString error;
    const bool ok = sim::ParseHarmonics(text, out, error);
    QCOMPARE(ok, count >= 0);
    if (ok)
        QCOMPARE(int(out.size()), count);
    else
        QVERIFY(!error.isEmpty());
}

void TestSimCore::applyReplacesNamedSensorsOnly() {
    sim::TSimConfig c = sim::DefaultConfig();
    const auto before = c.Harmonics;
    sim::ApplyHarmonics(c, {{0, 3, 5.0, 0}, {0, 7, 2.0, 0}});
    int zero = 0, others = 0, othersBefore = 0;
    for (const auto& h : c.Harmonics)
        h.Sensor == 0 ? ++zero : ++others;
    for (const auto& h : before)
        othersBefore += h.Sensor != 0;
    QCOMPARE(zero, 2);
    QCOMPARE(others, othersBefore);
    QVERIFY(std::abs(Amplitude(c, 0, 3, 0) - 5.0) < 1e-5);
    QVERIFY(std::abs(Amplitude(c, 0, 12, 0)) < 1e-5); // the default third harmonic is gone
}

QTEST_MAIN(TestSimCore)
#include "tst_simcore.moc"
