#pragma once
// What travels through the broker: the topics under a prefix and their JSON payloads, format
// version 1 (docs/mqtt.md describes them for whoever writes a viewer of their own). Every
// number that a reading carries is a JSON string holding the shortest text that reads back to
// exactly the same long double (ValueText.h), because a JSON number is a double to most
// readers and would lose the last bits of an 80-bit value.
//
//   PREFIX/v1/reading    every reading, QoS 1, not retained
//   PREFIX/v1/sensors    the sensor table (names, units, scales, zones), retained
//   PREFIX/v1/link       the link to the data server, retained
//   PREFIX/v1/events     the last events, newest last, retained
//   PREFIX/v1/publisher  whether the publishing program is there, retained (its will says
//                        when it vanished)
//
// Pure functions of their arguments: the publisher, the subscriber, the load tool and the
// tests share them.

#include "Common.h"
#include "Result.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int MqttFormatVersion = 1;

struct TMqttTopics {
    std::string Reading, Sensors, Link, Events, Publisher;
    std::string All; // PREFIX/v1/+, what a viewer subscribes to
    static TMqttTopics For(const std::string& prefix);
};

// UTC with microseconds, ISO 8601: "2026-12-21T14:31:30.123456Z".
std::string UtcMicrosText(std::int64_t microsSinceEpoch);
// Reads exactly that form back; none for anything else.
std::optional<std::int64_t> ParseUtcMicros(std::string_view text);
// Now, in microseconds since the epoch (the system clock, which the delay figures compare
// across processes on one machine).
std::int64_t UtcMicrosNow();

// A publisher's session: a new text for every publisher, "20261221T143130Z-9f3a6c01", and a
// number for each of its readings from 1. A viewer tells duplicates and gaps by the pair.
std::string NewSessionId();

struct TPublishedReading {
    std::string Session;
    std::uint64_t Number = 0; // 1, 2, 3 ... within the session
    std::int64_t TimeUs = 0;  // when the reading was handed to the publisher
    TReading Reading;
};

// {"v":1,"session":"...","n":17,"time":"...Z","stamp":"...","channels":[{"id":"vibrometer0",
//  "name":"Виброметр 0","unit":"ньют.","value":"1.25"}, ... twelve]}
void AppendReadingPayload(std::string& out, const TPublishedReading& reading);
// Refuses anything that is not such a payload of version 1 with twelve exact values.
TResult<TPublishedReading> ParseReadingPayload(std::string_view json);

// The link to the data server as the program sees it.
enum class TLinkState { Disconnected, Connecting, Connected, Lost };
const char* LinkStateName(TLinkState state); // "disconnected", "connecting", ...

struct TLinkStatus {
    std::string Session;
    std::int64_t TimeUs = 0;
    TLinkState State = TLinkState::Disconnected;
    QString Text; // the program's own words about it, may be empty
};
std::string LinkPayload(const TLinkStatus& link);
TResult<TLinkStatus> ParseLinkPayload(std::string_view json);

struct TPublishedEvent {
    std::uint64_t Number = 0; // 1, 2, 3 ... within the session
    std::int64_t TimeUs = 0;
    QString Kind; // a short word: "session", "alarm", "info" ...
    QString Text;
};
struct TEventList {
    std::string Session;
    std::vector<TPublishedEvent> Events; // oldest first
};
inline constexpr int MqttRecentEvents = 16; // how many the retained list keeps
std::string EventsPayload(const TEventList& list);
TResult<TEventList> ParseEventsPayload(std::string_view json);

struct TPublisherPresence {
    std::string Session;
    bool Online = false;
    std::int64_t TimeUs = 0; // when it came; 0 in the will, which is written in advance
};
std::string PresencePayload(const TPublisherPresence& presence);
TResult<TPublisherPresence> ParsePresencePayload(std::string_view json);

// The sensor table of SensorTable.h and the names of the four channels the console does not
// show, for viewers that draw gauges of their own.
std::string SensorsPayload();
