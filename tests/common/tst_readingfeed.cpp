// The feed of decoded readings: every subscriber has every reading, in the order they
// subscribed; a reading published from inside a subscriber's call (a modal dialog turning the
// event loop, and with it the client's timer) waits until every subscriber has had the one
// before; a subscriber taken off is not called again, even in the middle of a hand-over.

#include "ReadingFeed.h"

#include <QStringList>
#include <QtTest>

#include <array>
#include <functional>

namespace {

TReading ReadingNumber(int n) {
    TReading r;
    r.Stamp = QString::number(n);
    for (std::size_t i = 0; i < r.Values.size(); ++i)
        r.Values[i] = n * 100 + Extended(i);
    return r;
}

// Three subscribers, "A", "B" and "C", in that order. Each logs "<name><stamp>" and checks that
// the values are the stamp's, then runs what the test gave it for that reading.
struct TThree {
    TReadingFeed Feed;
    QStringList Log;
    QStringList WrongValues;
    std::array<std::function<void(const TReading&)>, 3> Then;
    std::array<TReadingFeed::TToken, 3> Tokens{};

    TThree() {
        for (std::size_t s = 0; s < 3; ++s)
            Tokens[s] = Feed.Subscribe([this, s](const TReading& r) {
                const QString name(QChar('A' + int(s)));
                Log << name + r.Stamp;
                if (r.Values != ReadingNumber(r.Stamp.toInt()).Values)
                    WrongValues << name + r.Stamp;
                if (Then[s])
                    Then[s](r);
            });
    }
};

const QStringList TwoInOrder{"A1", "B1", "C1", "A2", "B2", "C2"};

} // namespace

class TestReadingFeed : public QObject {
    Q_OBJECT

private slots:
    void everySubscriberInTheirOrder() {
        TThree t;
        QCOMPARE(t.Feed.SubscriberCount(), std::size_t(3));
        t.Feed.Publish(ReadingNumber(1));
        t.Feed.Publish(ReadingNumber(2));
        QCOMPARE(t.Log, TwoInOrder);
        QVERIFY2(t.WrongValues.isEmpty(), qPrintable(t.WrongValues.join(' ')));
    }

    // The subscriber that publishes does so with the source's own reading, overwritten, as the
    // client does when it decodes the next block under a dialog: those after it still have the
    // reading as it was when it was published.
    void publishedFromInsideACallWaits_data() {
        QTest::addColumn<int>("publisher");
        QTest::newRow("first") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("last") << 2;
    }
    void publishedFromInsideACallWaits() {
        QFETCH(int, publisher);
        TThree t;
        TReading source = ReadingNumber(1);
        t.Then[std::size_t(publisher)] = [&](const TReading& r) {
            if (r.Stamp == "1") {
                source = ReadingNumber(2);
                t.Feed.Publish(source);
                source = ReadingNumber(3);
                t.Feed.Publish(source);
            }
        };
        t.Feed.Publish(source);
        QCOMPARE(t.Log, (QStringList{"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"}));
        QVERIFY2(t.WrongValues.isEmpty(), qPrintable(t.WrongValues.join(' ')));
        // Nothing waits any more: the next reading is handed over at once.
        t.Log.clear();
        t.Feed.Publish(ReadingNumber(4));
        QCOMPARE(t.Log, (QStringList{"A4", "B4", "C4"}));
    }

    // A reading that waits may itself lead to another one, published while it is handed over.
    void waitingReadingPublishesTheNext() {
        TThree t;
        t.Then[1] = [&](const TReading& r) {
            if (r.Stamp.toInt() < 3)
                t.Feed.Publish(ReadingNumber(r.Stamp.toInt() + 1));
        };
        t.Feed.Publish(ReadingNumber(1));
        QCOMPARE(t.Log, (QStringList{"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"}));
    }

    // Who takes whom off during the first reading, and what each then has of two readings.
    void takenOffDuringAHandOver_data() {
        QTest::addColumn<int>("caller");
        QTest::addColumn<int>("takenOff");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("A takes B off before B's turn")
            << 0 << 1 << QStringList{"A1", "C1", "A2", "C2"};
        QTest::newRow("B takes itself off") << 1 << 1 << QStringList{"A1", "B1", "C1", "A2", "C2"};
        QTest::newRow("C takes A off after A's turn")
            << 2 << 0 << QStringList{"A1", "B1", "C1", "B2", "C2"};
    }
    void takenOffDuringAHandOver() {
        QFETCH(int, caller);
        QFETCH(int, takenOff);
        QFETCH(QStringList, log);
        TThree t;
        t.Then[std::size_t(caller)] = [&](const TReading& r) {
            if (r.Stamp == "1")
                t.Feed.Unsubscribe(t.Tokens[std::size_t(takenOff)]);
        };
        t.Feed.Publish(ReadingNumber(1));
        t.Feed.Publish(ReadingNumber(2));
        QCOMPARE(t.Log, log);
        QCOMPARE(t.Feed.SubscriberCount(), std::size_t(2));
    }

    // Taken off while a reading it has not had yet waits: it never gets that one.
    void takenOffWhileAReadingWaits() {
        TThree t;
        t.Then[1] = [&](const TReading& r) {
            if (r.Stamp == "1") {
                t.Feed.Publish(ReadingNumber(2));
                t.Feed.Unsubscribe(t.Tokens[1]);
            }
        };
        t.Feed.Publish(ReadingNumber(1));
        QCOMPARE(t.Log, (QStringList{"A1", "B1", "C1", "A2", "C2"}));
    }

    void subscribedDuringAHandOverHasTheReadingsAfter() {
        TThree t;
        QStringList late;
        t.Then[0] = [&](const TReading& r) {
            if (r.Stamp == "1") {
                t.Feed.Subscribe([&](const TReading& r2) { late << "D" + r2.Stamp; });
                t.Feed.Publish(ReadingNumber(2));
            }
        };
        t.Feed.Publish(ReadingNumber(1));
        t.Feed.Publish(ReadingNumber(3));
        QCOMPARE(t.Log, (QStringList{"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"}));
        QCOMPARE(late, (QStringList{"D2", "D3"}));
    }

    void unknownTokensChangeNothing() {
        TThree t;
        t.Feed.Unsubscribe(0);
        t.Feed.Unsubscribe(t.Tokens[2] + 1);
        t.Feed.Unsubscribe(t.Tokens[1]);
        t.Feed.Unsubscribe(t.Tokens[1]); // a second time
        t.Feed.Publish(ReadingNumber(1));
        QCOMPARE(t.Log, (QStringList{"A1", "C1"}));
        QCOMPARE(t.Feed.SubscriberCount(), std::size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestReadingFeed)
#include "tst_readingfeed.moc"
