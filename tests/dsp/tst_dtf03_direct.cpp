// The engine against the direct evaluation (one sine-and-cosine call per harmonic and grid
// point) on random signals, and on samples, periods and lengths at the edges of the range.
//
// The bounds: every amplitude within 1e-14·MaxAmplitude of the direct one, every phase within
// 1e-14·MaxAmplitude / Amp radians, every sum within 1e-14 of the samples' absolute sum.

#include "DTF03.h"
#include "DTF03Direct.h"
#include "DspFixture.h"

#include "Dialogs.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace dsp_fixture;

namespace {

constexpr Extended Bound = 1e-14L;

// The worst deviations seen, in units of the bounds; printed at the end as a margin report.
Extended WorstAmp = 0;
Extended WorstPhase = 0;
Extended WorstSum = 0;

bool Finite(const TDTF03& e) {
    if (!std::isfinite(e.MaxAmplitude))
        return false;
    for (const THarmonic& h : e.GetHarmonics())
        for (Extended x :
             {h.SinEnds, h.SinMids, h.SinCorrection, h.SinIntegral, h.CosEnds, h.CosMids,
              h.CosCorrection, h.CosIntegral, h.SinCoef, h.CosCoef, h.Amp, h.Phi})
            if (!std::isfinite(x))
                return false;
    return true;
}

// QVERIFY's message for harmonic n.
QByteArray At(int n, Extended got, Extended want) {
    return QStringLiteral("harmonic %1: %2 against %3")
        .arg(n)
        .arg(double(got), 0, 'g', 21)
        .arg(double(want), 0, 'g', 21)
        .toUtf8();
}

} // namespace

class TestDTF03Direct : public QObject {
    Q_OBJECT

private slots:
    void init() { Dlg = std::make_unique<ScriptedDialogs>(); }
    void cleanup() {
        QVERIFY(Dlg->Calls.empty());
        Dlg.reset();
    }
    void cleanupTestCase() {
        qInfo("worst deviation in units of the bound: amplitude %.3g, phase %.3g, sums %.3g",
              double(WorstAmp), double(WorstPhase), double(WorstSum));
    }

    void agreesWithTheDirectEvaluation_data() {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("argStart");
        QTest::addColumn<QString>("periodText");
        for (int high : {5, 6, 7, 10, 63, 64, 399, 400, 997, 1000})
            for (int rule : {0, 1})
                for (const char* a : {"0", "-0.37", "2.75"})
                    QTest::addRow("H %d, rule %d, ArgStart %s", high, rule, a)
                        << high << rule << QString(a) << QStringLiteral("1.3");
    }
    void agreesWithTheDirectEvaluation() {
        QFETCH(int, high);
        QFETCH(int, rule);
        QFETCH(QString, argStart);
        QFETCH(QString, periodText);
        const Extended a = std::strtold(argStart.toLatin1().constData(), nullptr);
        const Extended period = std::strtold(periodText.toLatin1().constData(), nullptr);
        Check(RandomSignal(high, std::uint64_t(high) * 3 + std::uint64_t(rule), a, period), high,
              rule, a, period);
    }

    // ±1e300 fits Extended with room for the squares of the amplitudes.
    void hugeSamples_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("high");
        QTest::addColumn<double>("scale");
        for (int rule : {0, 1})
            for (int high : {400, 399})
                for (double scale : {1e300, -1e300})
                    QTest::addRow("rule %d, H %d, %g", rule, high, scale) << rule << high << scale;
    }
    void hugeSamples() {
        QFETCH(int, rule);
        QFETCH(int, high);
        QFETCH(double, scale);
        std::vector<Extended> f = RandomSignal(high, 21);
        for (Extended& x : f)
            x *= scale;
        // Alternating extremes as well: the largest sums the samples can make.
        for (std::size_t k = 0; k < f.size(); k += 7)
            f[k] = k % 2 == 0 ? 1e300L : -1e300L;
        const TDTF03& e = Check(f, high, rule, 0.25L, 2);
        QVERIFY(e.MaxAmplitude > 1e299L);
    }

    // Periods of 1e-10 and 1e10 with a grid starting at 0 or a third of a period in.
    void extremePeriods_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("periodText");
        QTest::addColumn<bool>("shifted");
        for (int rule : {0, 1})
            for (const char* text : {"1e-10", "1e10"})
                for (bool shifted : {false, true})
                    QTest::addRow("rule %d, T %s%s", rule, text, shifted ? ", shifted" : "")
                        << rule << QString(text) << shifted;
    }
    void extremePeriods() {
        QFETCH(int, rule);
        QFETCH(QString, periodText);
        QFETCH(bool, shifted);
        const Extended period = std::strtold(periodText.toLatin1().constData(), nullptr);
        const Extended a = shifted ? period / 3 : 0;
        std::vector<Extended> f = Tone(400, 3, 1, 1, a, period);
        for (Extended& x : f)
            x += 0.5L;
        const TDTF03& e = Check(f, 400, rule, a, period);
        QVERIFY(std::fabs(e.Amplitude(3) - 1) < 1e-15L);
        QVERIFY(std::fabs(e.Phase(3) - 1) < 1e-15L);
        QVERIFY(std::fabs(e.Amplitude(0) - 0.5L) < 1e-15L);
        const Extended span = e.ArgEnd - e.ArgStart; // T, to the rounding of the ends
        QVERIFY(std::fabs(span - period) <= 1e-18L * period);
        QVERIFY(e.GetArgStep() == span / 400 && e.GetOmega() == TwoPi / span);
    }

    // 100,001 samples: 25,001 harmonics, each tone found where it is and nothing elsewhere.
    // Direct summation would take minutes here, so the tones themselves are the reference:
    // both rules are exact for tones below H / 4 on an even H, the trapezoid rule on any H.
    // A grid that starts off 0 turns each of the 25,001 harmonics by its own angle n·ω·a,
    // and that angle, some 1e4 radians, is itself only known to its rounding; a small start
    // keeps it small, so that any drift across the harmonics shows.
    void longPeriods_data() {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("rule");
        QTest::addColumn<double>("argStart");
        QTest::addColumn<bool>("exact");
        QTest::newRow("H 100000, trapezoid") << 100000 << 0 << 0.0 << true;
        QTest::newRow("H 100000, Simpson") << 100000 << 1 << 0.0 << true;
        QTest::newRow("H 100000, trapezoid, shifted") << 100000 << 0 << 0.3 << true;
        QTest::newRow("H 100000, Simpson, shifted") << 100000 << 1 << -0.7 << true;
        QTest::newRow("H 100000, trapezoid, shifted a little") << 100000 << 0 << 1e-3 << true;
        QTest::newRow("H 100000, Simpson, shifted a little") << 100000 << 1 << -1e-3 << true;
        QTest::newRow("H 99999, trapezoid") << 99999 << 0 << 0.0 << true;
        QTest::newRow("H 99999, Simpson") << 99999 << 1 << 0.3 << false;
    }
    void longPeriods() {
        QFETCH(int, high);
        QFETCH(int, rule);
        QFETCH(double, argStart);
        QFETCH(bool, exact);
        const Extended a = argStart;
        std::vector<Extended> f = Tone(high, 12345, 3, 0, a);
        Add(f, Tone(high, 20000, 2, Pi / 2, a));
        Add(f, Tone(high, 24999, 1.5L, 4, a));
        for (Extended& x : f)
            x += 1;
        TDTF03 e(*Dlg);
        e.IntegrationRule = TIntegrationRule(rule);
        e.SetArgEnd(a + 1);
        e.SetArgStart(a);
        e.Compute(f, high);
        QCOMPARE(e.HarmonicHigh, high / 4);
        QVERIFY(Finite(e));
        if (!exact)
            return; // Simpson's rule on an odd H is a poor quadrature for such fast tones
        auto phaseTolerance = [&](int n) {
            return 1e-16L +
                   16 * std::numeric_limits<Extended>::epsilon() * n * e.GetOmega() * std::fabs(a);
        };
        QVERIFY(std::fabs(e.Amplitude(12345) - 3) < 1e-16L);
        QVERIFY2(AngleDistance(e.Phase(12345), 0) < phaseTolerance(12345),
                 At(12345, e.Phase(12345), 0).constData());
        QVERIFY(std::fabs(e.Amplitude(20000) - 2) < 1e-16L);
        QVERIFY2(AngleDistance(e.Phase(20000), Pi / 2) < phaseTolerance(20000),
                 At(20000, e.Phase(20000), Pi / 2).constData());
        QVERIFY(std::fabs(e.Amplitude(24999) - 1.5L) < 1e-16L);
        QVERIFY2(AngleDistance(e.Phase(24999), 4) < phaseTolerance(24999),
                 At(24999, e.Phase(24999), 4).constData());
        QVERIFY(std::fabs(e.Amplitude(0) - 1) < 1e-15L);
        QVERIFY(std::fabs(e.MaxAmplitude - 3) < 1e-15L);
        for (int n = 1; n <= e.HarmonicHigh; ++n)
            if (n != 12345 && n != 20000 && n != 24999 && e.Amplitude(std::uint16_t(n)) != 0)
                QFAIL(At(n, e.Amplitude(std::uint16_t(n)), 0).constData());
    }

private:
    // Computes f with both the engine and the direct evaluation and holds them to the bounds.
    const TDTF03& Check(const std::vector<Extended>& f, int high, int rule, Extended a,
                        Extended T) {
        Engine = std::make_unique<TDTF03>(*Dlg);
        TDTF03& e = *Engine;
        e.IntegrationRule = TIntegrationRule(rule);
        e.SetArgEnd(a + T);
        e.SetArgStart(a);
        e.Compute(f, high);
        const TDirectDTF03 d = DirectDTF03(f.data(), high, e.ArgStart, e.ArgEnd, e.IntegrationRule);

        [&] {
            QVERIFY(Finite(e));
            QCOMPARE(int(e.GetHarmonics().size()), int(d.Harmonics.size()));
            QVERIFY(e.GetArgStep() == d.ArgStep && e.GetOmega() == d.Omega);
            const Extended max = d.MaxAmplitude;
            QVERIFY(max > 0);
            QVERIFY(std::fabs(e.MaxAmplitude - max) <= Bound * max);
            Extended absSum = 0;
            for (Extended x : f)
                absSum += std::fabs(x);
            for (int n = 0; n < int(d.Harmonics.size()); ++n) {
                const THarmonic& x = e.GetHarmonics()[n];
                const THarmonic& y = d.Harmonics[n];
                const Extended sums[8][2] = {{x.SinEnds, y.SinEnds},
                                             {x.SinMids, y.SinMids},
                                             {x.SinCorrection, y.SinCorrection},
                                             {x.SinIntegral, y.SinIntegral},
                                             {x.CosEnds, y.CosEnds},
                                             {x.CosMids, y.CosMids},
                                             {x.CosCorrection, y.CosCorrection},
                                             {x.CosIntegral, y.CosIntegral}};
                for (const auto& s : sums) {
                    const Extended dev = std::fabs(s[0] - s[1]) / (Bound * absSum);
                    WorstSum = std::max(WorstSum, dev);
                    QVERIFY2(dev <= 1, At(n, s[0], s[1]).constData());
                }
                const Extended ampDev = std::fabs(x.Amp - y.Amp) / (Bound * max);
                WorstAmp = std::max(WorstAmp, ampDev);
                QVERIFY2(ampDev <= 1, At(n, x.Amp, y.Amp).constData());
                QVERIFY2(std::fabs(x.SinCoef - y.SinCoef) <= Bound * max,
                         At(n, x.SinCoef, y.SinCoef).constData());
                QVERIFY2(std::fabs(x.CosCoef - y.CosCoef) <= Bound * max,
                         At(n, x.CosCoef, y.CosCoef).constData());
                if (y.Amp == 0) {
                    QVERIFY2(x.Phi == 0, At(n, x.Phi, y.Phi).constData());
                    continue;
                }
                const Extended phaseDev = AngleDistance(x.Phi, y.Phi) / (Bound * max / y.Amp);
                WorstPhase = std::max(WorstPhase, phaseDev);
                QVERIFY2(phaseDev <= 1, At(n, x.Phi, y.Phi).constData());
                QVERIFY(x.Phi >= 0 && x.Phi < TwoPi);
            }
        }();
        return e;
    }

    std::unique_ptr<ScriptedDialogs> Dlg;
    std::unique_ptr<TDTF03> Engine;
};

QTEST_MAIN(TestDTF03Direct)
#include "tst_dtf03_direct.moc"
