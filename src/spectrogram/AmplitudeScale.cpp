#include "AmplitudeScale.h"

#include <cmath>

double ScaledAmplitude(TAmplitudeScale scale, const TScaleContext& context, int harmonic,
                       double amplitude) {
    switch (scale) {
    case TAmplitudeScale::Decibel:
        return amplitude <= 1e-12 ? DecibelFloor : 20 * std::log10(amplitude);
    case TAmplitudeScale::Psd: {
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
