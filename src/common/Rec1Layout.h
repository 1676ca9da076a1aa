#pragma once
// The sensor record REC1 as it travels from the data server: 287 bytes, an 11-byte stamp
// field and twelve 23-byte value fields, each ASCII text from its first byte, NUL padded.
// The decoder, the data-server simulator and the tests all take the layout from here.

#include <array>
#include <cstdint>

// The twelve values of a record, by their place in the block and in a reading's Values.
// Values 0 to 7 are the console's eight sensors, in the order of its sensor table; 8 to 11
// are decoded and listed in the log but not shown (the simulator sends what their names say).
enum TRec1Channel : int {
    chVibrometer0 = 0,
    chVibrometer1,
    chVibrometer2,
    chVibrometer3,
    chVibrometer4,
    chVibrometer5,
    chSpeed,
    chAltitude,
    chOutsideAirTemperature,
    chLoadFactor,
    chFuelMass,
    chFlightTime,
};

inline constexpr int Rec1ValueCount = 12;
inline constexpr int Rec1VibrometerCount = 6; // channels 0 to 5
inline constexpr int Rec1StampSize = 11;
inline constexpr int Rec1FieldSize = 23;
inline constexpr int Rec1Size = Rec1StampSize + Rec1ValueCount * Rec1FieldSize; // 287

// Value field i starts here.
constexpr int Rec1ValueOffset(int i) {
    return Rec1StampSize + Rec1FieldSize * i;
}

static_assert(Rec1Size == 287 && chFlightTime + 1 == Rec1ValueCount);

// One block as it comes from the server.
using TRec1Block = std::array<std::uint8_t, Rec1Size>;
