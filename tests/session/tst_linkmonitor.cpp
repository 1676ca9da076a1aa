// The link's state: what makes a connected link count as lost, the pauses of the reconnect
// schedule and what starts and stops it, and an event for every change.

#include "FakeClock.h"
#include "LinkMonitor.h"

#include <QtTest>

#include <vector>

// The tests play the part of the link's owner: they report connections, reads, ends of session and
// attempts to the monitor, move the clock by hand, and compare the status, the next attempt's time
// and the events that result. The monitor starts no attempt itself; the caller asks AttemptDue and
// then reports AttemptStarted and its outcome. Events arrive through a callback that Watch
// installs, so Watch has to come before the first change a test wants to see.
class TestLinkMonitor : public QObject {
    Q_OBJECT

    TFakeClock Clock;
    std::vector<TSessionEvent> Events;

    // The list belongs to the test object and outlives each monitor, so it is emptied first;
    // events of an earlier test or data row would otherwise be counted.
    void Watch(TLinkMonitor& link) {
        Events.clear();
        link.OnEvent = [this](const TSessionEvent& e) { Events.push_back(e); };
    }
    QList<TEventKind> Kinds() const {
        QList<TEventKind> kinds;
        for (const TSessionEvent& e : Events)
            kinds.append(e.Kind);
        return kinds;
    }

private slots:
    // Runs before each data row as well, so times start from 0 and can be compared as plain
    // milliseconds.
    void init() { Clock.Ms = 0; }

    void pausesGrowAndStayAtThirtySeconds() {
        // The pause doubles from one second; the sixth would be 32000 and is held at 30000.
        const QList<std::int64_t> want = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
        for (int n = 1; n <= want.size(); ++n)
            QCOMPARE(TReconnectSchedule::PauseMs(n), want[n - 1]);
        // Doubling this many times would overflow any integer, so the limit has to hold for huge
        // attempt numbers too.
        QCOMPARE(TReconnectSchedule::PauseMs(1000000), 30000);
    }

    void failedReadsLoseTheLinkAtTheThreshold_data() {
        QTest::addColumn<int>("threshold");
        QTest::newRow("default") << DefaultFailedReadsThreshold;
        QTest::newRow("one") << 1;
        QTest::newRow("five") << 5;
    }
    void failedReadsLoseTheLinkAtTheThreshold() {
        QFETCH(int, threshold);
        TLinkMonitor link(Clock, threshold);
        Watch(link);
        link.Connected();
        // With a threshold of 5, four failures leave the link online and the fifth loses it. With
        // 1 the loop does not run, and the first failure is enough.
        for (int n = 1; n < threshold; ++n) {
            link.ReadFailed(QStringLiteral("time-out"));
            QCOMPARE(link.Status(), TLinkStatus::Online);
            QCOMPARE(link.FailedReads(), n);
        }
        // Moves the last failure away from the connection's time, so that LostAt can match just
        // the moment of the loss.
        Clock.Advance(250);
        link.ReadFailed(QStringLiteral("time-out"));
        QCOMPARE(link.Status(), TLinkStatus::Lost);
        QCOMPARE(link.Reason(), TLossReason::FailedReads);
        QCOMPARE(link.ReasonText(), QStringLiteral("time-out"));
        QCOMPARE(link.LostAt(), Clock.Now());
        QCOMPARE(Kinds(), (QList<TEventKind>{TEventKind::Connected, TEventKind::LinkLost}));
        QVERIFY(Events.back().Alarm);
        QCOMPARE(Events.back().Time, Clock.Now());
    }

    void aGoodReadStartsTheCountAgain() {
        TLinkMonitor link(Clock);
        link.Connected();
        link.ReadFailed(QStringLiteral("a"));
        link.ReadFailed(QStringLiteral("b"));
        link.ReadSucceeded();
        QCOMPARE(link.FailedReads(), 0);
        // Four reads fail in all, but no more than two in a row. This needs a default threshold
        // above two.
        link.ReadFailed(QStringLiteral("c"));
        link.ReadFailed(QStringLiteral("d"));
        QCOMPARE(link.Status(), TLinkStatus::Online);
    }

    void attemptsFollowTheScheduleUntilOneSucceeds() {
        TLinkMonitor link(Clock);
        Watch(link);
        link.Connected();
        link.SessionEnded(TLossReason::ServerClosed, QStringLiteral("closed"));
        const QDateTime lost = link.LostAt();
        std::int64_t since = 0;
        for (int attempt = 1; attempt <= 7; ++attempt) {
            const std::int64_t pause = TReconnectSchedule::PauseMs(attempt);
            // The pause runs from the end of the failed attempt, not from its start. The first
            // attempt is due at 1000 and fails at 1040, so the second is due at 1040 + 2000 =
            // 3040.
            QCOMPARE(*link.NextAttemptMs(), since + pause);
            Clock.Advance(pause - 1);
            QVERIFY(!link.AttemptDue());
            link.AttemptStarted(); // too early: nothing happens
            QCOMPARE(link.Status(), TLinkStatus::Lost);
            Clock.Advance(1);
            QVERIFY(link.AttemptDue());
            link.AttemptStarted();
            QCOMPARE(link.Status(), TLinkStatus::Reconnecting);
            QCOMPARE(link.Attempts(), attempt);
            QVERIFY(!link.AttemptDue());
            Clock.Advance(40); // the attempt itself takes a while
            link.AttemptFailed(QStringLiteral("refused"));
            QCOMPARE(link.Status(), TLinkStatus::Lost);
            QCOMPARE(link.LostAt(), lost); // the loss keeps its time
            since = Clock.Ms;
        }
        // The eighth attempt, after the longest pause, is the one that succeeds: hence eight
        // attempts but seven failures below. The calls made too early left no events.
        Clock.Advance(30000);
        link.AttemptStarted();
        link.Connected();
        QCOMPARE(link.Status(), TLinkStatus::Online);
        QCOMPARE(link.Attempts(), 0);
        QVERIFY(!link.NextAttemptMs());
        QVERIFY(!link.LostAt().isValid());
        QCOMPARE(Events.back().Kind, TEventKind::Reconnected);
        QCOMPARE(Kinds().count(TEventKind::ReconnectAttempt), 8);
        QCOMPARE(Kinds().count(TEventKind::ReconnectFailed), 7);

        // The next loss starts from the first pause again.
        link.SessionEnded(TLossReason::TimedOut, QStringLiteral("silent"));
        QCOMPARE(*link.NextAttemptMs(), Clock.Ms + 1000);
    }

    void theUsersDisconnectStopsTheSchedule_data() {
        QTest::addColumn<bool>("duringAttempt");
        QTest::newRow("waiting") << false;
        QTest::newRow("during an attempt") << true;
    }
    void theUsersDisconnectStopsTheSchedule() {
        QFETCH(bool, duringAttempt);
        TLinkMonitor link(Clock);
        Watch(link);
        link.Connected();
        link.SessionEnded(TLossReason::ServerClosed, QString());
        if (duringAttempt) {
            Clock.Advance(1000);
            link.AttemptStarted();
        }
        link.Disconnect();
        QCOMPARE(link.Status(), TLinkStatus::Offline);
        QVERIFY(!link.NextAttemptMs());
        Clock.Advance(3600 * 1000);
        QVERIFY(!link.AttemptDue());
        // The result of an attempt may arrive after the user has disconnected. It must not turn
        // the link back to Lost, which would start the schedule again.
        link.AttemptFailed(QStringLiteral("late"));
        QCOMPARE(link.Status(), TLinkStatus::Offline);
        QCOMPARE(Events.back().Kind, TEventKind::Disconnected);
    }

    void endsWhileNotOnlineChangeNothing() {
        TLinkMonitor link(Clock);
        Watch(link);
        link.SessionEnded(TLossReason::ServerClosed, QString());
        link.ReadFailed(QString());
        QCOMPARE(link.Status(), TLinkStatus::Offline);
        QVERIFY(Events.empty());
        link.Disconnect(); // already offline: no event
        QVERIFY(Events.empty());
    }

    void withoutReconnectALostLinkWaits() {
        TLinkMonitor link(Clock);
        link.SetReconnect(false);
        link.Connected();
        link.SessionEnded(TLossReason::ServerClosed, QString());
        QCOMPARE(link.Status(), TLinkStatus::Lost);
        QVERIFY(!link.NextAttemptMs());
        Clock.Advance(60000);
        QVERIFY(!link.AttemptDue());
        link.SetReconnect(true); // switched on again: the first pause from now
        // Switched on at 60000, the first attempt is due at 61000. Counted from the loss it would
        // have been overdue at once.
        QCOMPARE(*link.NextAttemptMs(), Clock.Ms + 1000);
    }
};

QTEST_GUILESS_MAIN(TestLinkMonitor)
#include "tst_linkmonitor.moc"
