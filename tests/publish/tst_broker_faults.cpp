// The publisher when the broker fails it: killed and started again, frozen with our messages
// unacknowledged, and reached over TLS only with the right authority. Publish returns at once
// in every case (a call that waited would hang this test until its time-out), counts what it
// could not publish, and publishes the next reading once the broker is back.

#include "PublishTesting.h"

class TestBrokerFaults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { Broker.reset(); }
    void brokerKilledCountsNotPublishedAndResumes();
    void unacknowledgedBoundCountsNotPublished();
    void tlsWithTheBrokersAuthority();

private:
    std::unique_ptr<TTestBroker> Broker;
};

void TestBrokerFaults::init() {
    if (const QString missing = TTestBroker::Missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    Broker = std::make_unique<TTestBroker>();
}

void TestBrokerFaults::brokerKilledCountsNotPublishedAndResumes() {
    QVERIFY(Broker->Start());
    auto publisher = StartPublisher(Broker->PublisherOptions("kill"));
    QVERIFY(publisher);
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Connected, 20000);
    publisher->PublishLink(TLinkState::Connected, QStringLiteral("polling"));
    TViewer v;
    QString error;
    QVERIFY2(v.Start(Broker->ViewerOptions("kill"), error), qPrintable(error));
    WAIT_SUBSCRIBED(v);
    for (int k = 0; k < 5; ++k)
        QCOMPARE(publisher->Publish(TestReading(k)), TPublishOutcome::Published);
    QTRY_COMPARE(v.Readings.size(), std::size_t(5));

    Broker->Kill();
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Lost, 20000);
    for (int k = 5; k < 55; ++k)
        QCOMPARE(publisher->Publish(TestReading(k)), TPublishOutcome::NotConnected);
    QCOMPARE(publisher->Counts().NotPublished, std::uint64_t(50));
    QCOMPARE(publisher->Counts().Published, std::uint64_t(5));

    // The broker comes back with nothing retained: the publisher puts its state there again.
    const std::size_t presences = v.Presences.size();
    QVERIFY(Broker->Restart());
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Connected, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.Presences.size() > presences && v.Presences.back().Online, 20000);
    QCOMPARE(publisher->Publish(TestReading(55)), TPublishOutcome::Published);
    QTRY_COMPARE(v.Readings.size(), std::size_t(6));
    QCOMPARE(v.Readings.back().Number, std::uint64_t(56));
    QVERIFY(SameBits(v.Readings.back().Reading.Values[3], TestReading(55).Values[3]));
    QCOMPARE(v.Subscriber->Counts().Missed, std::uint64_t(50));
    QTRY_COMPARE(publisher->Counts().Unacknowledged, std::uint64_t(0));

    TViewer late;
    QVERIFY2(late.Start(Broker->ViewerOptions("kill"), error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(late.Links.size(), std::size_t(1), 20000);
    QCOMPARE(late.Links[0].Text, QStringLiteral("polling"));
}

void TestBrokerFaults::unacknowledgedBoundCountsNotPublished() {
    QVERIFY(Broker->Start());
    TBrokerOptions options = Broker->PublisherOptions("bound");
    options.MaxUnacknowledged = 20;
    auto publisher = StartPublisher(options);
    QVERIFY(publisher);
    TViewer v;
    QString error;
    QVERIFY2(v.Start(Broker->ViewerOptions("bound"), error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Connected, 20000);
    WAIT_SUBSCRIBED(v);
    QTRY_COMPARE(publisher->Counts().Unacknowledged, std::uint64_t(0));

    // Connected but silent: nothing we send is acknowledged, and nothing waits for it.
    Broker->Freeze();
    int published = 0, full = 0;
    for (int k = 0; k < 100; ++k) {
        const TPublishOutcome outcome = publisher->Publish(TestReading(k));
        published += outcome == TPublishOutcome::Published;
        full += outcome == TPublishOutcome::QueueFull;
    }
    QCOMPARE(published, 20);
    QCOMPARE(full, 80);
    const TPublisherCounts counts = publisher->Counts();
    QCOMPARE(counts.Unacknowledged, std::uint64_t(20));
    QCOMPARE(counts.NotPublished, std::uint64_t(80));

    Broker->Thaw();
    QTRY_COMPARE_WITH_TIMEOUT(publisher->Counts().Unacknowledged, std::uint64_t(0), 20000);
    QCOMPARE(publisher->Publish(TestReading(100)), TPublishOutcome::Published);
    QTRY_COMPARE_WITH_TIMEOUT(v.Readings.size(), std::size_t(21), 20000);
    QCOMPARE(v.Readings[19].Number, std::uint64_t(20));
    QCOMPARE(v.Readings[20].Number, std::uint64_t(101));
    QCOMPARE(v.Subscriber->Counts().Missed, std::uint64_t(80));
}

void TestBrokerFaults::tlsWithTheBrokersAuthority() {
    const TStatus started = Broker->Start({}, true);
    QVERIFY2(started, qPrintable(started.Reason()));
    const auto overTls = [&](TBrokerOptions o) {
        o.Address.Tls = true;
        o.Address.Port = Broker->TlsPort();
        o.CaFile = Broker->CaFile();
        return o;
    };
    auto publisher = StartPublisher(overTls(Broker->PublisherOptions("tls")));
    QVERIFY(publisher);
    // The system's authorities never signed the test's certificate: the handshake fails
    // while connecting, or later on the loop thread when the broker answers later.
    TBrokerOptions untrusting = overTls(Broker->PublisherOptions("tls"));
    untrusting.CaFile.clear();
    auto stranger = TMqttPublisher::Create(untrusting);
    if (!stranger)
        QVERIFY2(stranger.Reason().contains(QStringLiteral("TLS")), qPrintable(stranger.Reason()));
    TViewer v;
    QString error;
    QVERIFY2(v.Start(overTls(Broker->ViewerOptions("tls")), error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(publisher->State() == TBrokerState::Connected, 20000);
    WAIT_SUBSCRIBED(v);
    QCOMPARE(publisher->Publish(TestReading(3)), TPublishOutcome::Published);
    QTRY_COMPARE(v.Readings.size(), std::size_t(1));
    for (int i = 0; i < Rec1ValueCount; ++i)
        QVERIFY(SameBits(v.Readings[0].Reading.Values[std::size_t(i)],
                         TestReading(3).Values[std::size_t(i)]));
    if (stranger) {
        QVERIFY((*stranger)->State() != TBrokerState::Connected);
        QCOMPARE((*stranger)->Publish(TestReading(4)), TPublishOutcome::NotConnected);
    }

    TBrokerOptions missing = overTls(Broker->PublisherOptions("tls"));
    missing.CaFile = Broker->CaFile() + QStringLiteral(".none");
    const auto refused = TMqttPublisher::Create(missing);
    QVERIFY(!refused);
    QVERIFY2(refused.Reason().contains(missing.CaFile), qPrintable(refused.Reason()));
}

QTEST_GUILESS_MAIN(TestBrokerFaults)
#include "tst_broker_faults.moc"
