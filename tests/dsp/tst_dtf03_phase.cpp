// The phase range of the Fourier coefficient engine: every phase lies in [0, 2π). Where the
// cosine coefficient is a tiny negative number beside the sine coefficient, the quadrant rule's
// 2π − φ rounds to 2π itself, or so near it that it becomes 2π as a double; the engine
// reports the same angle as 0 there and keeps every other phase exactly as the rule gives it. The
// cases are signals whose harmonics lie on the sine axis: a step, sin(ωt) and sin(ωt) just above
// the amplitude floor, on 400 and 401 samples, with both rules, on grids that start at 0, a whole
// number of periods away, or a fraction of a period in.

#include "DTF03.h"
#include "DspFixture.h"

#include "Dialogs.h"

#include <QtTest>

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

using namespace dsp_fixture;

namespace {

enum class TSignal { Step, Sine, PlainSine, FloorSine };

struct TCase {
    TSignal Signal;
    int High;
    int Rule;
    Extended ArgStart;
    Extended Period;
};

const char* SignalName(TSignal s) {
    switch (s) {
    case TSignal::Step:
        return "step";
    case TSignal::Sine:
        return "sin";
    case TSignal::PlainSine:
        return "sin point by point";
    case TSignal::FloorSine:
        return "1.001e-12 sin";
    }
    return "";
}

// The samples on the grid a + k·T/H, k = 0 … H.
std::vector<Extended> Samples(const TCase& c) {
    switch (c.Signal) {
    case TSignal::Step: { // 1 for the first half of the period, −1 for the second
        std::vector<Extended> f(std::size_t(c.High) + 1);
        for (int k = 0; k <= c.High; ++k)
            f[k] = k <= c.High / 2 ? 1 : -1;
        return f;
    }
    case TSignal::Sine:
        return Tone(c.High, 1, 1, 0, c.ArgStart, c.Period);
    case TSignal::PlainSine: { // each sample from its own argument, as a sensor delivers it
        std::vector<Extended> f(std::size_t(c.High) + 1);
        for (int k = 0; k <= c.High; ++k)
            f[k] = std::sin(TwoPi / c.Period * (c.ArgStart + k * (c.Period / c.High)));
        return f;
    }
    case TSignal::FloorSine:
        return Tone(c.High, 1, 1.001e-12L, 0, c.ArgStart, c.Period);
    }
    return {};
}

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    for (TSignal s : {TSignal::Step, TSignal::Sine, TSignal::PlainSine, TSignal::FloorSine})
        for (int high : {399, 400})
            for (int rule : {0, 1})
                for (Extended period : {1.0L, 2.0L})
                    for (Extended a : {0.0L, 1.0L, -1.0L, 3.0L, 0.25L, -0.37L})
                        cases.push_back({s, high, rule, a, period});
    return cases;
}

// The quadrant rule on the coefficients, as the phase is described: the angle in [0, π/2]
// between the coefficient vector and the sine axis, placed in the coefficients' quadrant.
Extended QuadrantRule(Extended a, Extended b) {
    if (std::sqrt(b * b + a * a) <= TDTF03::AmplitudeFloor)
        return 0;
    const Extended phi = std::atan2(std::fabs(a), std::fabs(b));
    if (a >= 0)
        return b < 0 ? Pi - phi : phi;
    return b >= 0 ? TwoPi - phi : Pi + phi;
}

void Run(TDTF03& e, const TCase& c) {
    e.IntegrationRule = TIntegrationRule(c.Rule);
    e.ArgEnd = c.ArgStart + c.Period; // written directly: a negative end passes no setter
    e.ArgStart = c.ArgStart;
    e.Compute(Samples(c), c.High);
}

QByteArray At(int n, Extended phi, Extended rule) {
    char text[100];
    std::snprintf(text, sizeof text, "harmonic %d: Phi %.21Lg, the rule %.21Lg", n, phi, rule);
    return text;
}

} // namespace

class TestDTF03Phase : public QObject {
    Q_OBJECT

private slots:
    void init() { Dlg = std::make_unique<ScriptedDialogs>(); }
    void cleanup() {
        QVERIFY(Dlg->Calls.empty());
        Dlg.reset();
    }

    void phaseStaysBelowTwoPi_data() {
        QTest::addColumn<int>("index");
        const std::vector<TCase> cases = Cases();
        for (int i = 0; i < int(cases.size()); ++i) {
            const TCase& c = cases[i];
            QTest::addRow("%s, H %d, rule %d, T %g, ArgStart %g", SignalName(c.Signal), c.High,
                          c.Rule, double(c.Period), double(c.ArgStart))
                << i;
        }
    }
    void phaseStaysBelowTwoPi() {
        QFETCH(int, index);
        const TCase c = Cases()[std::size_t(index)];
        TDTF03 e(*Dlg);
        Run(e, c);
        QCOMPARE(e.HarmonicHigh, c.High / 4);
        for (int n = 0; n <= e.HarmonicHigh; ++n) {
            const THarmonic& h = e.GetHarmonics()[n];
            const Extended rule = QuadrantRule(h.CosCoef, h.SinCoef);
            const auto i = std::uint16_t(n);
            QVERIFY2(h.Phi >= 0 && h.Phi < TwoPi, At(n, h.Phi, rule).constData());
            // What the console's spectrum receives stays below 2π as a double too.
            QVERIFY2(double(h.Phi) < double(TwoPi), At(n, h.Phi, rule).constData());
            if (double(rule) >= double(TwoPi)) {
                QVERIFY2(h.Phi == 0 && !std::signbit(h.Phi), At(n, h.Phi, rule).constData());
                QVERIFY(double(e.Phase(i)) == 0); // what the console's spectrum receives
                e.PhaseInDegrees = true;
                QVERIFY(e.Phase(i) == 0);
                e.PhaseInDegrees = false;
            } else {
                QVERIFY2(h.Phi == rule && std::signbit(h.Phi) == std::signbit(rule),
                         At(n, h.Phi, rule).constData());
            }
            QVERIFY(e.Phase(i) == h.Phi);
        }
    }

    // The table above reaches the rounding to 2π with every kind of signal and both rules,
    // or it would show nothing. Counts the harmonics where the rule gives 2π and, for the
    // record, those whose phase stays below 2π and yet narrows to the double nearest 2π.
    void casesReachTwoPi() {
        std::map<std::pair<TSignal, int>, int> wraps;
        int total = 0;
        int nearTwoPi = 0;
        int nearDegrees = 0;
        for (const TCase& c : Cases()) {
            TDTF03 e(*Dlg);
            Run(e, c);
            for (const THarmonic& h : e.GetHarmonics()) {
                const Extended rule = QuadrantRule(h.CosCoef, h.SinCoef);
                if (rule >= TwoPi) {
                    ++wraps[std::make_pair(c.Signal, c.Rule)];
                    ++total;
                } else if (double(rule) == double(TwoPi)) {
                    ++nearTwoPi;
                    if (rule * 180 / Pi >= 360)
                        ++nearDegrees;
                }
            }
        }
        for (TSignal s : {TSignal::Step, TSignal::Sine, TSignal::PlainSine, TSignal::FloorSine})
            for (int rule : {0, 1})
                QVERIFY2(wraps[std::make_pair(s, rule)] > 0,
                         qPrintable(QStringLiteral("%1, rule %2").arg(SignalName(s)).arg(rule)));
        qInfo("%d harmonics where the rule gives 2π; %d below it that narrow to the double 2π, "
              "%d of them 360 degrees",
              total, nearTwoPi, nearDegrees);
    }

private:
    std::unique_ptr<ScriptedDialogs> Dlg;
};

QTEST_MAIN(TestDTF03Phase)
#include "tst_dtf03_phase.moc"
