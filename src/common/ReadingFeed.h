#pragma once
// The one road of a decoded reading to everything that takes readings. A source (the client
// window, for each block it decodes) publishes; the subscribers (the recorder, then the
// console, then whatever subscribes later) are handed each reading in the order they
// subscribed, on the publisher's thread, inside its call.
//
// A subscriber may turn the event loop while it has a reading (a modal dialog does), and with
// it the client's timer, which publishes the next reading meanwhile. That reading waits, as
// the feed's own copy, until every subscriber has had the one before: no subscriber sees
// reading N+1 before every subscriber has had reading N. Each reading is handed over as the
// feed's own copy too, so a publisher that overwrites its reading meanwhile changes nothing
// that a subscriber is holding.
//
// A subscriber taken off, even while a reading is being handed over, is not called again; one
// added while a reading is being handed over has the readings handed over after it.

#include "Reading.h"

#include <cstdint>
#include <deque>
#include <functional>

class TReadingFeed {
public:
    using TSubscriber = std::function<void(const TReading& reading)>;
    using TToken = std::uint64_t; // never 0

    TReadingFeed() = default;
    TReadingFeed(const TReadingFeed&) = delete;
    TReadingFeed& operator=(const TReadingFeed&) = delete;

    // Adds a subscriber after those there are; the token takes it off again.
    TToken Subscribe(TSubscriber subscriber);
    // Nothing for a token that is not, or no longer, a subscription.
    void Unsubscribe(TToken token);
    // Hands the reading to every subscriber, in their order; from inside a subscriber's call,
    // it is handed over once the reading in hand has reached all of them.
    void Publish(const TReading& reading);

    std::size_t SubscriberCount() const;

private:
    struct TEntry {
        TToken Token = 0;
        TSubscriber Call;
        bool Active = true;
    };

    void HandOver(const TReading& reading);
    void DropInactive();

    // A deque, so that a subscriber added during a call leaves the one being called in place.
    std::deque<TEntry> Subscribers;
    std::deque<TReading> Waiting; // published while another was being handed over
    TToken LastToken = 0;
    bool HandingOver = false;
};
