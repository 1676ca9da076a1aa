/*
 * Writes JSON strings by hand and reads JSON objects through Qt's parser. The writer appends to
 * the caller's buffer, quotes included, and its QString form converts to UTF-8 and calls the byte
 * form. For reading, ParseVersionedObject yields an object only if its version fits; StringField
 * and CountField then take single fields and give nothing for one that is missing or of another
 * type.
 */
#include "JsonText.h"

#include "MqttPayload.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could compare as
        // negative and be escaped as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += Hex[u >> 4];
            out += Hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendJsonString(std::string& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    AppendJsonString(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

TResult<QJsonObject> ParseVersionedObject(std::string_view json, const char* what) {
    const QString name = QString::fromLatin1(what);
    QJsonParseError error{};
    // fromRawData does not copy, so json has to stay alive during the parse, which ends within
    // this statement.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(json.data(), qsizetype(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return TResult<QJsonObject>::Failure(name + QStringLiteral(": not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("v"));
    // A missing "v" or one written as a string fails here as well, since neither is a JSON number.
    if (!version.isDouble() || version.toDouble() != MqttFormatVersion)
        return TResult<QJsonObject>::Failure(name + QStringLiteral(": format version %1 is not %2")
                                                        .arg(version.toVariant().toString())
                                                        .arg(MqttFormatVersion));
    return object;
}

std::optional<QString> StringField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<std::uint64_t> CountField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The upper limit is 2^53, up to which a double holds every whole number exactly. -1 and 1.5
    // give nothing.
    if (!(d >= 0 && d <= 9007199254740992.0) || std::floor(d) != d)
        return std::nullopt;
    return std::uint64_t(d);
}
