#pragma once
// TMqttPublisher: hands every reading to an MQTT broker, and keeps the link state, the recent
// events, the sensor table and its own presence there as retained messages, so that a viewer
// that comes later sees the current state at once (topics and payloads: MqttPayload.h).
//
// Publish never waits: the network work happens on libmosquitto's loop thread. Readings go
// with QoS 1, and the publisher counts its messages that the broker has not acknowledged yet;
// while the broker is away, or that count is at TBrokerOptions::MaxUnacknowledged, a reading
// is counted as not published and dropped (libmosquitto itself would queue it without bound,
// as it bounds only what is in flight). Each reading still takes the next number of the
// session, so a viewer sees the gap. After a lost connection the loop thread reconnects and
// the publisher puts its retained state there again (a restarted broker may have lost it); the
// next reading is published as usual.
//
// Publish, PublishLink and PublishEvent are called from one thread, the caller's (the GUI
// thread's reading cycle); Counts, State and StateText from any.

#include "BrokerOptions.h"
#include "Common.h"
#include "MosquittoClient.h"
#include "MqttPayload.h"
#include "Result.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

enum class TPublishOutcome {
    Published,    // in libmosquitto's queue toward the broker
    NotConnected, // the broker is away: counted as not published
    QueueFull,    // the unacknowledged messages are at the bound: counted as not published
    Refused,      // libmosquitto refused the message: counted as not published
};

struct TPublisherCounts {
    std::uint64_t Published = 0;
    std::uint64_t NotPublished = 0;
    std::uint64_t Unacknowledged = 0; // readings and state messages the broker has not acked
};

class TMqttPublisher {
public:
    // Starts connecting in the background; fails on options that cannot work (a TLS file
    // that cannot be read, a host name that does not resolve) and on a broker whose TLS
    // certificate does not verify when that shows at once.
    static TResult<std::unique_ptr<TMqttPublisher>> Create(const TBrokerOptions& options);
    // Says "offline" on the presence topic when connected, then disconnects.
    ~TMqttPublisher();
    TMqttPublisher(const TMqttPublisher&) = delete;
    TMqttPublisher& operator=(const TMqttPublisher&) = delete;

    // Publishes the reading with the time of this call, or counts it as not published.
    TPublishOutcome Publish(const TReading& reading);
    // The retained link state; kept for the next connection when the broker is away.
    void PublishLink(TLinkState state, const QString& text);
    // One more event into the retained list of the last MqttRecentEvents.
    void PublishEvent(const QString& kind, const QString& text);

    TPublisherCounts Counts() const;
    TBrokerState State() const { return Client->State(); }
    QString StateText() const { return Client->StateText(); }
    const std::string& Session() const { return SessionId; }
    const TMqttTopics& Topics() const { return TopicNames; }

private:
    explicit TMqttPublisher(const TBrokerOptions& options);
    // Loop thread: the broker accepted us; the retained state goes there (again).
    void PublishState();
    void Acknowledged();
    bool PublishCounted(const std::string& topic, const std::string& payload, bool retain);

    std::string SessionId;
    TMqttTopics TopicNames;
    std::uint32_t MaxUnacknowledged;
    std::unique_ptr<TMosquittoClient> Client;

    std::uint64_t NextNumber = 1;
    std::string Buffer; // the payload being written, kept for its capacity

    std::atomic<std::uint64_t> PublishedCount{0};
    std::atomic<std::uint64_t> NotPublishedCount{0};
    std::atomic<std::uint64_t> UnacknowledgedCount{0};

    // What a new connection puts on the broker; shared with the loop thread.
    std::mutex StateMutex;
    std::optional<TLinkStatus> Link;
    TEventList Events;
    std::uint64_t NextEventNumber = 1;
};
