#pragma once
// Samples on the engine's grid, a snapshot of everything an engine reports, and the angle
// distance the phase checks use.

#include "DTF03.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace dsp_fixture {

constexpr Extended TwoPi = TDTF03::TwoPi;
constexpr Extended Pi = TDTF03::Pi;

// A·sin(m·ω·t(k) + phi) at the H + 1 points t(k) = a + k·T/H of one period T: the part of the
// angle that grows along the grid is reduced in whole numbers, so even m·k in the billions
// keeps every digit. The phase is measured from argument 0, as the engine measures it.
inline std::vector<Extended> Tone(std::int32_t H, std::int32_t m, Extended A, Extended phi,
                                  Extended a = 0, Extended T = 1) {
    std::vector<Extended> f(std::size_t(H) + 1);
    const Extended start = m * (TwoPi / T) * a + phi;
    for (std::int32_t k = 0; k <= H; ++k) {
        const std::int64_t turns = (std::int64_t(m) * k) % H;
        f[k] = A * std::sin(start + TwoPi * Extended(turns) / H);
    }
    return f;
}

inline void Add(std::vector<Extended>& f, const std::vector<Extended>& g) {
    for (std::size_t k = 0; k < f.size(); ++k)
        f[k] += g[k];
}

// A mean, a few tones and noise: a spectrum with a clear maximum and many small harmonics.
inline std::vector<Extended> RandomSignal(std::int32_t H, std::uint64_t seed, Extended a = 0,
                                          Extended T = 1) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<Extended> f(std::size_t(H) + 1, Extended(unit(gen)));
    const std::int32_t last = H / 4;
    for (int i = 0; i < 3; ++i) {
        const auto m = std::int32_t(std::uniform_int_distribution<int>(1, last)(gen));
        Add(f, Tone(H, m, Extended(2 + unit(gen)), Extended(3 + 3 * unit(gen)), a, T));
    }
    for (Extended& x : f)
        x += Extended(unit(gen)) + Extended(unit(gen)) * 1e-10L;
    return f;
}

// |x − y| as angles: the shorter way round the circle.
inline Extended AngleDistance(Extended x, Extended y) {
    Extended d = std::fmod(std::fabs(x - y), TwoPi);
    return d > Pi ? TwoPi - d : d;
}

inline bool SameHarmonic(const THarmonic& x, const THarmonic& y) {
    return x.SinEnds == y.SinEnds && x.SinMids == y.SinMids && x.SinCorrection == y.SinCorrection &&
           x.SinIntegral == y.SinIntegral && x.CosEnds == y.CosEnds && x.CosMids == y.CosMids &&
           x.CosCorrection == y.CosCorrection && x.CosIntegral == y.CosIntegral &&
           x.SinCoef == y.SinCoef && x.CosCoef == y.CosCoef && x.Amp == y.Amp && x.Phi == y.Phi;
}

// Everything an engine reports, to show that a call changed nothing.
struct TEngineState {
    std::int32_t PointCount = 0;
    std::int32_t HarmonicCount = 0;
    std::int32_t HarmonicHigh = 0;
    Extended ArgStart = 0;
    Extended ArgEnd = 0;
    Extended ArgStep = 0;
    Extended Omega = 0;
    Extended MaxAmplitude = 0;
    std::vector<THarmonic> Harmonics;
    std::vector<Extended> Amplitudes;
    std::vector<Extended> Phases;

    explicit TEngineState(const TDTF03& e)
        : PointCount(e.GetPointCount()), HarmonicCount(e.GetHarmonicCount()),
          HarmonicHigh(e.HarmonicHigh), ArgStart(e.ArgStart), ArgEnd(e.ArgEnd),
          ArgStep(e.GetArgStep()), Omega(e.GetOmega()), MaxAmplitude(e.MaxAmplitude),
          Harmonics(e.GetHarmonics()) {
        for (int i = 0; i <= e.HarmonicHigh + 1; ++i) {
            Amplitudes.push_back(e.Amplitude(std::uint16_t(i)));
            Phases.push_back(e.Phase(std::uint16_t(i)));
        }
    }
    bool operator==(const TEngineState& o) const {
        if (Harmonics.size() != o.Harmonics.size())
            return false;
        for (std::size_t i = 0; i < Harmonics.size(); ++i)
            if (!SameHarmonic(Harmonics[i], o.Harmonics[i]))
                return false;
        return PointCount == o.PointCount && HarmonicCount == o.HarmonicCount &&
               HarmonicHigh == o.HarmonicHigh && ArgStart == o.ArgStart && ArgEnd == o.ArgEnd &&
               ArgStep == o.ArgStep && Omega == o.Omega && MaxAmplitude == o.MaxAmplitude &&
               Amplitudes == o.Amplitudes && Phases == o.Phases;
    }
};

} // namespace dsp_fixture
