#pragma once
// TMqttSubscriber: receives what a publisher puts under a prefix and hands it to its hooks on
// the thread that created it (the GUI thread; it needs that thread's Qt event loop), one at a
// time and in the order the broker delivered it.
//
// Readings are parsed on libmosquitto's loop thread, values back to exactly the long doubles
// that were published. A reading whose number within its session is not above the last one
// delivered for that session is a duplicate (QoS 1 may deliver a message twice) and is
// dropped; numbers skipped are counted as missed (readings the publisher could not publish,
// or that came while we were away). Events are delivered once each, by their number within
// the session, though the retained list that carries them comes again with every new one.
//
// A hook may turn the event loop (a modal dialog): what arrives meanwhile waits, and is
// delivered in order after the hook returns. A hook must not destroy the subscriber.

#include "BrokerOptions.h"
#include "Common.h"
#include "MosquittoClient.h"
#include "MqttPayload.h"
#include "Result.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct TReceivedReading {
    std::string Session;
    std::uint64_t Number = 0;
    std::int64_t TimeUs = 0; // when the publisher was handed it (UTC, microseconds)
    TReading Reading;
};

struct TSubscriberCounts {
    std::uint64_t Delivered = 0;  // readings handed to the hook (or ready for it)
    std::uint64_t Duplicates = 0; // readings dropped as already delivered
    std::uint64_t Missed = 0;     // numbers skipped within a session
    std::uint64_t Malformed = 0;  // messages under the prefix that are no payload of ours
};

class TMqttSubscriber {
public:
    struct THooks {
        std::function<void(const TReceivedReading&)> Reading;
        std::function<void(const TLinkStatus&)> Link;
        std::function<void(const std::string& session, const TPublishedEvent&)> Event;
        std::function<void(const TPublisherPresence&)> Presence;
    };

    static TResult<std::unique_ptr<TMqttSubscriber>> Create(const TBrokerOptions& options,
                                                            THooks hooks);
    // Disconnects; nothing is delivered after it.
    ~TMqttSubscriber();
    TMqttSubscriber(const TMqttSubscriber&) = delete;
    TMqttSubscriber& operator=(const TMqttSubscriber&) = delete;

    TBrokerState State() const { return Client->State(); }
    QString StateText() const { return Client->StateText(); }
    TSubscriberCounts Counts() const;

private:
    struct TEventItem {
        std::string Session;
        TPublishedEvent Event;
    };
    using TItem = std::variant<TReceivedReading, TLinkStatus, TEventItem, TPublisherPresence>;

    explicit TMqttSubscriber(THooks hooks, const std::string& prefix);
    // Loop thread.
    void Received(const std::string& topic, std::string_view payload);
    void ReceivedReading(std::string_view payload);
    void ReceivedEvents(std::string_view payload);
    void Queue(TItem item);
    // The creating thread.
    void Drain();
    void Deliver(const TItem& item);

    THooks Hooks;
    TMqttTopics TopicNames;
    std::unique_ptr<QObject> Context; // lives on the creating thread; drains are posted to it
    std::unique_ptr<TMosquittoClient> Client;

    // Loop thread only: the last reading and event number delivered, per session.
    std::vector<std::pair<std::string, std::uint64_t>> LastReading, LastEvent;

    std::mutex QueueMutex;
    std::deque<TItem> Pending;
    bool Posted = false;     // a drain is on its way to the creating thread
    bool Delivering = false; // creating thread only

    std::atomic<std::uint64_t> DeliveredCount{0}, DuplicateCount{0}, MissedCount{0},
        MalformedCount{0};
};
