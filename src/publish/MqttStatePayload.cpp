// The retained state payloads: the link, the recent events and the publisher's presence.
#include "JsonText.h"
#include "MqttPayload.h"

#include <QJsonArray>

#include <array>

namespace {

// Both directions use this table: LinkStateName takes the enum's value as index, and
// ParseLinkPayload turns the index back into the enum. The order must therefore match TLinkState,
// and a changed word changes the payload format.
constexpr std::array<const char*, 4> LinkNames = {"disconnected", "connecting", "connected",
                                                  "lost"};

// Leaves the object open. The caller adds fields that each begin with a comma and writes the
// closing brace itself.
void AppendHead(std::string& out, const std::string& session) {
    out += "{\"v\":";
    out += std::to_string(MqttFormatVersion);
    out += ",\"session\":";
    AppendJsonString(out, session);
}

// Begins with a comma, so at least one field must already stand in the object; in an event that is
// its number.
void AppendTime(std::string& out, std::int64_t micros) {
    out += ",\"time\":\"";
    out += UtcMicrosText(micros);
    out += '"';
}

// The session and time every state payload has; the time may be missing where allowed.
TStatus ReadHead(const QJsonObject& object, const char* what, std::string& session,
                 std::int64_t& micros, bool timeRequired) {
    const auto s = StringField(object, "session");
    if (!s || s->isEmpty())
        return TStatus::Failure(QString::fromLatin1(what) + QStringLiteral(": no session"));
    session = s->toStdString();
    const auto t = StringField(object, "time");
    // A time that is not a string counts as missing here, since StringField gives none for both.
    // The caller's micros then keeps its value. A string that does not parse fails even where the
    // time is optional.
    if (!t && !timeRequired)
        return TStatus::Success();
    const auto parsed = t ? ParseUtcMicros(t->toStdString()) : std::nullopt;
    if (!parsed)
        return TStatus::Failure(QString::fromLatin1(what) + QStringLiteral(": no valid time"));
    micros = *parsed;
    return TStatus::Success();
}

} // namespace

// The state is used as an index without a check, so it must be one of the enum's four values.
const char* LinkStateName(TLinkState state) {
    return LinkNames[std::size_t(state)];
}

// The state is one of our own fixed words and is put between quotes as it is; the text is free and
// needs the escaping.
std::string LinkPayload(const TLinkStatus& link) {
    std::string out;
    AppendHead(out, link.Session);
    AppendTime(out, link.TimeUs);
    out += ",\"state\":\"";
    out += LinkStateName(link.State);
    out += "\",\"text\":";
    AppendJsonString(out, link.Text);
    return out + '}';
}

TResult<TLinkStatus> ParseLinkPayload(std::string_view json) {
    const auto object = ParseVersionedObject(json, "link");
    if (!object)
        return object.Status();
    TLinkStatus link;
    if (TStatus s = ReadHead(*object, "link", link.Session, link.TimeUs, true); !s)
        return s;
    const auto state = StringField(*object, "state");
    bool known = false;
    // The position of the matching word is the state: "connected" is at index 2, which is
    // TLinkState::Connected. Without a state string the loop does not run at all, and known stays
    // false.
    for (std::size_t i = 0; state && i < LinkNames.size(); ++i)
        if (*state == QLatin1String(LinkNames[i])) {
            link.State = TLinkState(i);
            known = true;
        }
    // Without this test an unknown word would read as Disconnected, the default of the struct.
    if (!known)
        return TResult<TLinkStatus>::Failure(QStringLiteral("link: an unknown state"));
    // The text is optional: when it is missing, the link is still accepted with an empty one.
    link.Text = StringField(*object, "text").value_or(QString());
    return link;
}

// The time stands in each event and not in the head. An empty list gives "events":[], and two
// events give [{"n":1,...},{"n":2,...}] in the order of the vector.
std::string EventsPayload(const TEventList& list) {
    std::string out;
    AppendHead(out, list.Session);
    out += ",\"events\":[";
    for (std::size_t i = 0; i < list.Events.size(); ++i) {
        const TPublishedEvent& e = list.Events[i];
        out += i > 0 ? ",{\"n\":" : "{\"n\":";
        out += std::to_string(e.Number);
        AppendTime(out, e.TimeUs);
        out += ",\"kind\":";
        AppendJsonString(out, e.Kind);
        out += ",\"text\":";
        AppendJsonString(out, e.Text);
        out += '}';
    }
    return out + "]}";
}

TResult<TEventList> ParseEventsPayload(std::string_view json) {
    using R = TResult<TEventList>;
    const auto object = ParseVersionedObject(json, "events");
    if (!object)
        return object.Status();
    TEventList list;
    // EventsPayload writes no time of its own for the list, so ReadHead is told that it may be
    // missing, and what it might find is not used.
    std::int64_t unused = 0;
    if (TStatus s = ReadHead(*object, "events", list.Session, unused, false); !s)
        return s;
    // An item that is no object turns into an empty one and fails the test below. Events keep the
    // order of the array; their numbers are not checked against each other.
    for (const QJsonValue item : object->value(QLatin1String("events")).toArray()) {
        const QJsonObject e = item.toObject();
        TPublishedEvent event;
        const auto number = CountField(e, "n");
        const auto time = StringField(e, "time");
        const auto micros = time ? ParseUtcMicros(time->toStdString()) : std::nullopt;
        const auto kind = StringField(e, "kind");
        const auto text = StringField(e, "text");
        // One incomplete event refuses the whole list, so a caller never gets a part of it. Kind
        // and text must be there but may be empty.
        if (!number || *number == 0 || !micros || !kind || !text)
            return R::Failure(QStringLiteral("events: an event without number, time, kind "
                                             "or text"));
        list.Events.push_back({*number, *micros, *kind, *text});
    }
    return list;
}

std::string PresencePayload(const TPublisherPresence& presence) {
    std::string out;
    AppendHead(out, presence.Session);
    out += presence.Online ? ",\"online\":true" : ",\"online\":false";
    // 0 stands for "no time" and leaves the field out, as in the will, which is written before
    // anyone knows when it will be sent.
    if (presence.TimeUs != 0)
        AppendTime(out, presence.TimeUs);
    return out + '}';
}

TResult<TPublisherPresence> ParsePresencePayload(std::string_view json) {
    const auto object = ParseVersionedObject(json, "publisher");
    if (!object)
        return object.Status();
    TPublisherPresence p;
    // Without a time in the payload p.TimeUs stays 0, so a presence written with 0 reads back as
    // 0.
    if (TStatus s = ReadHead(*object, "publisher", p.Session, p.TimeUs, false); !s)
        return s;
    const QJsonValue online = object->value(QLatin1String("online"));
    // Tested before the conversion, because toBool gives false for a missing field or another
    // type, and that would read as "offline".
    if (!online.isBool())
        return TResult<TPublisherPresence>::Failure(QStringLiteral("publisher: no online"));
    p.Online = online.toBool();
    return p;
}
