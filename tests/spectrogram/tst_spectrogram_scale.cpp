// The figures behind the strips: the windows' corrections and noise bandwidths, the scales and
// their ranges, the colour index, and peak hold and average over a sliding span.

#include "AmplitudeScale.h"
#include "ColourMap.h"
#include "VisibleStats.h"
#include "WindowFunctions.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

Q_DECLARE_METATYPE(TWindowFunction)
Q_DECLARE_METATYPE(TAmplitudeScale)

class TestSpectrogramScale : public QObject {
    Q_OBJECT
private slots:
    void windowFigures_data();
    void windowFigures();
    void scaledValues_data();
    void scaledValues();
    void colourIndexSpansTheRange();
    void peakAndAverageFollowTheSpan();
};

void TestSpectrogramScale::windowFigures_data() {
    QTest::addColumn<TWindowFunction>("window");
    QTest::addColumn<double>("correction");
    QTest::addColumn<double>("bandwidth");
    QTest::newRow("rectangular") << TWindowFunction::Rectangular << 1.0 << 1.0;
    QTest::newRow("hann") << TWindowFunction::Hann << 2.0 << 1.5;
    QTest::newRow("flat-top") << TWindowFunction::FlatTop << 1.0 << 3.8112;
}

// The weights are periodic (the last sample's weight is the first's), the coherent gain and the
// noise bandwidth those of the published windows.
void TestSpectrogramScale::windowFigures() {
    QFETCH(TWindowFunction, window);
    QFETCH(double, correction);
    QFETCH(double, bandwidth);
    const TWindowShape shape = MakeWindowShape(window, 400);
    QCOMPARE(int(shape.Weights.size()), 401);
    QCOMPARE(shape.Weights.front(), shape.Weights.back());
    QVERIFY2(std::abs(double(shape.AmplitudeCorrection) - correction) < 1e-15,
             qPrintable(QString::number(double(shape.AmplitudeCorrection), 'g', 17)));
    QVERIFY2(std::abs(shape.NoiseBandwidth - bandwidth) < 1e-4,
             qPrintable(QString::number(shape.NoiseBandwidth, 'g', 17)));
}

void TestSpectrogramScale::scaledValues_data() {
    QTest::addColumn<TAmplitudeScale>("scale");
    QTest::addColumn<int>("harmonic");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("expected");
    const auto db = TAmplitudeScale::Decibel;
    const auto psd = TAmplitudeScale::Psd;
    QTest::newRow("linear") << TAmplitudeScale::Linear << 3 << 2.5 << 2.5;
    QTest::newRow("dB of 10 units") << db << 3 << 10.0 << 20.0;
    QTest::newRow("dB of 0.001") << db << 3 << 0.001 << -60.0;
    QTest::newRow("dB of 0: the floor") << db << 3 << 0.0 << -240.0;
    QTest::newRow("dB of the engine's noise floor") << db << 3 << 1e-12 << -240.0;
    // Context: 50 Hz between harmonics, a noise bandwidth of 1.5 bins.
    QTest::newRow("psd of a tone") << psd << 3 << 3.0 << 4.5 / 75;
    QTest::newRow("psd of the mean") << psd << 0 << 3.0 << 9.0 / 75;
}

void TestSpectrogramScale::scaledValues() {
    QFETCH(TAmplitudeScale, scale);
    QFETCH(int, harmonic);
    QFETCH(double, amplitude);
    QFETCH(double, expected);
    const TScaleContext context{10, 50, 1.5};
    const double v = ScaledAmplitude(scale, context, harmonic, amplitude);
    QVERIFY2(std::abs(v - expected) <= 1e-12 * std::abs(expected),
             qPrintable(QString::number(v, 'g', 17)));
}

// Each scale's range runs from the colour map's first entry to its last: a full-scale tone
// reaches the top, values beyond either end are clamped.
void TestSpectrogramScale::colourIndexSpansTheRange() {
    const TScaleContext context{150, 50, 1};
    const TScaleRange linear = ScaleRange(TAmplitudeScale::Linear, context);
    QCOMPARE(linear.High, 150.0);
    QCOMPARE(ColourIndex(linear, 0), std::uint8_t(0));
    QCOMPARE(ColourIndex(linear, 75), std::uint8_t(128));
    QCOMPARE(ColourIndex(linear, 150), std::uint8_t(255));
    QCOMPARE(ColourIndex(linear, 1e300), std::uint8_t(255));
    QCOMPARE(ColourIndex(linear, -1), std::uint8_t(0));
    QCOMPARE(ColourIndex(linear, std::nan("")), std::uint8_t(0));
    const TScaleRange db = ScaleRange(TAmplitudeScale::Decibel, context);
    QVERIFY(std::abs(db.High - 20 * std::log10(150)) < 1e-12);
    QCOMPARE(db.High - db.Low, 120.0);
    const TScaleRange psd = ScaleRange(TAmplitudeScale::Psd, context);
    QCOMPARE(ColourIndex(psd, ScaledAmplitude(TAmplitudeScale::Psd, context, 7, 150)),
             std::uint8_t(255));
    QCOMPARE(ScaleUnit(TAmplitudeScale::Psd, QStringLiteral("ньют.")), QStringLiteral("ньют.²/Hz"));
    QCOMPARE(ColourTable().size(), 256);
    QCOMPARE(Viridis.front(), 0x440154u); // dark violet …
    QCOMPARE(Viridis.back(), 0xfde725u);  // … to yellow
}

// Against the peak and the mean of the last Span values counted out by hand, at every step of
// a random series with runs up and down, before and after the span has filled, and after a
// clear.
void TestSpectrogramScale::peakAndAverageFollowTheSpan() {
    constexpr int Bins = 3;
    constexpr int Span = 7;
    TVisibleStats stats(Bins, Span);
    QCOMPARE(stats.Peak(0), 0.0);
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(0, 10);
    std::vector<std::array<double, Bins>> pushed;
    for (int step = 0; step < 200; ++step) {
        if (step == 120) {
            stats.Clear();
            pushed.clear();
        }
        // Bin 0 random, bin 1 falling (its peak always the oldest), bin 2 rising.
        const std::array<double, Bins> v = {unit(random), 1000.0 - step, double(step)};
        stats.Push(v.data());
        pushed.push_back(v);
        const int count = std::min<int>(Span, int(pushed.size()));
        QCOMPARE(stats.Count(), count);
        for (int b = 0; b < Bins; ++b) {
            double peak = 0;
            double sum = 0;
            for (int i = 0; i < count; ++i) {
                const double x = pushed[pushed.size() - 1 - std::size_t(i)][std::size_t(b)];
                peak = i == 0 ? x : std::max(peak, x);
                sum += x;
            }
            QCOMPARE(stats.Peak(b), peak);
            QVERIFY(std::abs(stats.Average(b) - sum / count) < 1e-12 * std::max(1.0, peak));
        }
    }
}

QTEST_GUILESS_MAIN(TestSpectrogramScale)
#include "tst_spectrogram_scale.moc"
