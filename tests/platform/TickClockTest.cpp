#include "TestPlatform.h"

#include "TickClock.h"

#include <QThread>

void TestPlatform::tickClockRealAdvances() {
    const std::uint32_t a = TickCount();
    QThread::msleep(30);
    const std::uint32_t b = TickCount();
    // Only a lower bound: the clock must move at least as far as the sleep.
    QVERIFY2(std::int32_t(b - a) >= 25, qPrintable(QString::number(std::int32_t(b - a))));
}

void TestPlatform::tickClockFailing() {
    SetTickClockFailing(true);
    QVERIFY_THROWS_EXCEPTION(TickClockError, TickCount());
    SetTickClockSource([] { return 5u; });
    QVERIFY_THROWS_EXCEPTION(TickClockError, TickCount()); // failing wins over the source
    SetTickClockFailing(false);
    QCOMPARE(TickCount(), 5u);
}

void TestPlatform::tickClockSource() {
    std::uint32_t fake = 0xFFFFFFF0u;
    SetTickClockSource([&fake] { return fake; });
    QCOMPARE(TickCount(), 0xFFFFFFF0u);
    fake += 0x20u; // wraps
    QCOMPARE(TickCount(), 0x10u);
    SetTickClockSource({});
    const std::uint32_t a = TickCount();
    QThread::msleep(5);
    QVERIFY(std::int32_t(TickCount() - a) >= 0);
}
