/*
 * Sends readings as they come and keeps a copy of the link state and recent events, so that they
 * can be sent again on each new connection. The caller's thread enters through Publish,
 * PublishLink and PublishEvent, the loop thread through PublishState and Acknowledged. StateMutex
 * guards the stored state between the two, and the counters are atomic. Messages counted as
 * unacknowledged go through PublishCounted, and Acknowledged takes them off again.
 */
#include "MqttPublisher.h"

// At least 1, because with a bound of 0 the test in Publish would drop every reading.
TMqttPublisher::TMqttPublisher(const TBrokerOptions& options)
    : SessionId(NewSessionId()), TopicNames(TMqttTopics::For(options.Address.Prefix)),
      MaxUnacknowledged(std::max<std::uint32_t>(1, options.MaxUnacknowledged)) {
    Events.Session = SessionId;
}

TResult<std::unique_ptr<TMqttPublisher>> TMqttPublisher::Create(const TBrokerOptions& options) {
    std::unique_ptr<TMqttPublisher> p(new TMqttPublisher(options));
    // The handlers keep this raw pointer; it stays valid because the object does not move when the
    // unique_ptr does.
    TMqttPublisher* self = p.get();
    TMosquittoClient::THandlers handlers;
    handlers.Connected = [self] { self->PublishState(); };
    handlers.Acknowledged = [self](int) { self->Acknowledged(); };
    // Written now, so that the broker can say it for us when we vanish.
    const TMosquittoClient::TWill will{p->TopicNames.Publisher,
                                       PresencePayload({p->SessionId, false, 0})};
    auto client = TMosquittoClient::Create(options, "wingload-pub", std::move(handlers), &will,
                                           p->MaxUnacknowledged);
    if (!client)
        return client.Status();
    // Client must be set before Start: the loop thread may call PublishState at once, and that
    // uses it.
    p->Client = std::move(*client);
    if (TStatus s = p->Client->Start(); !s)
        return s;
    return p;
}

TMqttPublisher::~TMqttPublisher() {
    if (!Client)
        return; // Create failed
    // After an orderly disconnect the broker does not send the will, so "offline" has to be
    // published here.
    if (Client->State() == TBrokerState::Connected)
        Client->Publish(TopicNames.Publisher, PresencePayload({SessionId, false, UtcMicrosNow()}),
                        1, true);
    // Ends the loop thread while the mutex and the stored state still exist; they are destroyed
    // before Client, and the handlers use them.
    Client->Stop();
}

TPublishOutcome TMqttPublisher::Publish(const TReading& reading) {
    const std::int64_t now = UtcMicrosNow();
    // Taken before the tests, so a dropped reading uses up its number: if 5 and 6 are dropped, a
    // viewer sees 4 and then 7.
    const std::uint64_t number = NextNumber++;
    if (Client->State() != TBrokerState::Connected) {
        NotPublishedCount.fetch_add(1);
        return TPublishOutcome::NotConnected;
    }
    // State messages count toward this bound too, but are not themselves held back by it.
    if (UnacknowledgedCount.load() >= MaxUnacknowledged) {
        NotPublishedCount.fetch_add(1);
        return TPublishOutcome::QueueFull;
    }
    Buffer.clear();
    AppendReadingPayload(Buffer, {SessionId, number, now, reading});
    if (!PublishCounted(TopicNames.Reading, Buffer, false)) {
        NotPublishedCount.fetch_add(1);
        return TPublishOutcome::Refused;
    }
    PublishedCount.fetch_add(1);
    return TPublishOutcome::Published;
}

bool TMqttPublisher::PublishCounted(const std::string& topic, const std::string& payload,
                                    bool retain) {
    // Counted before the hand-over: the acknowledgement may come before Publish returns.
    UnacknowledgedCount.fetch_add(1);
    if (Client->Publish(topic, payload, 1, retain))
        return true;
    // A refused message will never be acknowledged, so its count is taken back.
    UnacknowledgedCount.fetch_sub(1);
    return false;
}

// Stops at 0 instead of wrapping to a huge number: the "offline" message of the destructor is
// acknowledged too but was never counted. A failed exchange reloads n, and the test runs again.
void TMqttPublisher::Acknowledged() {
    std::uint64_t n = UnacknowledgedCount.load();
    while (n > 0 && !UnacknowledgedCount.compare_exchange_weak(n, n - 1)) {
    }
}

void TMqttPublisher::PublishLink(TLinkState state, const QString& text) {
    const std::lock_guard lock(StateMutex);
    // Stored before the state is looked at: if the connection comes up just now, PublishState
    // waits for the lock and then sends this value.
    Link = TLinkStatus{SessionId, UtcMicrosNow(), state, text};
    if (Client->State() == TBrokerState::Connected)
        PublishCounted(TopicNames.Link, LinkPayload(*Link), true);
}

void TMqttPublisher::PublishEvent(const QString& kind, const QString& text) {
    const std::lock_guard lock(StateMutex);
    Events.Events.push_back({NextEventNumber++, UtcMicrosNow(), kind, text});
    // The 17th event makes the list longer than 16 and pushes out the oldest. The whole list is
    // sent each time, as a retained message replaces the one before it.
    if (Events.Events.size() > std::size_t(MqttRecentEvents))
        Events.Events.erase(Events.Events.begin());
    if (Client->State() == TBrokerState::Connected)
        PublishCounted(TopicNames.Events, EventsPayload(Events), true);
}

void TMqttPublisher::PublishState() {
    // Held for all the messages, so that a newer link or event list cannot be sent in between and
    // then be replaced by an older one.
    const std::lock_guard lock(StateMutex);
    static const std::string sensors = SensorsPayload();
    PublishCounted(TopicNames.Sensors, sensors, true);
    // Replaces an "offline" that a will or an earlier session left on this topic.
    PublishCounted(TopicNames.Publisher, PresencePayload({SessionId, true, UtcMicrosNow()}), true);
    if (Link)
        PublishCounted(TopicNames.Link, LinkPayload(*Link), true);
    if (!Events.Events.empty())
        PublishCounted(TopicNames.Events, EventsPayload(Events), true);
}

// Three separate loads, so the figures may be a message apart while others are being sent.
TPublisherCounts TMqttPublisher::Counts() const {
    return {PublishedCount.load(), NotPublishedCount.load(), UnacknowledgedCount.load()};
}
