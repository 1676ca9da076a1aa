/*
 * On the client's loop thread, messages are sorted by topic, parsed, filtered by their number
 * within the session and put in Pending. A drain posted to the creating thread then takes them out
 * one by one and calls the hooks. The two threads meet in Pending and Posted, both under
 * QueueMutex, and in the atomic counters. Setting up and tearing down keep an order: the client is
 * in place before it starts, and is stopped before Context goes.
 */
#include "MqttSubscriber.h"

#include <QMetaObject>

#include <mosquitto.h>

namespace {

constexpr std::size_t MaxSessions = 8; // sessions remembered for telling duplicates

// The entry of session in the list, made (and the oldest forgotten) when it is new.
std::uint64_t* Last(std::vector<std::pair<std::string, std::uint64_t>>& list,
                    const std::string& session, bool& isNew) {
    for (auto& [s, n] : list)
        if (s == session) {
            isNew = false;
            return &n;
        }
    isNew = true;
    // With eight sessions held, a ninth pushes out the one added first, however recently it was
    // used. Should that one come back, it counts as new and starts from 0 again.
    if (list.size() >= MaxSessions)
        list.erase(list.begin());
    list.emplace_back(session, 0);
    // Points into the vector, so it holds only until the next call on the same list, which may
    // erase or reallocate.
    return &list.back().second;
}

} // namespace

TMqttSubscriber::TMqttSubscriber(THooks hooks, const std::string& prefix)
    : Hooks(std::move(hooks)), TopicNames(TMqttTopics::For(prefix)),
      Context(std::make_unique<QObject>()) {}

TResult<std::unique_ptr<TMqttSubscriber>> TMqttSubscriber::Create(const TBrokerOptions& options,
                                                                  THooks hooks) {
    std::unique_ptr<TMqttSubscriber> s(
        new TMqttSubscriber(std::move(hooks), options.Address.Prefix));
    // Stays good after s is returned: moving a unique_ptr leaves the object where it is.
    TMqttSubscriber* self = s.get();
    TMosquittoClient::THandlers handlers;
    // Every connection subscribes afresh: a restarted broker knows nothing of us.
    handlers.Connected = [self] { self->Client->Subscribe(self->TopicNames.All, 1); };
    handlers.Message = [self](const mosquitto_message& m) {
        // The payload is only borrowed from libmosquitto for the length of the callback, so
        // whatever is queued must hold its own copy.
        self->Received(m.topic ? std::string(m.topic) : std::string(),
                       std::string_view(static_cast<const char*>(m.payload),
                                        std::size_t(std::max(0, m.payloadlen))));
    };
    auto client = TMosquittoClient::Create(options, "wingload-view", std::move(handlers));
    if (!client)
        return client.Status();
    // Must come before Start: the Connected handler uses self->Client and may run on the loop
    // thread as soon as that starts.
    s->Client = std::move(*client);
    if (const TStatus started = s->Client->Start(); !started)
        return started;
    return s;
}

TMqttSubscriber::~TMqttSubscriber() {
    // Null when Create gave up before the client was made.
    if (Client)
        Client->Stop(); // no more messages, so no more drains posted
    Context.reset();    // and those posted but not run are dropped with it
}

TSubscriberCounts TMqttSubscriber::Counts() const {
    // Four separate loads, so the counts may be a message apart from each other while the loop
    // thread runs.
    return {DeliveredCount.load(), DuplicateCount.load(), MissedCount.load(),
            MalformedCount.load()};
}

// Topics are compared whole; a message on one not listed here is ignored and not counted as
// malformed.
void TMqttSubscriber::Received(const std::string& topic, std::string_view payload) {
    if (topic == TopicNames.Reading) {
        ReceivedReading(payload);
    } else if (topic == TopicNames.Events) {
        ReceivedEvents(payload);
    } else if (topic == TopicNames.Link) {
        if (auto link = ParseLinkPayload(payload))
            Queue(std::move(*link));
        else
            MalformedCount.fetch_add(1);
    } else if (topic == TopicNames.Publisher) {
        if (auto presence = ParsePresencePayload(payload))
            Queue(std::move(*presence));
        else
            MalformedCount.fetch_add(1);
    }
    // The sensor table is for viewers without one of their own.
}

void TMqttSubscriber::ReceivedReading(std::string_view payload) {
    auto parsed = ParseReadingPayload(payload);
    if (!parsed) {
        MalformedCount.fetch_add(1);
        return;
    }
    bool isNew = false;
    std::uint64_t* last = Last(LastReading, parsed->Session, isNew);
    // A new session's entry holds 0, so numbers from 1 up pass and a 0 is dropped.
    if (parsed->Number <= *last) {
        DuplicateCount.fetch_add(1);
        return;
    }
    // After 5, a 9 adds 9 - 5 - 1 = 3, for 6, 7 and 8; the check above keeps this from wrapping
    // below zero. A session first heard at 40 adds nothing, since what came before we listened is
    // unknown.
    if (!isNew)
        MissedCount.fetch_add(parsed->Number - *last - 1);
    *last = parsed->Number;
    DeliveredCount.fetch_add(1);
    Queue(TReceivedReading{std::move(parsed->Session), parsed->Number, parsed->TimeUs,
                           std::move(parsed->Reading)});
}

void TMqttSubscriber::ReceivedEvents(std::string_view payload) {
    auto list = ParseEventsPayload(payload);
    if (!list) {
        MalformedCount.fetch_add(1);
        return;
    }
    bool isNew = false;
    std::uint64_t* last = Last(LastEvent, list->Session, isNew);
    // With 3 as the last number, a list of 1 to 5 queues just 4 and 5. This counts on ascending
    // order: a number listed after a higher one is passed over.
    for (TPublishedEvent& e : list->Events)
        if (e.Number > *last) {
            *last = e.Number;
            Queue(TEventItem{list->Session, std::move(e)});
        }
}

void TMqttSubscriber::Queue(TItem item) {
    {
        const std::lock_guard lock(QueueMutex);
        Pending.push_back(std::move(item));
        // The drain already posted, or running now, will take this item too, so a burst costs one
        // posted call.
        if (Posted)
            return;
        Posted = true;
    }
    QMetaObject::invokeMethod(
        Context.get(), [this] { Drain(); }, Qt::QueuedConnection);
}

void TMqttSubscriber::Drain() {
    if (Delivering)
        return; // a hook turned the event loop; the call below it goes on in order
    Delivering = true;
    for (;;) {
        TItem item;
        {
            const std::lock_guard lock(QueueMutex);
            if (Pending.empty()) {
                // Cleared under the same lock that found the queue empty: an item pushed later
                // sees false and posts a new drain, so none is left lying.
                Posted = false;
                break;
            }
            item = std::move(Pending.front());
            Pending.pop_front();
        }
        // Called without the lock, so a slow hook does not hold up the loop thread in Queue.
        Deliver(item);
    }
    Delivering = false;
}

void TMqttSubscriber::Deliver(const TItem& item) {
    if (const auto* r = std::get_if<TReceivedReading>(&item)) {
        // An item whose hook is not set is dropped here, though a reading has already been counted
        // as delivered.
        if (Hooks.Reading)
            Hooks.Reading(*r);
    } else if (const auto* l = std::get_if<TLinkStatus>(&item)) {
        if (Hooks.Link)
            Hooks.Link(*l);
    } else if (const auto* e = std::get_if<TEventItem>(&item)) {
        if (Hooks.Event)
            Hooks.Event(e->Session, e->Event);
    } else if (const auto* p = std::get_if<TPublisherPresence>(&item)) {
        if (Hooks.Presence)
            Hooks.Presence(*p);
    }
}
