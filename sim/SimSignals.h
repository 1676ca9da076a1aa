#pragma once
// What the simulator measures: the twelve values of one REC1 record for a sequence number.
//
// Vibrometer s gives sample n as sum_k A_k * sin(2*pi*h_k*n/400 + phi_k), so any 401
// consecutive records span one period of 400 intervals and their spectrum shows clean peaks
// at the configured harmonic indices. A fractional harmonic number h (2.5) is a tone between two
// harmonics, for testing leakage and window functions; it does not repeat every 400 readings.
// Everything is a pure function of the configuration and the sequence number, so a test can compute
// what the simulator sends.

#include "Rec1Layout.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

constexpr int kPeriod = 400;      // sampling intervals in one vibration period
constexpr int kMaxHarmonic = 200; // the highest index 400 intervals can show

struct THarmonic {
    int Sensor = 0;
    double Index = 0; // the harmonic number, whole or fractional, 0 … kMaxHarmonic
    double Amplitude = 0;
    double PhaseDeg = 0;
};

struct TSimConfig {
    std::vector<THarmonic> Harmonics;
    // Uniform noise added to each vibrometer, as a fraction of its scale's half range.
    double Noise = 0;
    std::uint64_t Seed = 1;
    // The vibrometers' readings keep every digit of their double instead of being rounded to
    // 1e-6, so that the spectrum of a window holds the configured amplitudes to rounding
    // (the rounding of each reading alone moves an amplitude by some 1e-8).
    bool FullPrecision = false;
};

using TValues = std::array<double, Rec1ValueCount>;

// A stateless mixing function: the same input always gives the same well-spread output.
std::uint64_t SplitMix(std::uint64_t x);

// Half range of vibrometer s's scale (its gauge shows -h..h).
double VibrometerRange(int sensor);

// Harmonics that stay within each vibrometer's scale and now and then reach its yellow zone.
TSimConfig DefaultConfig();

// "sensor:harmonic:amplitude[:phase-degrees],..." e.g. "0:3:5.0,0:7:2.0,1:2.5:3" (the harmonic
// may be fractional, "." its decimal point). False with a reason on any malformed item, a sensor
// outside 0..5, a harmonic outside 0..200 or a bad number.
bool ParseHarmonics(const QString& text, std::vector<THarmonic>& out, QString& error);

// The given harmonics replace the defaults of the sensors they name; other sensors keep theirs.
void ApplyHarmonics(TSimConfig& config, const std::vector<THarmonic>& given);

// The twelve channels: the six vibrometers, speed (0..900), altitude (0..20000), outside air
// temperature, vertical load factor, fuel mass and flight time in seconds at the 200 ms default
// rate.
// Each value is rounded to 1e-6 so that its text in the record stays short and exact (one
// beyond 1e302, too large to scale for that, is a whole number already and stays as it is);
// with FullPrecision the vibrometers' values are not rounded.
TValues SimReading(const TSimConfig& config, std::uint64_t seq);

} // namespace sim
