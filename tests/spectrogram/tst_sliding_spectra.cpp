// The sliding spectra: the amplitudes each window function reads for tones on and between
// harmonics, agreement with the console's spectrum, the rhythm of the spectra, the history and
// the density scale.

#include "AmplitudeScale.h"
#include "SlidingSpectra.h"
#include "SpectrogramFixture.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace sgram_fixture;

Q_DECLARE_METATYPE(TWindowFunction)

class TestSlidingSpectra : public QObject {
    Q_OBJECT
private slots:
    void toneAmplitude_data();
    void toneAmplitude();
    void rectangularMatchesConsole_data();
    void rectangularMatchesConsole();
    void spectraComeEveryStep();
    void historyKeepsTheNewestRows();
    void noiseDensityIsTheSameForEveryWindow();
};

namespace {

// Feeds readings 0 … count − 1 of the tones.
void Feed(TSlidingSpectra& spectra, const std::vector<TTone>& tones, int count) {
    for (int j = 0; j < count; ++j)
        spectra.AddReading(ToneReading(tones, j), j * 20);
}

} // namespace

void TestSlidingSpectra::toneAmplitude_data() {
    QTest::addColumn<TWindowFunction>("window");
    QTest::addColumn<double>("harmonic");
    QTest::addColumn<double>("low");  // the reading over the amplitude, at least …
    QTest::addColumn<double>("high"); // … and at most
    const auto rect = TWindowFunction::Rectangular;
    const auto hann = TWindowFunction::Hann;
    const auto flat = TWindowFunction::FlatTop;
    QTest::newRow("rectangular, on harmonic 20") << rect << 20.0 << 1 - 1e-12 << 1 + 1e-12;
    QTest::newRow("hann, on harmonic 20") << hann << 20.0 << 0.995 << 1.005;
    QTest::newRow("flat-top, on harmonic 20") << flat << 20.0 << 0.999 << 1.001;
    QTest::newRow("rectangular, on harmonic 1") << rect << 1.0 << 1 - 1e-12 << 1 + 1e-12;
    QTest::newRow("flat-top, on harmonic 97") << flat << 97.0 << 0.999 << 1.001;
    // Half-way between two harmonics: the rectangular window loses some 36 %, Hann some 15 %,
    // the flat-top window next to nothing.
    QTest::newRow("flat-top, at 20.5") << flat << 20.5 << 0.999 << 1.001;
    QTest::newRow("flat-top, at 55.5") << flat << 55.5 << 0.999 << 1.001;
    QTest::newRow("flat-top, at 20.25") << flat << 20.25 << 0.999 << 1.001;
    QTest::newRow("rectangular, at 20.5") << rect << 20.5 << 0.62 << 0.66;
    QTest::newRow("hann, at 20.5") << hann << 20.5 << 0.83 << 0.87;
}

// A tone of amplitude 4 on sensor 0 reads, at the larger of the harmonics around it, its
// amplitude within the window's bounds.
void TestSlidingSpectra::toneAmplitude() {
    QFETCH(TWindowFunction, window);
    QFETCH(double, harmonic);
    QFETCH(double, low);
    QFETCH(double, high);
    ScriptedDialogs messages;
    TSlidingSpectra spectra(messages);
    spectra.SetWindow(window);
    Feed(spectra, {{0, harmonic, 4, 30}}, TSlidingSpectra::WindowSize);
    QCOMPARE(spectra.History().Count(), 1);
    const auto& a = spectra.Amplitudes(spectra.ChannelOf(0));
    const Extended read =
        std::max(a[std::size_t(std::floor(harmonic))], a[std::size_t(std::ceil(harmonic))]);
    const double ratio = double(read / 4);
    QVERIFY2(ratio >= low && ratio <= high, qPrintable(QString::number(ratio, 'g', 17)));
}

void TestSlidingSpectra::rectangularMatchesConsole_data() {
    QTest::addColumn<int>("step");
    // Every console window is one of the strip's when the step divides 402.
    QTest::newRow("step 1") << 1;
    QTest::newRow("step 6") << 6;
    QTest::newRow("step 67") << 67;
}

// The console analyses readings 402j … 402j + 400 (the 402nd reading of a round is dropped);
// the strip's spectrum of the same readings holds its amplitudes bit for bit, in its engine's
// extended precision and in the history's doubles.
void TestSlidingSpectra::rectangularMatchesConsole() {
    QFETCH(int, step);
    ScriptedDialogs messages;
    TSlidingSpectra spectra(messages);
    QVERIFY(spectra.SetStep(step));
    TNoisySignal signal(7);
    std::vector<TReading> readings;
    int compared = 0;
    for (std::int64_t j = 0; j < 402 * 3; ++j) {
        readings.push_back(signal.Next(j));
        const bool fresh = spectra.AddReading(readings.back(), j);
        if ((j + 1) % 402 != 401)
            continue;
        QVERIFY(fresh);
        for (int c = 0; c < spectra.Channels(); ++c) {
            const int sensor = spectra.Sensor(c);
            std::vector<Extended> window;
            for (std::int64_t i = j - 400; i <= j; ++i)
                window.push_back(readings[std::size_t(i)].Values[std::size_t(sensor)]);
            const std::vector<Extended> console = ConsoleAmplitudes(window, sensor);
            const auto& strip = spectra.Amplitudes(c);
            const double* kept = spectra.History().Values(spectra.History().Count() - 1, c);
            QCOMPARE(int(console.size()), TSlidingSpectra::HarmonicCount);
            for (std::size_t n = 0; n < console.size(); ++n) {
                QVERIFY2(strip[n] == console[n],
                         qPrintable(QStringLiteral("sensor %1, n %2").arg(sensor).arg(n)));
                QVERIFY(kept[n] == double(console[n]));
            }
        }
        ++compared;
    }
    QCOMPARE(compared, 3);
}

// The first spectra come with the 401st reading, the next ones every step readings; a step
// outside 1 … 401 is refused; a new step or window starts the history afresh.
void TestSlidingSpectra::spectraComeEveryStep() {
    ScriptedDialogs messages;
    TSlidingSpectra spectra(messages);
    QCOMPARE(spectra.Channels(), 6);
    QCOMPARE(spectra.Step(), 10);
    QVERIFY(!spectra.SetStep(0));
    QVERIFY(!spectra.SetStep(402));
    QCOMPARE(spectra.Step(), 10);
    std::vector<int> fresh;
    for (int j = 0; j < 430; ++j)
        if (spectra.AddReading(ToneReading({{0, 3, 1}}, j), j))
            fresh.push_back(j + 1);
    QCOMPARE(fresh, (std::vector<int>{401, 411, 421}));
    QCOMPARE(spectra.History().Count(), 3);
    QCOMPARE(spectra.History().Capacity(), 3000);

    QVERIFY(spectra.SetStep(4));
    QCOMPARE(spectra.History().Count(), 0);
    QCOMPARE(spectra.History().Capacity(), 7500);
    QVERIFY(!spectra.AddReading(ToneReading({{0, 3, 1}}, 430), 430));
    for (int j = 431; j < 433; ++j)
        QVERIFY(!spectra.AddReading(ToneReading({{0, 3, 1}}, j), j));
    QVERIFY(spectra.AddReading(ToneReading({{0, 3, 1}}, 433), 433));

    spectra.SetWindow(TWindowFunction::Hann);
    QCOMPARE(spectra.History().Count(), 0);
    QCOMPARE(spectra.Stats(0).Count(), 0);
}

// Once the ring is full each new row takes the oldest one's place; the rows keep their times in
// order, and peak and average cover the last visible rows only.
void TestSlidingSpectra::historyKeepsTheNewestRows() {
    ScriptedDialogs messages;
    TSlidingSpectra spectra(messages);
    spectra.SetVisibleRows(10);
    QVERIFY(spectra.SetStep(401));
    QCOMPARE(spectra.History().Capacity(), 75); // 600 s at 20 ms over 401 readings a row
    // Sensor 0 carries harmonic 5 at an amplitude that rises by 1 with every row.
    for (std::int64_t j = 0; j < 401 * 80; ++j) {
        const std::int64_t row = j / 401; // the row the reading's window makes
        const Extended amplitude = 1 + Extended(row);
        spectra.AddReading(ToneReading({{0, 5, amplitude}}, j), 1000 + j);
    }
    const TSpectraHistory& h = spectra.History();
    QCOMPARE(h.Count(), 75);
    QCOMPARE(h.Time(0), 1000 + 401 * 6 - 1); // rows 0 … 4 have gone
    QCOMPARE(h.Time(74), 1000 + 401 * 80 - 1);
    QVERIFY(std::abs(h.Values(0, 0)[5] - 6) < 1e-9);
    QVERIFY(std::abs(h.Values(74, 0)[5] - 80) < 1e-9);
    const TVisibleStats& stats = spectra.Stats(0);
    QCOMPARE(stats.Count(), 10);
    QVERIFY(std::abs(stats.Peak(5) - 80) < 1e-9);
    QVERIFY(std::abs(stats.Average(5) - 75.5) < 1e-9); // rows of 71 … 80

    spectra.SetVisibleRows(20); // taken afresh from the history
    QCOMPARE(spectra.Stats(0).Count(), 20);
    QVERIFY(std::abs(spectra.Stats(0).Average(5) - 70.5) < 1e-9);
}

// White noise has one density whatever the window: each window's noise bandwidth takes out
// what its weights add. Uniform noise on [−1, 1] has the variance 1/3, spread over 0 … fs/2,
// fs = 400 readings per 20 ms = 20000 Hz: 1/3 / 10000 units²/Hz.
void TestSlidingSpectra::noiseDensityIsTheSameForEveryWindow() {
    const double expected = 1.0 / 3 / 10000;
    for (const TWindowFunction window :
         {TWindowFunction::Rectangular, TWindowFunction::Hann, TWindowFunction::FlatTop}) {
        ScriptedDialogs messages;
        TSlidingSpectra spectra(messages);
        spectra.SetWindow(window);
        QVERIFY(spectra.SetStep(401));
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> noise(-1, 1);
        double sum = 0;
        int count = 0;
        const TScaleContext context{10, 50, spectra.WindowShape().NoiseBandwidth};
        for (int j = 0; j < 401 * 120; ++j) {
            TReading r;
            r.Values[0] = noise(random);
            if (!spectra.AddReading(r, j))
                continue;
            for (int n = 10; n <= 90; ++n) {
                sum += ScaledAmplitude(TAmplitudeScale::Psd, context, n,
                                       double(spectra.Amplitudes(0)[std::size_t(n)]));
                ++count;
            }
        }
        const double density = sum / count;
        QVERIFY2(std::abs(density / expected - 1) < 0.05,
                 qPrintable(QStringLiteral("window %1: %2").arg(int(window)).arg(density)));
    }
}

QTEST_GUILESS_MAIN(TestSlidingSpectra)
#include "tst_sliding_spectra.moc"
