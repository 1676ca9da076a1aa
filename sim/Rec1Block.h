#pragma once
// The REC1 record as the simulator sends it, laid out as the client decodes it.

#include "Rec1Layout.h"
#include "Recording.h"
#include "SimSignals.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <string_view>

#include <cstdint>

namespace sim {

// Eight decimal digits of the sequence number (it wraps after 99999999).
QByteArray StampText(std::uint64_t seq);

// The shortest text that reads back to exactly this double, "." as the separator, whatever
// the process locale; where that is wider than a field, the same digits in the narrowest
// notation (AppendDoubleText), so that every finite double fits its field whole.
QByteArray ValueText(double value);

// What a reader of the record takes from that text: the Extended nearest to it, which is not
// always the double itself (rounding it to a double can land on the double's neighbour). NaN
// should the text not read back whole, so that it equals no reading.
Extended ValueAsRead(double value);

// False, with the reason, when a reading of the configuration is no number a field can carry:
// harmonics that add up beyond the largest double. The harmonics repeat every kPeriod
// readings, and the noise, within a vibrometer's scale, cannot carry a finite sum past the
// largest double, so the readings of one period tell.
bool CheckReadingsFit(const TSimConfig& config, QString& reason);

// Texts longer than their field are cut to it (a full field carries no NUL).
QByteArray FormatRec1(const QByteArray& stamp, const TValues& values);
QByteArray FormatRec1Texts(const QByteArray& stamp,
                           const std::array<std::string, Rec1ValueCount>& texts);

// The record that the client decodes to exactly this recorded reading: the stamp as it was
// recorded and each value as the shortest text that reads back to it. False, with the reason,
// when the record's fields cannot carry it: a stamp of more than 8 characters or with
// characters outside Windows-1251, a value whose text needs more than a field's 23 characters.
bool ReplayRec1(const TRecordedReading& reading, QByteArray& block, QString& reason);
// The same with the values' texts as a recording holds them (TRecordingReader::ValueText),
// each a text the client reads as that very value: one that fits a field goes into it as it
// is, and only a wider one is written anew.
bool ReplayRec1(const TRecordedReading& reading,
                const std::array<std::string_view, Rec1ValueCount>& texts, QByteArray& block,
                QString& reason);

// The record the simulator sends for this sequence number.
QByteArray Rec1For(const TSimConfig& config, std::uint64_t seq);

} // namespace sim
