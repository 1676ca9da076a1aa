// Tones between two harmonics: a fractional harmonic number in --harmonics, the readings it
// gives, their check against what a field can carry, and the help that says so.

#include "Rec1Block.h"
#include "SimProcess.h"
#include "SimSignals.h"

#include <QTest>

#include <cmath>
#include <numbers>

class TestSimFractional : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void readingsFollowTheTone_data();
    void readingsFollowTheTone();
    void sumsBeyondTheLargestDoubleAreRefused();
    void helpSaysSo();
};

void TestSimFractional::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("index"); // of the first item; NaN: refused
    const double refused = std::nan("");
    QTest::newRow("half-way") << "0:2.5:3" << 2.5;
    QTest::newRow("a quarter, with phase") << "1:20.25:1:30" << 20.25;
    QTest::newRow("whole as before") << "0:3:1" << 3.0;
    QTest::newRow("whole written with a point") << "0:7.0:1" << 7.0;
    QTest::newRow("beyond 200") << "0:200.5:1" << refused;
    QTest::newRow("below 0") << "0:-0.5:1" << refused;
    QTest::newRow("infinite") << "0:inf:1" << refused;
    QTest::newRow("comma decimal") << "0:2,5:1" << refused;
}

void TestSimFractional::parse() {
    QFETCH(QString, text);
    QFETCH(double, index);
    std::vector<sim::THarmonic> out;
    QString error;
    const bool ok = sim::ParseHarmonics(text, out, error);
    QCOMPARE(ok, !std::isnan(index));
    if (ok)
        QCOMPARE(double(out.front().Index), index);
    else
        QVERIFY(!error.isEmpty());
}

void TestSimFractional::readingsFollowTheTone_data() {
    QTest::addColumn<double>("harmonic");
    QTest::addColumn<qulonglong>("first");
    QTest::newRow("2.5 from the start") << 2.5 << qulonglong(0);
    QTest::newRow("20.5 far on") << 20.5 << qulonglong(1'000'000'000);
    QTest::newRow("33.25") << 33.25 << qulonglong(123'456);
    QTest::newRow("whole 7 far on") << 7.0 << qulonglong(1'000'000'007);
}

// Reading n is A·sin(2π·h·n/400 + φ): a tone of h periods in 400 readings, which a fractional h
// does not repeat every 400 readings.
void TestSimFractional::readingsFollowTheTone() {
    QFETCH(double, harmonic);
    QFETCH(qulonglong, first);
    std::vector<sim::THarmonic> given;
    QString error;
    QVERIFY2(sim::ParseHarmonics(QStringLiteral("2:%1:50:30").arg(harmonic), given, error),
             qPrintable(error));
    sim::TSimConfig config = sim::DefaultConfig();
    sim::ApplyHarmonics(config, given);
    config.FullPrecision = true;
    for (std::uint64_t n = first; n < first + 1200; ++n) {
        const long double turns = std::fmod((long double)harmonic * (long double)n, 400.0L);
        const double expected =
            double(50 * std::sin(2 * std::numbers::pi_v<long double> * turns / 400 +
                                 30 * std::numbers::pi_v<long double> / 180));
        const double v = sim::SimReading(config, n)[2];
        QVERIFY2(std::abs(v - expected) < 1e-9,
                 qPrintable(QStringLiteral("reading %1: %2, not %3").arg(n).arg(v).arg(expected)));
    }
}

// Whole harmonics repeat every 400 readings, so one period tells whether a sum ever grows past
// the largest double; tones between harmonics do not repeat so, and their amplitudes must add up
// to a finite number.
void TestSimFractional::sumsBeyondTheLargestDoubleAreRefused() {
    std::vector<sim::THarmonic> given;
    QString error;
    QVERIFY(sim::ParseHarmonics(QStringLiteral("0:2.5:1e308,0:3.5:1e308"), given, error));
    sim::TSimConfig config = sim::DefaultConfig();
    sim::ApplyHarmonics(config, given);
    QString reason;
    QVERIFY(!sim::CheckReadingsFit(config, reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(sim::ParseHarmonics(QStringLiteral("0:2.5:1e300,0:3.5:1e300"), given, error));
    config = sim::DefaultConfig();
    sim::ApplyHarmonics(config, given);
    QVERIFY2(sim::CheckReadingsFit(config, reason), qPrintable(reason));
}

void TestSimFractional::helpSaysSo() {
    QProcess sim;
    sim.start(SimProcess::Program(), {QStringLiteral("--help")});
    QVERIFY(sim.waitForFinished(10000));
    const QString help = QString::fromUtf8(sim.readAllStandardOutput());
    QVERIFY2(help.contains(QStringLiteral("fractional")), qPrintable(help));
    QVERIFY2(help.contains(QStringLiteral("2.5")), qPrintable(help));
}

QTEST_GUILESS_MAIN(TestSimFractional)
#include "tst_sim_fractional.moc"
