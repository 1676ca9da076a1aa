#pragma once
// The constant sensor table: one row per sensor, index 0 to 7. The index is also
// the reading's index in Reading.Values, the registry entry's and the item's in the sensor
// list, so the same number names one sensor everywhere.

#include "Types.h"

#include <QString>

#include <array>
#include <cstdint>

struct TSensorConfig {
    char Kind;                 // 'L' line gauge, 'R' ring gauge
    QString Name;              // gauge caption, list item, oscillograph titles
    QString Units;             // gauge and oscillograph units
    Extended MinValue;         // bottom of the scale (a ring gauge's scale starts at 0)
    Extended MaxValue;         // top of the scale
    Extended YellowZone;       // start of the yellow zone
    Extended RedZone;          // start of the red zone
    std::uint8_t AverageCount; // samples averaged per shown value; 0 and 1 mean none
    Extended SpectrumPeriod;   // milliseconds analysed per spectrum window; <= 0: none
    std::int32_t X;            // left edge of the gauge on the picture, pixels
    std::int32_t Y;            // top edge of the gauge on the picture, pixels
    std::uint8_t Style;        // drawing style of a line gauge
};

inline constexpr int SensorCount = 8;

extern const std::array<TSensorConfig, SensorCount> SensorTable;
