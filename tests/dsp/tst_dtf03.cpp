// The Fourier coefficient engine: table sizes, the argument interval and its messages, the
// rules on small hand-checked fixtures, known signals, the phase quadrants and the noise floor.

#include "DTF03.h"
#include "DTF03Direct.h"
#include "DspFixture.h"

#include "Dialogs.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace dsp_fixture;

namespace {

const QString StartError = QStringLiteral(
    "Начальное значение аргумента не может быть\r\nбольше или равно конечнонму значению...");
const QString EndError = QStringLiteral(
    "Конечное значение аргумента не может быть\r\nМеньше или равно начальному значению...");

constexpr Extended Eps = std::numeric_limits<Extended>::epsilon();

// An engine on [ArgStart, ArgStart + T] with one rule.
struct TEngine {
    TDTF03 E;
    TEngine(Dialogs& dialogs, std::uint8_t rule, Extended argStart = 0, Extended T = 1)
        : E(dialogs) {
        E.IntegrationRule = TIntegrationRule(rule);
        E.SetArgEnd(argStart + T);
        E.SetArgStart(argStart);
    }
};

// Extended values travel through Qt's data tables as text, so that every digit arrives.
Extended Ext(const QString& text) {
    return std::strtold(text.toLatin1().constData(), nullptr);
}

} // namespace

class TestDTF03 : public QObject {
    Q_OBJECT

private slots:
    void init() { Dlg = std::make_unique<ScriptedDialogs>(); }
    void cleanup() { Dlg.reset(); }

    void createHasEmptyResults() {
        TDTF03 e(*Dlg);
        QCOMPARE(e.GetPointCount(), 0);
        QCOMPARE(e.GetHarmonicCount(), 0);
        QCOMPARE(e.HarmonicHigh, 0);
        QVERIFY(!e.PhaseInDegrees);
        QVERIFY(e.ArgStart == 0 && e.ArgEnd == 0 && e.GetArgStep() == 0 && e.GetOmega() == 0);
        QCOMPARE(int(e.IntegrationRule), 0);
        QVERIFY(e.GetHarmonics().empty());
        QVERIFY(e.MaxAmplitude == 0);
        // Index 0 passes the range test with no record behind it yet.
        QVERIFY(e.Amplitude(0) == 0 && e.Phase(0) == 0);
        QVERIFY(e.Amplitude(65535) == 0 && e.Phase(65535) == 0);
        QVERIFY(Dlg->Calls.empty());
    }

    // ---- the argument interval ----

    void argumentChecks_data() {
        QTest::addColumn<QString>("steps"); // S or E and a value, for SetArgStart or SetArgEnd
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::newRow("start 0 on a new engine") << "S0" << QStringList{} << 0.0 << 0.0;
        QTest::newRow("start 5 on a new engine") << "S5" << QStringList{StartError} << 0.0 << 0.0;
        QTest::newRow("start -5 on a new engine") << "S-5" << QStringList{} << -5.0 << 0.0;
        QTest::newRow("end 0 on a new engine") << "E0" << QStringList{} << 0.0 << 0.0;
        QTest::newRow("end -1 on a new engine") << "E-1" << QStringList{EndError} << 0.0 << 0.0;
        QTest::newRow("end 20, start 20") << "E20 S20" << QStringList{StartError} << 0.0 << 20.0;
        QTest::newRow("end 20, start 5") << "E20 S5" << QStringList{} << 5.0 << 20.0;
        QTest::newRow("end 20, start 25") << "E20 S25" << QStringList{StartError} << 0.0 << 20.0;
        QTest::newRow("end 20, start 5, end 5")
            << "E20 S5 E5" << QStringList{EndError} << 5.0 << 20.0;
        QTest::newRow("end 20, start 5, end 5.5") << "E20 S5 E5.5" << QStringList{} << 5.0 << 5.5;
        QTest::newRow("end 20, start 5, end 20 again")
            << "E20 S5 E20" << QStringList{} << 5.0 << 20.0;
        QTest::newRow("end 20, start 5, start 5 again")
            << "E20 S5 S5" << QStringList{} << 5.0 << 20.0;
        QTest::newRow("both errors") << "S1 E-1" << QStringList{StartError, EndError} << 0.0 << 0.0;
    }
    void argumentChecks() {
        QFETCH(QString, steps);
        QFETCH(QStringList, messages);
        QFETCH(double, start);
        QFETCH(double, end);
        TDTF03 e(*Dlg);
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const Extended x = Ext(step.mid(1));
            if (step.startsWith(QLatin1Char('S')))
                e.SetArgStart(x);
            else
                e.SetArgEnd(x);
        }
        QCOMPARE(Dlg->MessageTexts(), messages);
        for (const auto& call : Dlg->Calls) {
            QCOMPARE(call.MsgKind, TMsgKind::mtError);
            QCOMPARE(call.Buttons, TMsgButtons::mbOK);
        }
        QVERIFY(e.ArgStart == Extended(start));
        QVERIFY(e.ArgEnd == Extended(end));
    }

    void computeBeforeSetArgEndShowsTheEndError() {
        TDTF03 e(*Dlg);
        e.Compute(RandomSignal(400, 1), 400);
        QCOMPARE(Dlg->MessageTexts(), QStringList{EndError});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtError);
        QCOMPARE(e.GetPointCount(), 401);
        QCOMPARE(e.HarmonicHigh, 0);
        QCOMPARE(e.GetHarmonicCount(), 0);
        QVERIFY(e.GetHarmonics().empty());
        QVERIFY(e.MaxAmplitude == 0 && e.Amplitude(0) == 0);
    }

    // An owner that writes the ends directly can still empty the interval; Compute refuses it
    // and the last results stay readable.
    void emptyIntervalKeepsThePreviousResults() {
        TEngine t(*Dlg, 0);
        t.E.Compute(RandomSignal(400, 2), 400);
        t.E.ArgEnd = t.E.ArgStart;
        const TEngineState before(t.E);
        t.E.Compute(RandomSignal(800, 3), 800);
        QCOMPARE(Dlg->MessageTexts(), QStringList{EndError});
        QCOMPARE(before.PointCount, 401);
        QCOMPARE(t.E.GetPointCount(), 801);
        TEngineState after(t.E);
        after.PointCount = before.PointCount;
        QVERIFY(after == before);
    }

    // ---- the harmonic table ----

    void harmonicTable_data() {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("harmonicHigh");
        QTest::newRow("6") << 6 << 1;
        QTest::newRow("7") << 7 << 1;
        QTest::newRow("8") << 8 << 1;
        QTest::newRow("9") << 9 << 2;
        QTest::newRow("400") << 400 << 99;
        QTest::newRow("401") << 401 << 100;
        QTest::newRow("404") << 404 << 100;
        QTest::newRow("405") << 405 << 101;
    }
    void harmonicTable() {
        QFETCH(int, samples);
        QFETCH(int, harmonicHigh);
        for (std::uint8_t rule : {0, 1}) {
            TEngine t(*Dlg, rule);
            t.E.Compute(RandomSignal(samples - 1, 4), samples - 1);
            QCOMPARE(t.E.GetPointCount(), samples);
            QCOMPARE(t.E.HarmonicHigh, harmonicHigh);
            QCOMPARE(t.E.GetHarmonicCount(), harmonicHigh + 1);
            QCOMPARE(int(t.E.GetHarmonics().size()), harmonicHigh + 1);
            QVERIFY(t.E.Amplitude(std::uint16_t(harmonicHigh)) > 0);
            QVERIFY(t.E.Amplitude(std::uint16_t(harmonicHigh + 1)) == 0);
            QVERIFY(t.E.Phase(std::uint16_t(harmonicHigh + 1)) == 0);
        }
        QVERIFY(Dlg->Calls.empty());
    }

    void fewerThanSixSamplesChangeNothing_data() {
        QTest::addColumn<int>("high");
        QTest::addColumn<bool>("computedBefore");
        for (int high : {4, 0, -1, std::numeric_limits<std::int32_t>::min()}) {
            QTest::addRow("High %d after a computation", high) << high << true;
            QTest::addRow("High %d on a new engine", high) << high << false;
        }
    }
    void fewerThanSixSamplesChangeNothing() {
        QFETCH(int, high);
        QFETCH(bool, computedBefore);
        TDTF03 e(*Dlg); // an empty interval: the sample count is judged before the interval
        if (computedBefore) {
            e.SetArgEnd(1);
            e.Compute(RandomSignal(400, 5), 400);
        }
        const TEngineState before(e);
        const std::vector<Extended> samples = RandomSignal(400, 6);
        e.Compute(samples.data(), high);
        e.Compute(std::vector<Extended>(samples.begin(), samples.begin() + 5), 400);
        e.Compute(std::vector<Extended>{}, 400);
        QVERIFY(TEngineState(e) == before);
        QVERIFY(Dlg->Calls.empty());
    }

    // The table keeps its storage while the number of harmonics stays the same.
    void tableIsResizedOnlyWhenItsSizeChanges() {
        TEngine t(*Dlg, 0);
        t.E.Compute(RandomSignal(400, 7), 400);
        const THarmonic* table = t.E.GetHarmonics().data();
        t.E.Compute(RandomSignal(403, 8), 403); // still 100 div 4
        QCOMPARE(t.E.HarmonicHigh, 100);
        QVERIFY(t.E.GetHarmonics().data() == table);
        t.E.Compute(RandomSignal(404, 9), 404);
        QCOMPARE(t.E.HarmonicHigh, 101);
        QCOMPARE(int(t.E.GetHarmonics().size()), 102);
    }

    // One engine kept for many calls, as the console keeps it, reports after each call exactly
    // what a new engine reports for the same samples: nothing of an earlier length, rule or
    // interval is left behind. Each step is rule:H, or a:x to move the grid's start to x.
    void reusedEngineMatchesANewOne_data() {
        QTest::addColumn<QString>("steps");
        QTest::newRow("even to odd and back, the same harmonics") << "1:400 1:403 1:400";
        QTest::newRow("odd to odd, the same harmonics") << "1:401 1:403 0:401 0:403";
        QTest::newRow("Simpson to trapezoid") << "1:399 0:399 1:6 0:6 1:5 0:5";
        QTest::newRow("odd Simpson to even Simpson") << "1:401 1:402 1:5 1:6";
        QTest::newRow("a known rule after an unknown one") << "1:403 2:403 0:403";
        QTest::newRow("growing and shrinking") << "0:400 0:1000 1:997 0:6 1:400";
        QTest::newRow("the start moved") << "0:400 a:0.3 0:400 1:399 a:-0.2 1:399";
    }
    void reusedEngineMatchesANewOne() {
        QFETCH(QString, steps);
        TDTF03 kept(*Dlg);
        kept.SetArgEnd(1);
        Extended argStart = 0;
        std::uint64_t seed = 100;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const QStringList parts = step.split(QLatin1Char(':'));
            if (parts[0] == QLatin1String("a")) {
                argStart = Ext(parts[1]);
                kept.SetArgStart(argStart);
                continue;
            }
            const auto rule = std::uint8_t(parts[0].toInt());
            const int high = parts[1].toInt();
            const std::vector<Extended> f = RandomSignal(high, ++seed, argStart);
            kept.IntegrationRule = TIntegrationRule(rule);
            kept.Compute(f, high);
            TDTF03 fresh(*Dlg);
            fresh.IntegrationRule = TIntegrationRule(rule);
            fresh.SetArgEnd(1);
            fresh.SetArgStart(argStart);
            fresh.Compute(f, high);
            TEngineState wanted(fresh);
            if (rule > 1) { // an unknown rule sets up no grid: step and frequency keep their values
                wanted.ArgStep = kept.GetArgStep();
                wanted.Omega = kept.GetOmega();
            }
            QVERIFY2(TEngineState(kept) == wanted, qPrintable(step));
        }
        QVERIFY(Dlg->Calls.empty());
    }

    // A High beyond the vector's last sample reads only the samples there are.
    void vectorHighBeyondItsSamples() {
        const std::vector<Extended> f = RandomSignal(8, 10);
        TEngine fromVector(*Dlg, 0);
        fromVector.E.Compute(f, 400);
        TEngine fromPointer(*Dlg, 0);
        fromPointer.E.Compute(f.data(), 8);
        QCOMPARE(fromVector.E.GetPointCount(), 9);
        QCOMPARE(fromVector.E.HarmonicHigh, 2);
        QVERIFY(TEngineState(fromVector.E) == TEngineState(fromPointer.E));
    }

    // ---- the rules on hand-checked fixtures ----

    void simpsonPanels_data() {
        QTest::addColumn<bool>("direct"); // the reference evaluation must pass the same checks
        QTest::newRow("engine") << false;
        QTest::newRow("direct evaluation") << true;
    }

    // 7 samples, H = 6: the panels [0, 2], [2, 4], [4, 6]. Harmonic 0 with f(k) = 10^k shows
    // each sample's weight as a digit; harmonic 1 on [0, 6] has the angles k·π/3.
    void simpsonPanels() {
        QFETCH(bool, direct);
        const std::vector<Extended> f = {1, 10, 100, 1000, 10000, 100000, 1000000};
        const std::vector<THarmonic> h = Simpson(f, 6, direct);
        QVERIFY(h[0].CosEnds == 1020201); // f0 + 2·f2 + 2·f4 + f6
        QVERIFY(h[0].CosMids == 101010);  // f1 + f3 + f5
        QVERIFY(h[0].CosCorrection == 0 && h[0].SinCorrection == 0);
        QVERIFY(h[0].CosIntegral == (4 * 101010 + 1020201) / Extended(3));
        QVERIFY(std::fabs(h[0].CosCoef - 1424241 / Extended(18)) < 4 * Eps * h[0].CosCoef);

        const Extended r = std::sqrt(Extended(3)) / 2; // sin(π/3)
        const Extended s[7] = {0, r, r, 0, -r, -r, 0};
        const Extended c[7] = {1, 0.5L, -0.5L, -1, -0.5L, 0.5L, 1};
        auto g = [&](const Extended* w, int k) { return f[k] * w[k]; };
        const Extended sinEnds = (g(s, 0) + g(s, 2)) + (g(s, 2) + g(s, 4)) + (g(s, 4) + g(s, 6));
        const Extended sinMids = g(s, 1) + g(s, 3) + g(s, 5);
        const Extended cosEnds = (g(c, 0) + g(c, 2)) + (g(c, 2) + g(c, 4)) + (g(c, 4) + g(c, 6));
        const Extended cosMids = g(c, 1) + g(c, 3) + g(c, 5);
        const Extended tol = 1e-17L * 1e6L;
        QVERIFY(std::fabs(h[1].SinEnds - sinEnds) < tol);
        QVERIFY(std::fabs(h[1].SinMids - sinMids) < tol);
        QVERIFY(std::fabs(h[1].CosEnds - cosEnds) < tol);
        QVERIFY(std::fabs(h[1].CosMids - cosMids) < tol);
        QVERIFY(std::fabs(h[1].SinIntegral - (4 * sinMids + sinEnds) / 3) < tol);
        QVERIFY(std::fabs(h[1].CosIntegral - (4 * cosMids + cosEnds) / 3) < tol);
        QVERIFY(std::fabs(h[1].SinCoef - (4 * sinMids + sinEnds) / 9) < tol);
    }

    // 6 samples, H = 5: the panel [0, 2], the four-point rule on [2, 3], the panel [3, 5].
    void simpsonPanelsOddIntervals_data() { simpsonPanels_data(); }
    void simpsonPanelsOddIntervals() {
        QFETCH(bool, direct);
        const std::vector<Extended> f = {1, 10, 100, 1000, 10000, 100000};
        const std::vector<THarmonic> h = Simpson(f, 5, direct);
        QVERIFY(h[0].CosEnds == 101101);        // f0 + f2 + f3 + f5
        QVERIFY(h[0].CosMids == 10010);         // f1 + f4
        QVERIFY(h[0].CosCorrection == 178.75L); // (13·(f2 + f3) − f1 − f4) / 24
        QVERIFY(h[0].CosIntegral == 47225.75L); // (4·10010 + 101101) / 3 + 178.75
        QVERIFY(std::fabs(h[0].CosCoef - 9445.15L) < 4 * Eps * 9445.15L);

        Extended s[6];
        Extended c[6];
        for (int k = 0; k < 6; ++k) {
            s[k] = f[k] * std::sin(TwoPi * k / 5);
            c[k] = f[k] * std::cos(TwoPi * k / 5);
        }
        const Extended tol = 1e-17L * 1e5L;
        QVERIFY(std::fabs(h[1].SinEnds - (s[0] + s[2] + s[3] + s[5])) < tol);
        QVERIFY(std::fabs(h[1].SinMids - (s[1] + s[4])) < tol);
        QVERIFY(std::fabs(h[1].SinCorrection - (13 * (s[2] + s[3]) - s[1] - s[4]) / 24) < tol);
        QVERIFY(std::fabs(h[1].CosEnds - (c[0] + c[2] + c[3] + c[5])) < tol);
        QVERIFY(std::fabs(h[1].CosMids - (c[1] + c[4])) < tol);
        QVERIFY(std::fabs(h[1].CosCorrection - (13 * (c[2] + c[3]) - c[1] - c[4]) / 24) < tol);
        const Extended sinIntegral = (4 * (s[1] + s[4]) + (s[0] + s[2] + s[3] + s[5])) / 3 +
                                     (13 * (s[2] + s[3]) - s[1] - s[4]) / 24;
        QVERIFY(std::fabs(h[1].SinIntegral - sinIntegral) < tol);
        QVERIFY(std::fabs(h[1].SinCoef - 2 * sinIntegral / 5) < tol);
    }

    // The trapezoid rule weighs the ends by ½ and the inner points by 1.
    void trapezoidWeights() {
        const std::vector<Extended> f = {1, 10, 100, 1000, 10000, 100000};
        TEngine t(*Dlg, 0, 0, 5);
        t.E.Compute(f, 5);
        const THarmonic& h0 = t.E.GetHarmonics()[0];
        QVERIFY(h0.CosIntegral == 11110 + 100001 / Extended(2));
        QVERIFY(h0.SinIntegral == 0);
        QVERIFY(h0.CosEnds == 0 && h0.CosMids == 0 && h0.CosCorrection == 0);
        Extended sinSum = 0;
        for (int k = 0; k < 6; ++k)
            sinSum += f[k] * std::sin(TwoPi * k / 5) * (k == 0 || k == 5 ? 0.5L : 1);
        QVERIFY(std::fabs(t.E.GetHarmonics()[1].SinIntegral - sinSum) < 1e-12L);
        QVERIFY(t.E.GetArgStep() == 1 && t.E.GetOmega() == TwoPi / 5);
    }

    // ---- known signals ----

    // A constant c: harmonic 0 has amplitude |c| and phase π/2 or 3π/2 with either rule and
    // either parity. The other harmonics are rounding noise, reported as exactly 0, except with
    // Simpson's rule and an odd H: its four-point interval breaks the alternation of the weights,
    // and the quadrature error on c·sin(nωt) grows like n⁴ (about 1e-11·c at harmonic 1 and
    // 1e-3·c at harmonic 100 for H = 399), as summing point by point gives it.
    void constantSignal_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("high");
        QTest::addColumn<double>("c");
        for (int rule : {0, 1})
            for (int high : {400, 399, 6, 5})
                for (double c : {2.5, -2.5, 100.0}) {
                    QTest::addRow("rule %d, H %d, c %g", rule, high, c) << rule << high << c;
                }
    }
    void constantSignal() {
        QFETCH(int, rule);
        QFETCH(int, high);
        QFETCH(double, c);
        const std::vector<Extended> f(std::size_t(high) + 1, Extended(c));
        TEngine t(*Dlg, std::uint8_t(rule), 0.5L, 3);
        t.E.Compute(f, high);
        QVERIFY(std::fabs(t.E.Amplitude(0) - std::fabs(c)) <= 4 * Eps * std::fabs(c));
        QVERIFY(t.E.MaxAmplitude == t.E.Amplitude(0));
        QVERIFY(std::fabs(t.E.Phase(0) - (c > 0 ? Pi / 2 : 3 * Pi / 2)) <= 4 * Eps);
        const bool noise = rule == 0 || high % 2 == 0;
        const TDirectDTF03 direct = DirectDTF03(f.data(), high, 0.5L, 3.5L, TIntegrationRule(rule));
        for (int n = 1; n <= t.E.HarmonicHigh; ++n) {
            const Extended amp = t.E.Amplitude(std::uint16_t(n));
            if (noise) {
                QVERIFY2(amp == 0, qPrintable(QString::number(n)));
                QVERIFY(t.E.Phase(std::uint16_t(n)) == 0);
            } else {
                QVERIFY(amp > 0);
                QVERIFY(std::fabs(amp - direct.Harmonics[n].Amp) <= 1e-14L * std::fabs(c));
            }
        }
    }

    // sin(ωt) and cos(ωt) from argument 0: harmonic 1 has amplitude 1, phase 0 (or just
    // below 2π) and π/2. Simpson's rule with an odd H carries its own quadrature error.
    void baseHarmonic_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("high");
        QTest::addColumn<double>("phi");
        QTest::addColumn<double>("tolerance");
        for (double phi : {0.0, double(Pi / 2)}) {
            const char* name = phi == 0 ? "sin" : "cos";
            QTest::addRow("%s, trapezoid, H 400", name) << 0 << 400 << phi << 1e-17;
            QTest::addRow("%s, trapezoid, H 399", name) << 0 << 399 << phi << 1e-17;
            QTest::addRow("%s, Simpson, H 400", name) << 1 << 400 << phi << 1e-17;
            QTest::addRow("%s, Simpson, H 399", name) << 1 << 399 << phi << 1e-9;
        }
    }
    void baseHarmonic() {
        QFETCH(int, rule);
        QFETCH(int, high);
        QFETCH(double, phi);
        QFETCH(double, tolerance);
        TEngine t(*Dlg, std::uint8_t(rule), 0, 2);
        t.E.Compute(Tone(high, 1, 1, phi, 0, 2), high);
        QVERIFY(std::fabs(t.E.Amplitude(1) - 1) < tolerance);
        QVERIFY(AngleDistance(t.E.Phase(1), phi) < tolerance);
        QVERIFY(t.E.Phase(1) >= 0 && t.E.Phase(1) < TwoPi);
        QVERIFY(t.E.Amplitude(0) < tolerance);
        QVERIFY(std::fabs(t.E.MaxAmplitude - 1) < tolerance);
    }

    // The phase is the angle whose sine is a/A and whose cosine is b/A, in every quadrant and
    // on every axis, with the angle counted from argument 0 wherever the grid starts.
    void phaseQuadrants_data() {
        QTest::addColumn<QString>("phi");
        QTest::addColumn<QString>("argStart");
        const QStringList phis = {"0",     "0.3",
                                  "1.2",   "1.5707963267948966192",
                                  "2",     "3.1415926535897932385",
                                  "3.5",   "4.7123889803846898577",
                                  "5",     "6.1",
                                  "6.2831"};
        for (const QString& phi : phis)
            for (const char* a : {"0", "-0.37", "2.5"})
                QTest::addRow("phi %s, ArgStart %s", qPrintable(phi), a) << phi << QString(a);
    }
    void phaseQuadrants() {
        QFETCH(QString, phi);
        QFETCH(QString, argStart);
        const Extended p = Ext(phi);
        const Extended a = Ext(argStart);
        for (std::uint8_t rule : {0, 1}) {
            TEngine t(*Dlg, rule, a, 1.5L);
            t.E.Compute(Tone(400, 3, 2, p, a, 1.5L), 400);
            QVERIFY(std::fabs(t.E.Amplitude(3) - 2) < 1e-16L);
            QVERIFY2(AngleDistance(t.E.Phase(3), p) < 1e-16L,
                     qPrintable(QString::number(double(t.E.Phase(3)), 'g', 20)));
            QVERIFY(t.E.Phase(3) >= 0 && t.E.Phase(3) < TwoPi);
        }
    }

    // Where the cosine coefficient is nearly the whole amplitude the phase keeps its digits:
    // the arcsine of a/A alone would put it some 1e-11 off.
    void phaseNearTheVerticalAxis_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        for (const char* b : {"1e-9", "-1e-9", "3e-7"})
            for (const char* a : {"1", "-1"})
                QTest::addRow("a %s, b %s", a, b) << QString(a) << QString(b);
    }
    void phaseNearTheVerticalAxis() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const Extended ca = Ext(a);
        const Extended cb = Ext(b);
        std::vector<Extended> f = Tone(400, 1, ca, Pi / 2);
        Add(f, Tone(400, 1, cb, 0));
        TEngine t(*Dlg, 0);
        t.E.Compute(f, 400);
        Extended expected = std::atan2(ca, cb);
        if (expected < 0)
            expected += TwoPi;
        QVERIFY2(AngleDistance(t.E.Phase(1), expected) < 1e-17L,
                 qPrintable(QString::number(double(t.E.Phase(1) - expected), 'g', 5)));
    }

    // Amplitudes at or below 1e-12 are noise: amplitude 0 and phase 0.
    void amplitudeFloor_data() {
        QTest::addColumn<QString>("amplitude");
        QTest::addColumn<bool>("reported");
        QTest::newRow("0.9e-12") << "0.9e-12" << false;
        QTest::newRow("0.999e-12") << "0.999e-12" << false;
        QTest::newRow("1.001e-12") << "1.001e-12" << true;
        QTest::newRow("5e-12") << "5e-12" << true;
    }
    void amplitudeFloor() {
        QFETCH(QString, amplitude);
        QFETCH(bool, reported);
        const Extended amp = Ext(amplitude);
        TEngine t(*Dlg, 0);
        t.E.Compute(Tone(400, 7, amp, 2), 400);
        if (reported) {
            QVERIFY(std::fabs(t.E.Amplitude(7) - amp) < 1e-6L * amp);
            QVERIFY(std::fabs(t.E.Phase(7) - 2) < 1e-6L);
            QVERIFY(t.E.MaxAmplitude == t.E.Amplitude(7));
        } else {
            QVERIFY(t.E.Amplitude(7) == 0 && t.E.Phase(7) == 0);
            QVERIFY(t.E.GetHarmonics()[7].Amp == 0 && t.E.GetHarmonics()[7].Phi == 0);
            QVERIFY(t.E.GetHarmonics()[7].SinCoef != 0); // the coefficients stay as computed
            QVERIFY(t.E.MaxAmplitude == 0);
        }
    }

    void maxAmplitude_data() {
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("tone");
        QTest::addColumn<int>("largest");
        QTest::newRow("a large mean") << 7.0 << 1.0 << 0;
        QTest::newRow("a large negative mean") << -7.0 << 1.0 << 0;
        QTest::newRow("a large tone") << 0.5 << 3.0 << 2;
        QTest::newRow("nothing") << 0.0 << 0.0 << -1;
    }
    void maxAmplitude() {
        QFETCH(double, mean);
        QFETCH(double, tone);
        QFETCH(int, largest);
        std::vector<Extended> f = Tone(400, 2, tone, 1);
        for (Extended& x : f)
            x += mean;
        TEngine t(*Dlg, 1);
        t.E.Compute(f, 400);
        if (largest < 0) {
            QVERIFY(t.E.MaxAmplitude == 0);
            return;
        }
        QVERIFY(t.E.MaxAmplitude == t.E.Amplitude(std::uint16_t(largest)));
        QVERIFY(std::fabs(t.E.MaxAmplitude - std::max(std::fabs(mean), std::fabs(tone))) < 1e-15L);
        for (int n = 0; n <= t.E.HarmonicHigh; ++n)
            QVERIFY(t.E.Amplitude(std::uint16_t(n)) <= t.E.MaxAmplitude);
    }

    // A rule other than 0 and 1 integrates nothing, and its results replace the last ones.
    void unknownRuleIntegratesNothing_data() {
        QTest::addColumn<int>("rule");
        QTest::newRow("2") << 2;
        QTest::newRow("255") << 255;
    }
    void unknownRuleIntegratesNothing() {
        QFETCH(int, rule);
        TEngine t(*Dlg, 0);
        t.E.Compute(RandomSignal(400, 11), 400);
        QVERIFY(t.E.MaxAmplitude > 0);
        t.E.IntegrationRule = TIntegrationRule(rule);
        t.E.Compute(RandomSignal(400, 12), 400);
        QVERIFY(t.E.MaxAmplitude == 0);
        for (int n = 0; n <= t.E.HarmonicHigh; ++n) {
            QVERIFY(SameHarmonic(t.E.GetHarmonics()[n], THarmonic{}));
            QVERIFY(t.E.Amplitude(std::uint16_t(n)) == 0 && t.E.Phase(std::uint16_t(n)) == 0);
        }
        QCOMPARE(t.E.HarmonicHigh, 100);
    }

    void phaseInDegrees() {
        TEngine t(*Dlg, 0);
        t.E.Compute(RandomSignal(400, 13), 400);
        std::vector<Extended> radians;
        for (int n = 0; n <= t.E.HarmonicHigh + 1; ++n)
            radians.push_back(t.E.Phase(std::uint16_t(n)));
        t.E.PhaseInDegrees = true;
        for (int n = 0; n <= t.E.HarmonicHigh + 1; ++n) {
            const Extended deg = t.E.Phase(std::uint16_t(n));
            QVERIFY(std::fabs(deg - radians[n] * 180 / Pi) <= 4 * Eps * 360);
        }
        QVERIFY(t.E.Phase(std::uint16_t(t.E.HarmonicHigh + 1)) == 0);

        t.E.Compute(Tone(400, 1, 1, Pi / 2), 400); // the switch persists between calls
        QVERIFY(std::fabs(t.E.Phase(1) - 90) < 1e-15L);
        QVERIFY(std::fabs(t.E.Amplitude(1) - 1) < 1e-17L);
    }

private:
    std::vector<THarmonic> Simpson(const std::vector<Extended>& f, int high, bool direct) const {
        const Extended period = high; // a grid step of 1
        if (direct)
            return DirectDTF03(f.data(), high, 0, period, TIntegrationRule::Simpson).Harmonics;
        TEngine t(*Dlg, 1, 0, period);
        t.E.Compute(f, high);
        return t.E.GetHarmonics();
    }

    std::unique_ptr<ScriptedDialogs> Dlg;
};

QTEST_MAIN(TestDTF03)
#include "tst_dtf03.moc"
