#pragma once
// The small JSON toolkit of the payloads: writing strings with their escapes straight into a
// std::string (a reading's payload is written 50 times a second, so without a document tree),
// and reading the fields of a parsed object with the checks every payload needs.

#include "Result.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Appends "text" with JSON's escapes; text is UTF-8.
void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonString(std::string& out, const QString& text);

// The object that json holds, whose "v" is this format's version; a failure names what the
// payload is and what is wrong with it.
TResult<QJsonObject> ParseVersionedObject(std::string_view json, const char* what);

// The field as a string / as a whole number from 0 to 2^53; none when it is missing or of
// another type.
std::optional<QString> StringField(const QJsonObject& object, const char* key);
std::optional<std::uint64_t> CountField(const QJsonObject& object, const char* key);
