/*
 * Makes the id, name and unit of each channel and the JSON built on them: the fixed head of a
 * channel's object in a reading, and the payload that describes the channels with their gauge kind
 * and limits. The names are gathered once, on first use, from the recording's column names and
 * SensorTable. Heads and payload write them through the same function, so a channel reads alike in
 * both. The tables of names and heads are static, so the references handed out stay valid between
 * calls.
 */
#include "ChannelNames.h"

#include "JsonText.h"
#include "MqttPayload.h"
#include "Recording.h"
#include "SensorTable.h"
#include "ValueText.h"

#include <array>

namespace {

// One index serves both sources: row i of SensorTable describes recording value i.
std::array<TChannelName, Rec1ValueCount> MakeNames() {
    std::array<TChannelName, Rec1ValueCount> names;
    for (int i = 0; i < Rec1ValueCount; ++i) {
        TChannelName& n = names[std::size_t(i)];
        n.Id = ChannelColumnName(i);
        if (i < SensorCount) {
            n.Name = SensorTable[std::size_t(i)].Name;
            n.Unit = SensorTable[std::size_t(i)].Units;
        } else {
            n.Name = QString::fromStdString(n.Id);
        }
    }
    return names;
}

// Leaves the object open; the caller adds further fields and the closing brace.
void AppendNameFields(std::string& out, const TChannelName& n) {
    out += "{\"id\":";
    AppendJsonString(out, n.Id);
    out += ",\"name\":";
    AppendJsonString(out, n.Name);
    out += ",\"unit\":";
    AppendJsonString(out, n.Unit);
}

// Starts with a comma, so a field must already stand before it. The number is written as a JSON
// string, and key goes out unescaped, so it must need no escaping.
void AppendNumberField(std::string& out, const char* key, Extended v) {
    out += ",\"";
    out += key;
    out += "\":\"";
    AppendValueText(out, v);
    out += '"';
}

} // namespace

// The static is initialised once even if several threads arrive together. The channel must lie in
// 0 to Rec1ValueCount - 1, as the index is not checked.
const TChannelName& ChannelName(int channel) {
    static const std::array<TChannelName, Rec1ValueCount> names = MakeNames();
    return names[std::size_t(channel)];
}

// The head ends right after "value":, so the caller appends the value and closes the object.
const std::string& ChannelJsonHead(int channel) {
    static const std::array<std::string, Rec1ValueCount> heads = [] {
        std::array<std::string, Rec1ValueCount> h;
        for (int i = 0; i < Rec1ValueCount; ++i) {
            AppendNameFields(h[std::size_t(i)], ChannelName(i));
            h[std::size_t(i)] += ",\"value\":";
        }
        return h;
    }();
    return heads[std::size_t(channel)];
}

std::string SensorsPayload() {
    std::string out = "{\"v\":" + std::to_string(MqttFormatVersion) + ",\"channels\":[";
    for (int i = 0; i < Rec1ValueCount; ++i) {
        if (i > 0)
            out += ',';
        AppendNameFields(out, ChannelName(i));
        if (i < SensorCount) {
            const TSensorConfig& s = SensorTable[std::size_t(i)];
            out += s.Kind == 'R' ? ",\"kind\":\"ring\"" : ",\"kind\":\"line\"";
            // A ring gauge's scale starts at 0 whatever the table's bottom says.
            AppendNumberField(out, "min", s.Kind == 'R' ? 0 : s.MinValue);
            AppendNumberField(out, "max", s.MaxValue);
            AppendNumberField(out, "yellow", s.YellowZone);
            AppendNumberField(out, "red", s.RedZone);
        } else {
            // Channels past the sensor table have no limits, so their objects carry no min, max,
            // yellow or red.
            out += ",\"kind\":\"none\"";
        }
        out += '}';
    }
    return out + "]}";
}
