#include "ReadingFeed.h"

#include <algorithm>
#include <utility>

TReadingFeed::TToken TReadingFeed::Subscribe(TSubscriber subscriber) {
    Subscribers.push_back(TEntry{++LastToken, std::move(subscriber)});
    return LastToken;
}

void TReadingFeed::Unsubscribe(TToken token) {
    const auto entry = std::find_if(Subscribers.begin(), Subscribers.end(),
                                    [token](const TEntry& e) { return e.Token == token; });
    if (entry == Subscribers.end())
        return;
    // While a reading is being handed over the entry stays, so that a subscriber that takes
    // itself off is not destroyed inside its own call; it goes once the handing over ends.
    entry->Active = false;
    if (!HandingOver)
        Subscribers.erase(entry);
}

void TReadingFeed::Publish(const TReading& reading) {
    if (HandingOver) {
        Waiting.push_back(reading);
        return;
    }
    HandingOver = true;
    // A copy: the caller's reading is often its own field (the client's Reading), which the
    // next reading overwrites while a subscriber's dialog turns the event loop.
    TReading current = reading;
    for (;;) {
        HandOver(current);
        if (Waiting.empty())
            break;
        current = std::move(Waiting.front());
        Waiting.pop_front();
    }
    HandingOver = false;
    DropInactive();
}

void TReadingFeed::HandOver(const TReading& reading) {
    // Only those that were there when this reading's turn came; by index, since a subscriber
    // may add another meanwhile.
    const std::size_t count = Subscribers.size();
    for (std::size_t i = 0; i < count; ++i) {
        TEntry& entry = Subscribers[i];
        if (entry.Active && entry.Call)
            entry.Call(reading);
    }
}

void TReadingFeed::DropInactive() {
    std::erase_if(Subscribers, [](const TEntry& e) { return !e.Active; });
}

std::size_t TReadingFeed::SubscriberCount() const {
    return std::size_t(std::count_if(Subscribers.begin(), Subscribers.end(),
                                     [](const TEntry& e) { return e.Active; }));
}
