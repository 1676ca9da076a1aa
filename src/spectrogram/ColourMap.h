#pragma once
// The strips' colour map: viridis (Stéfan van der Walt and Nathaniel Smith, 2015, released to
// the public domain), perceptually uniform and readable in grey and by most colour-blind eyes.
// 256 entries from the lowest value (dark violet) to the highest (yellow), each the published
// value rounded to 8 bits per component.

#include <QRgb>
#include <QVector>

#include <array>
#include <cstdint>

inline constexpr int ColourMapSize = 256;

// Entry i as 0xRRGGBB.
extern const std::array<std::uint32_t, ColourMapSize> Viridis;

// The map as a colour table for an 8-bit indexed image.
QVector<QRgb> ColourTable();
