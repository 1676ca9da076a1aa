/*
 * Turns harmonic amplitudes into linear, decibel or power density values, and gives the matching
 * axis its range, unit and round ticks. ScaleRange uses the same formulas as ScaledAmplitude, so a
 * full-scale harmonic lands on the top of the axis; a change to one must keep the other in step.
 * RoundTicks knows nothing of the scale and works on any range.
 */
#include "AmplitudeScale.h"

#include <algorithm>
#include <cmath>

double ScaledAmplitude(TAmplitudeScale scale, const TScaleContext& context, int harmonic,
                       double amplitude) {
    switch (scale) {
    case TAmplitudeScale::Decibel:
        // The logarithm of zero is minus infinity, so amplitudes up to 1e-12 (-240 dB) get the
        // fixed floor.
        return amplitude <= 1e-12 ? DecibelFloor : 20 * std::log10(amplitude);
    case TAmplitudeScale::Psd: {
        // A sine of amplitude A has the mean square A²/2, the constant part (harmonic 0) A². With
        // amplitude 2, noise bandwidth 1.5 and bins of 0.5 Hz, a harmonic gives 2 / 0.75, about
        // 2.67. Neither context factor may be zero.
        const double power = harmonic == 0 ? amplitude * amplitude : amplitude * amplitude / 2;
        return power / (context.NoiseBandwidth * context.BinWidthHz);
    }
    case TAmplitudeScale::Linear:
        break;
    }
    return amplitude;
}

TScaleRange ScaleRange(TAmplitudeScale scale, const TScaleContext& context) {
    switch (scale) {
    case TAmplitudeScale::Decibel: {
        // Needs a full scale above zero; 10 gives a top of 20 dB.
        const double top = 20 * std::log10(context.FullScale);
        return {top - DecibelRange, top};
    }
    case TAmplitudeScale::Psd:
        return {0, ScaledAmplitude(scale, context, 1, context.FullScale)};
    case TAmplitudeScale::Linear:
        break;
    }
    return {0, context.FullScale};
}

QString ScaleUnit(TAmplitudeScale scale, const QString& units) {
    switch (scale) {
    case TAmplitudeScale::Decibel:
        return QStringLiteral("dB");
    case TAmplitudeScale::Psd:
        return units + QStringLiteral("²/Hz");
    case TAmplitudeScale::Linear:
        break;
    }
    return units;
}

namespace {

// The multiples k·Step in the range, the first and last k.
std::pair<double, double> Multiples(const TScaleRange& range, double step) {
    const double slack = 1e-9; // a range end that is a multiple up to rounding counts
    // In doubles 0.3 / 0.1 is 2.9999999999999996, whose floor would lose the tick at 0.3.
    return {std::ceil(range.Low / step - slack), std::floor(range.High / step + slack)};
}

// k·Step as the nearest double to the decimal number, for steps below 1 whose binary value is
// not exact (3 × 0.1 is 0.30000000000000004, 3 / 10 is 0.3).
double Multiple(double k, double mantissa, double power) {
    return power < 1 ? k * mantissa / std::round(1 / power) : k * mantissa * power;
}

} // namespace

// Tries steps of 1, 2 and 5 times a power of ten, growing until the ticks fit. For 0 to 10 and at
// most 6 ticks, step 1 gives 11, step 2 gives 6: 0, 2, 4, 6, 8, 10.
std::vector<double> RoundTicks(const TScaleRange& range, int maxCount) {
    const double span = range.High - range.Low;
    // Written as a negation so that a NaN span is caught too; such ranges get a single tick and
    // never reach the logarithm.
    if (!(span > 0) || !std::isfinite(span))
        return {range.Low};
    maxCount = std::max(2, maxCount);
    double power = std::pow(10.0, std::floor(std::log10(span / maxCount)));
    double mantissa = 1;
    for (;;) {
        const auto [first, last] = Multiples(range, mantissa * power);
        if (last - first + 1 <= maxCount)
            break;
        // After 5 the mantissa returns to 1 and the power goes up tenfold, so the step after 5 is
        // 10.
        mantissa = mantissa == 1 ? 2 : mantissa == 2 ? 5 : 1;
        if (mantissa == 1)
            power *= 10;
    }
    const auto [first, last] = Multiples(range, mantissa * power);
    std::vector<double> ticks;
    const auto count = int(last - first) + 1; // at most maxCount
    ticks.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        ticks.push_back(Multiple(first + i, mantissa, power));
    return ticks;
}
