#pragma once
// The window functions of the sliding spectra, as weights of the samples of one spectrum window
// (High intervals, High + 1 samples), with the figures that turn a windowed spectrum back into
// the amplitudes of its tones and into a density.
//
// Each window is periodic in High: the first and the last sample lie one period apart and carry
// the same weight, so that the Fourier engine's trapezoid rule, which gives each end half a
// weight, sums the weighted samples exactly as a High-point transform would.
//
//   Rectangular  w(k) = 1. The engine's own rule: a strip window that coincides with one of the
//                console's windows gives its amplitudes bit for bit. A tone half-way between two
//                harmonics reads some 36 % low (scalloping).
//   Hann         w(k) = 0.5 − 0.5·cos z, z = 2πk / High. Coherent gain 0.5, normalised noise
//                bandwidth 1.5 bins; a tone half-way between harmonics reads some 15 % low.
//   Flat-top     HFT95 (Heinzel, Rüdiger and Schilling, "Spectrum and spectral density
//                estimation by the DFT", 2002): w(k) = 1 − 1.9383379·cos z + 1.3045202·cos 2z
//                − 0.4028270·cos 3z + 0.0350665·cos 4z. Coherent gain 1, noise bandwidth 3.81
//                bins, side lobes −95 dB, amplitude flat to 0.0044 dB (0.05 %) across a bin, so
//                that a tone anywhere between two harmonics reads its amplitude (once it stands
//                a few harmonics clear of 0 and of its own mirror image).

#include "Types.h"

#include <cstdint>
#include <vector>

enum class TWindowFunction : std::uint8_t { Rectangular = 0, Hann = 1, FlatTop = 2 };

struct TWindowShape {
    TWindowFunction Function = TWindowFunction::Rectangular;
    std::vector<Extended> Weights; // w(0) … w(High)
    // 1 / coherent gain: what a windowed amplitude is multiplied by to read the tone's own. The
    // gain is the weights' mean by the trapezoid rule, as the engine integrates them.
    Extended AmplitudeCorrection = 1;
    // High·Σw² / (Σw)² over one period: the noise bandwidth of a bin in bins (1 for the
    // rectangular window), which a power density divides by.
    double NoiseBandwidth = 1;
};

TWindowShape MakeWindowShape(TWindowFunction function, int high);
