// The engine's amplitude-only mode: every sum, coefficient and amplitude exactly as with the
// phases, bit for bit, and no phase; on both rules, even and odd numbers of intervals, grids
// that start at 0 and a fraction of a period in, and an engine switched between the modes.

#include "DTF03.h"
#include "DspFixture.h"

#include "Dialogs.h"

#include <QtTest>

#include <cstring>
#include <vector>

using namespace dsp_fixture;

namespace {

// The same number in the same bits: == would also take +0 for −0.
bool SameBits(Extended x, Extended y) {
    // The 80-bit value's ten bytes; the padding after them is no part of the number.
    return std::memcmp(&x, &y, 10) == 0;
}

bool SameAmplitudes(const TDTF03& x, const TDTF03& y) {
    const auto& a = x.GetHarmonics();
    const auto& b = y.GetHarmonics();
    if (a.size() != b.size() || !SameBits(x.MaxAmplitude, y.MaxAmplitude))
        return false;
    for (std::size_t n = 0; n < a.size(); ++n) {
        THarmonic withoutPhase = b[n];
        withoutPhase.Phi = a[n].Phi;
        if (!SameHarmonic(a[n], withoutPhase) || !SameBits(a[n].Amp, b[n].Amp) ||
            !SameBits(x.Amplitude(std::uint16_t(n)), y.Amplitude(std::uint16_t(n))))
            return false;
    }
    return true;
}

} // namespace

class TestDTF03Amplitudes : public QObject {
    Q_OBJECT
private slots:
    void init() { Dlg = std::make_unique<ScriptedDialogs>(); }
    void cleanup() { Dlg.reset(); }

    void amplitudesAsWithPhases_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("high");
        QTest::addColumn<double>("argStart");
        QTest::newRow("trapezoid, the console's 401 samples") << 0 << 400 << 0.0;
        QTest::newRow("trapezoid, odd H, shifted") << 0 << 399 << 0.3;
        QTest::newRow("Simpson, even H") << 1 << 400 << 0.0;
        QTest::newRow("Simpson, odd H, shifted") << 1 << 401 << -0.2;
        QTest::newRow("Simpson, the fewest samples") << 1 << 5 << 0.0;
    }
    void amplitudesAsWithPhases() {
        QFETCH(int, rule);
        QFETCH(int, high);
        QFETCH(double, argStart);
        TDTF03 withPhases(*Dlg);
        TDTF03 amplitudes(*Dlg);
        amplitudes.AmplitudesOnly = true;
        for (TDTF03* e : {&withPhases, &amplitudes}) {
            e->IntegrationRule = TIntegrationRule(rule);
            e->SetArgEnd(1);
            e->SetArgStart(argStart);
        }
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            const std::vector<Extended> f = RandomSignal(high, seed, argStart);
            withPhases.Compute(f, high);
            amplitudes.Compute(f, high);
            QVERIFY2(SameAmplitudes(withPhases, amplitudes), qPrintable(QString::number(seed)));
            int phased = 0;
            for (int n = 0; n <= amplitudes.HarmonicHigh; ++n) {
                QCOMPARE(amplitudes.Phase(std::uint16_t(n)), Extended(0));
                QCOMPARE(amplitudes.GetHarmonics()[std::size_t(n)].Phi, Extended(0));
                phased += withPhases.Phase(std::uint16_t(n)) != 0 ? 1 : 0;
            }
            QVERIFY(phased > 0); // the phases left out are there to leave out
        }
        QVERIFY(Dlg->Calls.empty());
    }

    // Switching the mode between computations on one engine changes only the phases: back in
    // the ordinary mode it reports what a fresh engine does.
    void switchedBetweenComputations() {
        TDTF03 kept(*Dlg);
        kept.SetArgEnd(1);
        const std::vector<Extended> f = RandomSignal(400, 7);
        kept.AmplitudesOnly = true;
        kept.Compute(f, 400);
        kept.AmplitudesOnly = false;
        kept.Compute(f, 400);
        TDTF03 fresh(*Dlg);
        fresh.SetArgEnd(1);
        fresh.Compute(f, 400);
        QVERIFY(TEngineState(kept) == TEngineState(fresh));
    }

private:
    std::unique_ptr<ScriptedDialogs> Dlg;
};

QTEST_MAIN(TestDTF03Amplitudes)
#include "tst_dtf03_amplitudes.moc"
