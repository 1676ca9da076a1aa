#pragma once
// A subscriber of the tests that keeps everything its hooks were given, in order.

#include "MqttSubscriber.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TViewer {
    std::unique_ptr<TMqttSubscriber> Subscriber;
    std::vector<TReceivedReading> Readings;
    std::vector<TLinkStatus> Links;
    std::vector<std::pair<std::string, TPublishedEvent>> Events;
    std::vector<TPublisherPresence> Presences;

    // Subscribes with the options; false with the reason in error when that fails.
    bool Start(const TBrokerOptions& options, QString& error) {
        TMqttSubscriber::THooks hooks;
        hooks.Reading = [this](const TReceivedReading& r) { Readings.push_back(r); };
        hooks.Link = [this](const TLinkStatus& l) { Links.push_back(l); };
        hooks.Event = [this](const std::string& s, const TPublishedEvent& e) {
            Events.emplace_back(s, e);
        };
        hooks.Presence = [this](const TPublisherPresence& p) { Presences.push_back(p); };
        auto s = TMqttSubscriber::Create(options, std::move(hooks));
        if (!s) {
            error = s.Reason();
            return false;
        }
        Subscriber = std::move(*s);
        return true;
    }
    bool Connected() const { return Subscriber->State() == TBrokerState::Connected; }
};
