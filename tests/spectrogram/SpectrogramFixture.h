#pragma once
// Readings for the spectrogram's tests: tones at whole or fractional harmonics of each
// vibrometer's window of 400 intervals, as the simulator serves them, and a console-way
// analysis of 401 readings to compare with.

#include "Common.h"
#include "DTF03.h"
#include "Dialogs.h"
#include "SensorTable.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace sgram_fixture {

constexpr int Period = 400; // readings in one period of harmonic 1

struct TTone {
    int Sensor = 0;
    double Harmonic = 1; // may be fractional
    Extended Amplitude = 1;
    Extended PhaseDeg = 0;
};

// Value of the tones at reading j: A·sin(2π·h·j/400 + φ), the angle reduced in turns first so
// that far-off readings keep their digits.
inline Extended ToneValue(const TTone& tone, std::int64_t j) {
    const Extended turns = std::fmod(Extended(tone.Harmonic) * Extended(j), Extended(Period));
    return tone.Amplitude * std::sin(2 * std::numbers::pi_v<Extended> * turns / Period +
                                     tone.PhaseDeg * std::numbers::pi_v<Extended> / 180);
}

inline TReading ToneReading(const std::vector<TTone>& tones, std::int64_t j) {
    TReading r;
    for (const TTone& t : tones)
        r.Values[std::size_t(t.Sensor)] += ToneValue(t, j);
    return r;
}

// Tones on every vibrometer and noise: a signal whose every harmonic is non-zero.
class TNoisySignal {
public:
    explicit TNoisySignal(std::uint64_t seed) : Random(seed) {}
    TReading Next(std::int64_t j) {
        TReading r = ToneReading(
            {{0, 3, 4}, {1, 7, 30, 45}, {2, 12.5, 50}, {3, 1, 60}, {4, 20, 25, 90}, {5, 33, 2}}, j);
        for (int s = 0; s < 6; ++s)
            r.Values[std::size_t(s)] += Noise(Random);
        return r;
    }

private:
    std::mt19937_64 Random;
    std::uniform_real_distribution<double> Noise{-1, 1};
};

// The console's analysis of a full window of 401 readings of one sensor: a fresh engine, the
// trapezoid rule, phases in radians, arguments 0 to the sensor's spectrum period.
inline std::vector<Extended> ConsoleAmplitudes(const std::vector<Extended>& samples, int sensor) {
    ScriptedDialogs messages;
    TDTF03 engine(messages);
    engine.IntegrationRule = TIntegrationRule::Trapezoid;
    engine.PhaseInDegrees = false;
    engine.SetArgStart(0);
    engine.SetArgEnd(SensorTable[std::size_t(sensor)].SpectrumPeriod);
    engine.Compute(samples, std::int32_t(samples.size()) - 1);
    std::vector<Extended> a(std::size_t(engine.HarmonicHigh) + 1);
    for (std::size_t k = 0; k < a.size(); ++k)
        a[k] = engine.Amplitude(std::uint16_t(k));
    return a;
}

} // namespace sgram_fixture
