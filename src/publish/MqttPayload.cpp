/*
 * Writes and reads the reading payload, and supplies the topics, UTC time texts and session ids
 * that go with it. Writing appends pieces of JSON directly to the caller's string; reading goes
 * through a parsed object and refuses the whole payload at the first field that does not fit.
 * UtcMicrosText and ParseUtcMicros are a pair, and a change to the text form must be made in both.
 * The functions share no mutable state, so the caller's thread and the network thread may use them
 * at the same time.
 */
#include "MqttPayload.h"

#include "ChannelNames.h"
#include "JsonText.h"
#include "TextFormat.h"
#include "ValueText.h"

#include <QJsonArray>

#include <array>
#include <charconv>
#include <chrono>
#include <ctime>
#include <random>

TMqttTopics TMqttTopics::For(const std::string& prefix) {
    // The prefix "wing" gives "wing/v1/reading" and, for All, "wing/v1/+", where the plus matches
    // exactly one level. The values below fill the struct by position, so they must follow the
    // order of its fields.
    const std::string base = prefix + "/v" + std::to_string(MqttFormatVersion) + "/";
    return {base + "reading", base + "sensors",   base + "link",
            base + "events",  base + "publisher", base + "+"};
}

std::int64_t UtcMicrosNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string UtcMicrosText(std::int64_t micros) {
    std::int64_t seconds = micros / 1000000;
    std::int64_t fraction = micros % 1000000;
    // Division rounds toward zero, so a time before 1970 leaves a negative fraction. For -1 the
    // seconds are 0 and the fraction -1; this makes them -1 and 999999, which prints as
    // 1969-12-31T23:59:59.999999Z.
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    // The _r form fills our own tm; the shared one of gmtime could be overwritten by another
    // thread.
    gmtime_r(&t, &tm);
    char text[40];
    const int n =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(fraction));
    return std::string(text, std::size_t(n));
}

namespace {

// The digits of text[from, from + count) as a number; none unless they are all digits.
std::optional<int> Digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    const char* begin = text.data() + from;
    const auto [end, error] = std::from_chars(begin, begin + count, value);
    // from_chars stops at the first character that is no digit, so "12a4" ends early and fails on
    // end. It does accept a minus sign, and "-123" would pass as four characters without the sign
    // test.
    if (error != std::errc() || end != begin + count || *begin == '-' || *begin == '+')
        return std::nullopt;
    return value;
}

} // namespace

// The length is tested first, since the fixed positions and the Digits calls read without bounds
// checks of their own. A second of 60 is refused.
std::optional<std::int64_t> ParseUtcMicros(std::string_view text) {
    // yyyy-mm-ddThh:mm:ss.uuuuuuZ
    if (text.size() != 27 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[26] != 'Z')
        return std::nullopt;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2);
    const auto second = Digits(text, 17, 2), micros = Digits(text, 20, 6);
    if (!year || !month || !day || !hour || !minute || !second || !micros || *month < 1 ||
        *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = *year - 1900;
    tm.tm_mon = *month - 1;
    tm.tm_mday = *day;
    tm.tm_hour = *hour;
    tm.tm_min = *minute;
    tm.tm_sec = *second;
    // timegm reads the fields as UTC and normalises them in place, which the next test uses:
    // 2026-02-30 becomes March 2, and 2 is not 30.
    const std::int64_t seconds = timegm(&tm);
    if (tm.tm_mday != *day) // the 31st of a shorter month rolled over
        return std::nullopt;
    return seconds * 1000000 + *micros;
}

// The time alone has a resolution of one second; the random tag tells apart sessions begun within
// the same second.
std::string NewSessionId() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[40];
    std::random_device random;
    const unsigned tag = random();
    const int n =
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ-%08x", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tag);
    return std::string(text, std::size_t(n));
}

// Appends without clearing, so a caller that reuses its buffer empties it first. Only the session
// and the stamp are free text here and go through the escaping; the time's characters need none.
void AppendReadingPayload(std::string& out, const TPublishedReading& reading) {
    out += "{\"v\":";
    out += std::to_string(MqttFormatVersion);
    out += ",\"session\":";
    AppendJsonString(out, reading.Session);
    out += ",\"n\":";
    out += std::to_string(reading.Number);
    out += ",\"time\":\"";
    out += UtcMicrosText(reading.TimeUs);
    out += "\",\"stamp\":";
    AppendJsonString(out, reading.Reading.Stamp);
    out += ",\"channels\":[";
    for (int i = 0; i < Rec1ValueCount; ++i) {
        out += ChannelJsonHead(i); // {"id":...,"name":...,"unit":...,"value":
        out += '"';
        AppendValueText(out, reading.Reading.Values[std::size_t(i)]);
        // The last channel closes without a comma, which JSON does not allow before the bracket.
        out += i + 1 < Rec1ValueCount ? "\"}," : "\"}";
    }
    out += "]}";
}

TResult<TPublishedReading> ParseReadingPayload(std::string_view json) {
    using R = TResult<TPublishedReading>;
    const auto object = ParseVersionedObject(json, "reading");
    if (!object)
        return object.Status();
    TPublishedReading r;
    const auto session = StringField(*object, "session");
    const auto number = CountField(*object, "n");
    const auto time = StringField(*object, "time");
    const auto stamp = StringField(*object, "stamp");
    // Numbers start at 1, so 0 is refused like a missing one. An empty stamp is accepted, an empty
    // session is not.
    if (!session || session->isEmpty() || !number || *number == 0 || !time || !stamp)
        return R::Failure(QStringLiteral("reading: no session, number, time or stamp"));
    const auto micros = ParseUtcMicros(time->toStdString());
    if (!micros)
        return R::Failure(QStringLiteral("reading: the time is not UTC with microseconds"));
    // A missing field or one of another type becomes an empty array and fails the count below.
    const QJsonArray channels = object->value(QLatin1String("channels")).toArray();
    if (channels.size() != Rec1ValueCount)
        return R::Failure(QStringLiteral("reading: %1 channels, not %2")
                              .arg(channels.size())
                              .arg(Rec1ValueCount));
    for (int i = 0; i < Rec1ValueCount; ++i) {
        // A channel is known by its position alone; its id, name and unit are not compared. An
        // element that is no object turns into an empty one and so has no value.
        const auto value = StringField(channels[i].toObject(), "value");
        if (!value || !TextToFloat(*value, r.Reading.Values[std::size_t(i)], QChar('.')))
            return R::Failure(QStringLiteral("reading: channel %1 has no number").arg(i));
    }
    r.Session = session->toStdString();
    r.Number = *number;
    r.TimeUs = *micros;
    r.Reading.Stamp = *stamp;
    return r;
}
