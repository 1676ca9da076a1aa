#pragma once
// The twelve channels as the payloads name them: the recording's column name as a stable
// id, and for the eight sensors of the sensor table its name and unit. The console names no
// other channel, so channels 8 to 11 carry their id as their name and no unit.

#include <QString>

#include <string>

struct TChannelName {
    std::string Id;
    QString Name;
    QString Unit;
};
const TChannelName& ChannelName(int channel);

// The fixed start of channel i's object in a reading: {"id":"...","name":"...","unit":"...",
// "value": made once, since it is the same in every reading.
const std::string& ChannelJsonHead(int channel);
