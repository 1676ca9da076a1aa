#pragma once
// How an amplitude is shown: as it is, in decibels, or as a power spectral density; and the
// range of each that a strip's colours and its spectrum panel span for a sensor.
//
//   Linear   A in the sensor's units; the range 0 … R, R the larger of |MinValue| and
//            |MaxValue| of the sensor's scale, as the console's harmonic history scales it.
//   Decibel  20·log10(A / 1 unit), dB re 1 of the sensor's units. An amplitude at or below the
//            engine's noise floor of 1e-12 (which it reports as 0) reads −240 dB, so that a zero
//            amplitude is no −∞. Range: the 120 dB below 20·log10 R.
//   Psd      one-sided power spectral density in units²/Hz: the power of the harmonic (A²/2, or
//            A² for harmonic 0, the mean) over the window's equivalent noise bandwidth,
//            NENBW × Δf, Δf = 1000 / T Hz the nominal spacing of the harmonics. Range 0 … the
//            density of a full-scale tone on a harmonic, R² / (2·NENBW·Δf).

#include <QString>

#include <cstdint>
#include <vector>

enum class TAmplitudeScale : std::uint8_t { Linear = 0, Decibel = 1, Psd = 2 };

inline constexpr double DecibelFloor = -240; // 20·log10(1e-12)
inline constexpr double DecibelRange = 120;

// What a scale needs to know of a channel.
struct TScaleContext {
    double FullScale = 1;      // R, the sensor's scale
    double BinWidthHz = 1;     // Δf
    double NoiseBandwidth = 1; // NENBW of the window, in bins
};

struct TScaleRange {
    double Low = 0;
    double High = 1;
};

double ScaledAmplitude(TAmplitudeScale scale, const TScaleContext& context, int harmonic,
                       double amplitude);
TScaleRange ScaleRange(TAmplitudeScale scale, const TScaleContext& context);
// Round values across the range for a legend, from the lowest up: the multiples of a step of
// 1, 2 or 5 times a power of ten that lie in it, the smallest such step that gives at most
// MaxCount of them (at least 2). An empty or reversed range gives its low end alone.
std::vector<double> RoundTicks(const TScaleRange& range, int maxCount);
// The unit of the scaled values: the sensor's units, "dB", or units²/Hz.
QString ScaleUnit(TAmplitudeScale scale, const QString& units);

// The place of a value in the range, 0 … 255 (the colour map's index), clamped at both ends.
inline std::uint8_t ColourIndex(const TScaleRange& range, double value) {
    const double t = (value - range.Low) / (range.High - range.Low) * 256;
    return t > 0 ? (t < 255 ? std::uint8_t(t) : 255) : 0; // a NaN falls to 0
}
