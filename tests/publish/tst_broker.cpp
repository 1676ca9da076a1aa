// A publisher and subscribers through a real mosquitto made from the shipped configuration:
// values that arrive bit for bit and in order, duplicates dropped, the retained state that a
// late viewer sees at once, and the access rules (no anonymous user, viewers only read).

#include "MosquittoClient.h"
#include "MqttPayload.h"
#include "PublishTesting.h"

class TestBroker : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { Broker.reset(); }
    void valuesArriveBitForBitInOrder();
    void duplicatesDroppedBySessionAndNumber();
    void lateViewerSeesRetainedState();
    void stoppedPublisherSeenOffline();
    void anonymousAndWrongPasswordRefused();
    void viewerCannotPublish();

private:
    std::unique_ptr<TTestBroker> Broker;
};

void TestBroker::init() {
    if (const QString missing = TTestBroker::Missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    Broker = std::make_unique<TTestBroker>();
    const TStatus started = Broker->Start();
    QVERIFY2(started, qPrintable(started.Reason()));
}

void TestBroker::valuesArriveBitForBitInOrder() {
    auto publisher = StartPublisher(Broker->PublisherOptions("exact"));
    QVERIFY(publisher);
    TViewer a, b;
    QString error;
    QVERIFY2(a.Start(Broker->ViewerOptions("exact"), error), qPrintable(error));
    QVERIFY2(b.Start(Broker->ViewerOptions("exact"), error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Connected, 20000);
    WAIT_SUBSCRIBED(a);
    WAIT_SUBSCRIBED(b);

    constexpr int Count = 300;
    for (int k = 0; k < Count; ++k)
        QCOMPARE(publisher->Publish(TestReading(k)), TPublishOutcome::Published);
    for (TViewer* v : {&a, &b}) {
        QTRY_COMPARE_WITH_TIMEOUT(int(v->Readings.size()), Count, 20000);
        for (int k = 0; k < Count; ++k) {
            const TReceivedReading& got = v->Readings[std::size_t(k)];
            const TReading sent = TestReading(k);
            QCOMPARE(got.Session, publisher->Session());
            QCOMPARE(got.Number, std::uint64_t(k + 1));
            QCOMPARE(got.Reading.Stamp, sent.Stamp);
            for (int i = 0; i < Rec1ValueCount; ++i)
                QVERIFY2(SameBits(got.Reading.Values[std::size_t(i)], sent.Values[std::size_t(i)]),
                         qPrintable(QStringLiteral("reading %1, channel %2").arg(k).arg(i)));
        }
        QCOMPARE(v->Subscriber->Counts().Missed, std::uint64_t(0));
        QCOMPARE(v->Subscriber->Counts().Duplicates, std::uint64_t(0));
    }
    QCOMPARE(publisher->Counts().Published, std::uint64_t(Count));
    QCOMPARE(publisher->Counts().NotPublished, std::uint64_t(0));
    QTRY_COMPARE(publisher->Counts().Unacknowledged, std::uint64_t(0));
}

void TestBroker::duplicatesDroppedBySessionAndNumber() {
    // A client of the publisher's own sends what QoS 1 may deliver: a message again, and an
    // older one after a newer one.
    const TBrokerOptions options = Broker->PublisherOptions("dup");
    auto raw = TMosquittoClient::Create(options, "test-raw", {});
    QVERIFY2(raw, qPrintable(raw.Reason()));
    QVERIFY((*raw)->Start());
    TViewer v;
    QString error;
    QVERIFY2(v.Start(Broker->ViewerOptions("dup"), error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT((*raw)->State() == TBrokerState::Connected && v.Connected(), 20000);
    const TMqttTopics topics = TMqttTopics::For(options.Address.Prefix);
    // A retained message marks the subscription in place.
    QVERIFY((*raw)->Publish(topics.Publisher, PresencePayload({"s-a", true, 1}), 1, true));
    WAIT_SUBSCRIBED(v);

    const auto send = [&](const std::string& session, int n) {
        std::string payload;
        AppendReadingPayload(payload, {session, std::uint64_t(n), UtcMicrosNow(), TestReading(n)});
        return (*raw)->Publish(topics.Reading, payload, 1, false);
    };
    for (const auto& [session, n] : std::vector<std::pair<std::string, int>>{
             {"s-a", 1}, {"s-a", 1}, {"s-a", 2}, {"s-a", 1}, {"s-b", 1}, {"s-a", 3}, {"s-a", 3}})
        QVERIFY(send(session, n));
    QTRY_COMPARE_WITH_TIMEOUT(v.Subscriber->Counts().Duplicates, std::uint64_t(3), 20000);
    QTRY_COMPARE(v.Readings.size(), std::size_t(4));
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {"s-a", 1}, {"s-a", 2}, {"s-b", 1}, {"s-a", 3}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(v.Readings[i].Session, expected[i].first);
        QCOMPARE(v.Readings[i].Number, expected[i].second);
    }
    QCOMPARE(v.Subscriber->Counts().Missed, std::uint64_t(0));
}

void TestBroker::lateViewerSeesRetainedState() {
    auto publisher = StartPublisher(Broker->PublisherOptions("late"));
    QVERIFY(publisher);
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Connected, 20000);
    publisher->PublishLink(TLinkState::Connected, QStringLiteral("127.0.0.1:9100"));
    for (int i = 1; i <= 3; ++i)
        publisher->PublishEvent(QStringLiteral("session"), QStringLiteral("event %1").arg(i));
    QTRY_COMPARE(publisher->Counts().Unacknowledged, std::uint64_t(0));

    TViewer late;
    QString error;
    QVERIFY2(late.Start(Broker->ViewerOptions("late"), error), qPrintable(error));
    WAIT_SUBSCRIBED(late);
    QCOMPARE(late.Presences.back().Session, publisher->Session());
    QTRY_COMPARE(late.Links.size(), std::size_t(1));
    QCOMPARE(late.Links[0].State, TLinkState::Connected);
    QCOMPARE(late.Links[0].Text, QStringLiteral("127.0.0.1:9100"));
    QTRY_COMPARE(late.Events.size(), std::size_t(3));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(late.Events[std::size_t(i)].second.Text, QStringLiteral("event %1").arg(i + 1));

    // The list comes again whole with the next event; the viewer gets only the new one.
    publisher->PublishEvent(QStringLiteral("alarm"), QStringLiteral("event 4"));
    QTRY_COMPARE(late.Events.size(), std::size_t(4));
    QCOMPARE(late.Events[3].second.Kind, QStringLiteral("alarm"));
    QTest::qWait(100);
    QCOMPARE(late.Events.size(), std::size_t(4));
}

void TestBroker::stoppedPublisherSeenOffline() {
    auto publisher = StartPublisher(Broker->PublisherOptions("stop"));
    QVERIFY(publisher);
    TViewer v;
    QString error;
    QVERIFY2(v.Start(Broker->ViewerOptions("stop"), error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Connected, 20000);
    WAIT_SUBSCRIBED(v);
    const std::string session = publisher->Session();
    publisher.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!v.Presences.back().Online, 20000);
    QCOMPARE(v.Presences.back().Session, session);

    // The retained presence tells a viewer that comes later, too.
    TViewer late;
    QVERIFY2(late.Start(Broker->ViewerOptions("stop"), error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(late.Presences.size(), std::size_t(1), 20000);
    QVERIFY(!late.Presences[0].Online);
}

void TestBroker::anonymousAndWrongPasswordRefused() {
    TViewer anonymous;
    QString error;
    QVERIFY2(anonymous.Start(Broker->AnonymousOptions("acl"), error), qPrintable(error));
    TBrokerOptions wrong = Broker->PublisherOptions("acl");
    wrong.Password += QStringLiteral("x");
    auto publisher = StartPublisher(wrong);
    QVERIFY(publisher);
    QTRY_VERIFY_WITH_TIMEOUT(anonymous.Subscriber->State() == TBrokerState::Refused, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Refused, 20000);
    QVERIFY(publisher->StateText().contains(QStringLiteral("not authorised")));
    QVERIFY(!publisher->StateText().contains(wrong.Password));
    QCOMPARE(publisher->Publish(TestReading(1)), TPublishOutcome::NotConnected);
    QCOMPARE(publisher->Counts().NotPublished, std::uint64_t(1));
    QCOMPARE(publisher->Counts().Published, std::uint64_t(0));
}

void TestBroker::viewerCannotPublish() {
    // A viewer's password in a publisher: the broker takes the messages and passes none on.
    auto impostor = StartPublisher(Broker->ViewerOptions("acl"));
    auto publisher = StartPublisher(Broker->PublisherOptions("acl"));
    QVERIFY(impostor && publisher);
    TViewer v;
    QString error;
    QVERIFY2(v.Start(Broker->ViewerOptions("acl"), error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(impostor->State() == TBrokerState::Connected &&
                                 publisher->State() == TBrokerState::Connected,
                             20000);
    WAIT_SUBSCRIBED(v);
    impostor->PublishLink(TLinkState::Lost, QStringLiteral("forged"));
    for (int k = 0; k < 5; ++k)
        QCOMPARE(impostor->Publish(TestReading(k)), TPublishOutcome::Published);
    QTRY_COMPARE(impostor->Counts().Unacknowledged, std::uint64_t(0));
    // After the impostor's messages, one of the publisher's: it alone comes through.
    QCOMPARE(publisher->Publish(TestReading(7)), TPublishOutcome::Published);
    QTRY_COMPARE_WITH_TIMEOUT(v.Readings.size(), std::size_t(1), 20000);
    QTest::qWait(100);
    QCOMPARE(v.Readings.size(), std::size_t(1));
    QCOMPARE(v.Readings[0].Session, publisher->Session());
    QVERIFY(v.Links.empty());
    for (const TPublisherPresence& p : v.Presences)
        QCOMPARE(p.Session, publisher->Session());
}

QTEST_GUILESS_MAIN(TestBroker)
#include "tst_broker.moc"
