// The engine's allocations: none once the first Compute of a length is done, and a shortage
// at any of its allocations leaves the previous results whole and usable.
//
// This program replaces the global operator new to count allocations and to refuse a chosen
// one, so it runs apart from the other engine tests.

#include "DTF03.h"
#include "DspFixture.h"

#include "Dialogs.h"

#include <QtTest>

#include <cstdlib>
#include <new>
#include <vector>

using namespace dsp_fixture;

namespace {

long Allocations = 0; // operator new calls since the last Arm
long RefuseAt = -1;   // the call to refuse, counted from 0; -1 refuses none
bool Refused = false; // whether it came

void Arm(long refuseAt) {
    Allocations = 0;
    RefuseAt = refuseAt;
    Refused = false;
}

void Disarm() {
    RefuseAt = -1;
}

} // namespace

void* operator new(std::size_t size) {
    if (Allocations++ == RefuseAt && RefuseAt >= 0) {
        Refused = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

class TestDTF03Memory : public QObject {
    Q_OBJECT

private slots:
    void init() { Dlg = std::make_unique<ScriptedDialogs>(); }
    void cleanup() {
        Disarm();
        QVERIFY(Dlg->Calls.empty());
        Dlg.reset();
    }

    // The console's call, every 402nd reading: after the first, nothing is allocated.
    void repeatedComputeAllocatesNothing_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("high");
        QTest::addColumn<double>("argStart");
        for (int rule : {0, 1})
            for (int high : {400, 399})
                for (double a : {0.0, 0.3})
                    QTest::addRow("rule %d, H %d, ArgStart %g", rule, high, a) << rule << high << a;
    }
    void repeatedComputeAllocatesNothing() {
        QFETCH(int, rule);
        QFETCH(int, high);
        QFETCH(double, argStart);
        TDTF03 e(*Dlg);
        e.IntegrationRule = TIntegrationRule(rule);
        e.SetArgEnd(argStart + 1);
        e.SetArgStart(argStart);
        const std::vector<Extended> first = RandomSignal(high, 1);
        const std::vector<Extended> second = RandomSignal(high, 2);
        e.Compute(first, high);
        Arm(-1);
        e.Compute(second, high);
        e.Compute(first.data(), high);
        e.Compute(second, high);
        QCOMPARE(Allocations, 0L);
        QVERIFY(e.MaxAmplitude > 0);
    }

    // Refusing the first, the second, … allocation of a Compute with a new length: each
    // refusal leaves everything as the last good Compute left it, and the engine goes on to
    // compute the old length and then the new one correctly.
    void shortageKeepsThePreviousResults_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (int rule : {0, 1}) {
            QTest::addRow("rule %d, 400 to 801 intervals", rule) << rule << 400 << 801;
            QTest::addRow("rule %d, 801 to 400 intervals", rule) << rule << 801 << 400;
            QTest::addRow("rule %d, 400 to 403 intervals", rule) << rule << 400 << 403;
        }
    }
    void shortageKeepsThePreviousResults() {
        QFETCH(int, rule);
        QFETCH(int, from);
        QFETCH(int, to);
        const std::vector<Extended> old = RandomSignal(from, 3);
        const std::vector<Extended> fresh = RandomSignal(to, 4);
        TDTF03 reference(*Dlg);
        reference.IntegrationRule = TIntegrationRule(rule);
        reference.SetArgEnd(1);
        reference.Compute(fresh, to);
        const TEngineState wanted(reference);

        int refusals = 0;
        for (long k = 0;; ++k) {
            QVERIFY(k < 100);
            TDTF03 e(*Dlg);
            e.IntegrationRule = TIntegrationRule(rule);
            e.SetArgEnd(1);
            e.Compute(old, from);
            TEngineState before(e);
            Arm(k);
            e.Compute(fresh, to);
            Disarm();
            if (!Refused) {
                QVERIFY(TEngineState(e) == wanted);
                break;
            }
            ++refusals;
            TEngineState after(e);
            QCOMPARE(after.PointCount, to + 1); // counted before anything is allocated
            after.PointCount = before.PointCount;
            QVERIFY2(after == before, qPrintable(QStringLiteral("allocation %1").arg(k)));
            e.Compute(old, from);
            QVERIFY(TEngineState(e) == before);
            e.Compute(fresh, to);
            QVERIFY(TEngineState(e) == wanted);
        }
        QVERIFY(refusals > 0);
    }

private:
    std::unique_ptr<ScriptedDialogs> Dlg;
};

QTEST_MAIN(TestDTF03Memory)
#include "tst_dtf03_memory.moc"
