// The replay of a recording through a real feed: a recording written by the recorder comes
// back reading by reading, once each, in order, its values bit for bit; the pace follows the
// recorded times and the speed; pause, step and jumps behave; the end and a fault are told
// once; a jump and a new session start a new stretch.

#include "FakeClock.h"
#include "ReplaySource.h"

#include "Recorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int Readings = 500;
constexpr int PeriodMs = 20;

// Readings whose values are awkward to carry as text: long digits, tiny, huge, -0.
TReading SomeReading(int n) {
    TReading r;
    r.Stamp = QStringLiteral("s%1").arg(n);
    for (int i = 0; i < Rec1ValueCount; ++i)
        r.Values[std::size_t(i)] = (n + 1) / 3.0L * std::pow(10.0L, (i * 397) % 40 - 20);
    r.Values[5] = n % 2 ? -0.0L : 1e-4950L;
    return r;
}

bool SameBits(const TReading& a, const TReading& b) {
    if (a.Stamp != b.Stamp)
        return false;
    for (std::size_t i = 0; i < a.Values.size(); ++i)
        if (std::memcmp(&a.Values[i], &b.Values[i], 10) != 0) // the 80 bits of a long double
            return false;
    return true;
}

// The recorded time of reading n: 20 ms apart from 10:00.
std::string TimeOf(int n) {
    const int ms = n * PeriodMs;
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-21 10:%02d:%02d.%03d", ms / 60000, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

} // namespace

class TestReplaySource : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;
    QString Recording;
    TFakeClock Clock;
    TReadingFeed Feed;
    std::vector<TReading> Got;
    int Ends = 0;
    int Stretches = 0;
    QStringList Faults;

    // Connects a replay to the test's counts.
    void Watch(TReplaySource& replay) {
        replay.OnEnd = [this] { ++Ends; };
        replay.OnFault = [this](const QString& why) { Faults.append(why); };
        replay.OnNewStretch = [this] { ++Stretches; };
    }
    // Readings n .. n + count - 1 arrived since index from, in order and exact.
    bool Arrived(std::size_t from, int n, int count) const {
        if (Got.size() != from + std::size_t(count))
            return false;
        for (int k = 0; k < count; ++k)
            if (!SameBits(Got[from + std::size_t(k)], SomeReading(n + k)))
                return false;
        return true;
    }

private slots:
    // The recorder writes the recording from its own feed, in two sessions.
    void initTestCase() {
        Recording = Dir.filePath(QStringLiteral("run.csv"));
        TRecorder recorder;
        QString error;
        QVERIFY2(recorder.Open(Recording, error), qPrintable(error));
        TReadingFeed live;
        SubscribeRecorder(live, recorder);
        for (int n = 0; n < Readings; ++n) {
            if (n == Readings - 100)
                recorder.StartSession();
            recorder.RecordAt(TimeOf(n), SomeReading(n));
        }
        QCOMPARE(recorder.Session(), 2);
        Feed.Subscribe([this](const TReading& r) { Got.push_back(r); });
    }
    void init() {
        Got.clear();
        Ends = Stretches = 0;
        Faults.clear();
        Clock.Ms = 0;
    }

    void everyReadingArrivesOnceInOrderAndExact() {
        TReplaySource replay(Feed, Clock);
        Watch(replay);
        QVERIFY(replay.Open(Recording).Ok());
        QCOMPARE(replay.DurationMs(), std::int64_t(Readings - 1) * PeriodMs);
        replay.SetSpeed(100);
        replay.Play();
        for (int tick = 0; tick < 200; ++tick) {
            Clock.Advance(TReplaySource::TickMs);
            replay.Tick();
        }
        QVERIFY(Arrived(0, 0, Readings));
        QCOMPARE(replay.Published(), std::int64_t(Readings));
        QCOMPARE(replay.State(), TReplaySource::TState::Ended);
        QCOMPARE(Ends, 1); // told once, however many ticks came after
        QVERIFY(Faults.isEmpty());
        QCOMPARE(Stretches, 1); // the second session
        QCOMPARE(replay.Session(), 2);
    }

    void paceFollowsTheRecordedTimesAndTheSpeed_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("afterOneSecond"); // readings published
        QTest::newRow("1x") << 1.0 << 51;
        QTest::newRow("10x") << 10.0 << 500;
        QTest::newRow("0.1x") << 0.1 << 6;
        QTest::newRow("below the slowest") << 0.01 << 6;
    }
    void paceFollowsTheRecordedTimesAndTheSpeed() {
        QFETCH(double, speed);
        QFETCH(int, afterOneSecond);
        TReplaySource replay(Feed, Clock);
        QVERIFY(replay.Open(Recording).Ok());
        replay.SetSpeed(speed);
        replay.Play();
        QCOMPARE(Got.size(), std::size_t(1)); // the first at once
        for (int tick = 0; tick < 50; ++tick) {
            Clock.Advance(20);
            replay.Tick();
        }
        QVERIFY(Arrived(0, 0, afterOneSecond));
    }

    void speedChangesFromNowOn() {
        TReplaySource replay(Feed, Clock);
        QVERIFY(replay.Open(Recording).Ok());
        replay.Play();
        Clock.Advance(200);
        replay.Tick();
        QCOMPARE(Got.size(), std::size_t(11));
        replay.SetSpeed(10);
        Clock.Advance(200); // 2 s of the recording at 10x
        replay.Tick();
        QVERIFY(Arrived(0, 0, 111));
    }

    void pauseHoldsAndStepGivesOneReading() {
        TReplaySource replay(Feed, Clock);
        QVERIFY(replay.Open(Recording).Ok());
        QVERIFY(replay.Step());
        QVERIFY(replay.Step());
        QVERIFY(Arrived(0, 0, 2));
        replay.Play(); // the third at once, then one each 20 ms
        Clock.Advance(100);
        replay.Tick();
        QVERIFY(Arrived(0, 0, 8));
        replay.Pause();
        Clock.Advance(10000);
        replay.Tick();
        QCOMPARE(Got.size(), std::size_t(8));
        QVERIFY(replay.Step());
        QCOMPARE(replay.State(), TReplaySource::TState::Paused);
        QVERIFY(Arrived(0, 0, 9));
        QCOMPARE(replay.PositionMs(), std::int64_t(9 * PeriodMs));
    }

    // A jump lands on the first whole line at or after the place, plays on in order from
    // there, starts a new stretch, and its estimated time is near what it finds.
    void jumpPlaysOnFromTheLineItLandsOn() {
        TReplaySource replay(Feed, Clock);
        Watch(replay);
        QVERIFY(replay.Open(Recording).Ok());
        QVERIFY(replay.SeekFraction(0.5));
        QCOMPARE(Stretches, 0); // told with the first reading after it
        QVERIFY(replay.Step());
        QCOMPARE(Stretches, 1);
        QCOMPARE(Got.size(), std::size_t(1));
        const int landed = Got[0].Stamp.mid(1).toInt();
        QVERIFY2(std::abs(landed - Readings / 2) <= 5, qPrintable(Got[0].Stamp));
        QVERIFY(SameBits(Got[0], SomeReading(landed)));
        QVERIFY(std::abs(replay.EstimatedMsAt(0.5) - landed * PeriodMs) <= 5 * PeriodMs);
        QVERIFY(std::abs(replay.Fraction() - 0.5) < 0.02);
        replay.SetSpeed(100);
        replay.Play();
        for (int tick = 0; tick < 100; ++tick) {
            Clock.Advance(20);
            replay.Tick();
        }
        QVERIFY(Arrived(0, landed, Readings - landed));
        QCOMPARE(Ends, 1);
        // From the end a jump back plays again; the end is told again when reached again.
        QVERIFY(replay.SeekFraction(0));
        QCOMPARE(replay.State(), TReplaySource::TState::Paused);
        while (replay.Step()) {
        }
        QCOMPARE(Ends, 2);
        QVERIFY(Arrived(Readings - landed, 0, Readings));
    }

    void lineThatIsNoReadingIsToldOnce() {
        QFile good(Recording);
        QVERIFY(good.open(QIODevice::ReadOnly));
        QByteArray data = good.readAll();
        const qsizetype third = data.indexOf("\r\n2026", data.size() / 3) + 2;
        data.insert(third, "2026-12-21 10:00:00.000,1,\"x\",1,2\r\n");
        const QString broken = Dir.filePath(QStringLiteral("broken.csv"));
        QFile out(broken);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(data), data.size());
        out.close();
        TReplaySource replay(Feed, Clock);
        Watch(replay);
        QVERIFY(replay.Open(broken).Ok());
        replay.SetSpeed(100);
        replay.Play();
        for (int tick = 0; tick < 100; ++tick) {
            Clock.Advance(20);
            replay.Tick();
        }
        QCOMPARE(replay.State(), TReplaySource::TState::Faulted);
        QCOMPARE(Faults.size(), 1);
        QVERIFY2(Faults[0].contains(QStringLiteral("columns instead of")), qPrintable(Faults[0]));
        QVERIFY(!Got.empty());
        QVERIFY(Arrived(0, 0, int(Got.size())));
        QCOMPARE(Ends, 0);
    }

    // An hour between sessions waits MaxGapMs, a time that goes back none.
    void longPausesAreBoundedAndTimesGoingBackDoNotWait() {
        const QString name = Dir.filePath(QStringLiteral("gaps.csv"));
        std::string data(RecordingHeader().constData(), std::size_t(RecordingHeader().size()));
        const char* const times[] = {"2026-12-21 10:00:00.000", "2026-12-21 11:00:00.000",
                                     "2026-12-21 10:59:00.000", "2026-12-21 10:59:00.020"};
        for (int n = 0; n < 4; ++n)
            AppendRecordLine(data, times[n], 1, SomeReading(n).Stamp, SomeReading(n).Values);
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data.data(), qint64(data.size())), qint64(data.size()));
        file.close();
        TReplaySource replay(Feed, Clock);
        QVERIFY(replay.Open(name).Ok());
        QCOMPARE(replay.DurationMs(), std::int64_t(3540020));
        replay.Play();
        Clock.Advance(TReplaySource::MaxGapMs - 1);
        replay.Tick();
        QVERIFY(Arrived(0, 0, 1));
        Clock.Advance(1);
        replay.Tick();
        QVERIFY(Arrived(0, 0, 3)); // the one a minute back comes with it
        Clock.Advance(19);
        replay.Tick();
        QVERIFY(Arrived(0, 0, 3));
        Clock.Advance(1);
        replay.Tick();
        QVERIFY(Arrived(0, 0, 4));
    }

    void notARecordingIsRefused() {
        const QString name = Dir.filePath(QStringLiteral("notes.txt"));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("my notes\n");
        f.close();
        TReplaySource replay(Feed, Clock);
        const TStatus opened = replay.Open(name);
        QVERIFY(!opened.Ok());
        QCOMPARE(opened.Reason(), QStringLiteral("line 1: not the header of a recording"));
        QVERIFY(!replay.IsOpen());
        replay.Play();
        QVERIFY(!replay.Step());
        QVERIFY(Got.empty());
    }
};

QTEST_GUILESS_MAIN(TestReplaySource)
#include "tst_replaysource.moc"
