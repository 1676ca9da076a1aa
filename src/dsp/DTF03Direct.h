#pragma once
// The direct evaluation of TDTF03's sums: one sine-and-cosine call per harmonic and grid point,
// each pair of points added to the running sums in grid order, exactly as the rules are stated.
// About 40,500 calls, some milliseconds, for 401 samples. It is the reference the tests and the
// benchmark hold the engine to; the program never calls it.
//
// Its phase is the two-argument arctangent of the coefficients, mapped to [0, 2π): written
// independently of the engine's quadrant table, and exact where a/A is close to ±1.

#include "DTF03.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct TDirectDTF03 {
    std::vector<THarmonic> Harmonics;
    Extended ArgStep = 0;
    Extended Omega = 0;
    Extended MaxAmplitude = 0;
};

// The results TDTF03 must give for f[0] … f[High] (High ≥ 5) on [ArgStart, ArgEnd].
inline TDirectDTF03 DirectDTF03(const Extended* f, std::int32_t High, Extended ArgStart,
                                Extended ArgEnd, TIntegrationRule Rule) {
    TDirectDTF03 r;
    const std::int32_t last = High >> 2;
    r.Harmonics.resize(std::size_t(last) + 1);
    const Extended period = ArgEnd - ArgStart;
    r.ArgStep = period / High;
    r.Omega = TDTF03::TwoPi / period;
    const Extended d = r.ArgStep;
    const Extended w = r.Omega;
    auto at = [&](std::int32_t n, std::int32_t k) { // SinCosAt(n, k)
        TSinCos p;
        const Extended angle = n * w * (k * d + ArgStart);
        p.Sin = std::sin(angle);
        p.Cos = std::cos(angle);
        return p;
    };

    for (std::int32_t n = 0; n <= last; ++n) {
        THarmonic& h = r.Harmonics[n];
        if (Rule == TIntegrationRule::Trapezoid) {
            TSinCos cur = at(n, 0);
            for (std::int32_t k = 0; k < High; ++k) {
                const TSinCos next = at(n, k + 1);
                h.SinIntegral += f[k] * cur.Sin + f[k + 1] * next.Sin;
                h.CosIntegral += f[k] * cur.Cos + f[k + 1] * next.Cos;
                cur = next;
            }
            h.SinIntegral = h.SinIntegral / 2;
            h.CosIntegral = h.CosIntegral / 2;
        } else if (Rule == TIntegrationRule::Simpson) {
            std::int32_t j = 0;
            if (High % 2 != 0) {
                TSinCos p[5];
                for (int k = 0; k <= 4; ++k)
                    p[k] = at(n, k);
                h.SinEnds += f[0] * p[0].Sin + f[2] * p[2].Sin;
                h.SinMids += f[1] * p[1].Sin;
                h.CosEnds += f[0] * p[0].Cos + f[2] * p[2].Cos;
                h.CosMids += f[1] * p[1].Cos;
                h.SinCorrection =
                    (13 * (f[2] * p[2].Sin + f[3] * p[3].Sin) - f[1] * p[1].Sin - f[4] * p[4].Sin) /
                    24;
                h.CosCorrection =
                    (13 * (f[2] * p[2].Cos + f[3] * p[3].Cos) - f[1] * p[1].Cos - f[4] * p[4].Cos) /
                    24;
                j = 3;
            }
            TSinCos cur = at(n, j);
            do {
                const TSinCos mid = at(n, j + 1);
                const TSinCos next = at(n, j + 2);
                h.SinEnds += f[j] * cur.Sin + f[j + 2] * next.Sin;
                h.SinMids += f[j + 1] * mid.Sin;
                h.CosEnds += f[j] * cur.Cos + f[j + 2] * next.Cos;
                h.CosMids += f[j + 1] * mid.Cos;
                cur = next;
                j += 2;
            } while (j < High);
            h.SinIntegral = (4 * h.SinMids + h.SinEnds) / 3 + h.SinCorrection;
            h.CosIntegral = (4 * h.CosMids + h.CosEnds) / 3 + h.CosCorrection;
        }

        const Extended scale = 1 / Extended(High);
        h.SinCoef = n == 0 ? 0 : (h.SinIntegral * 2) * scale;
        h.CosCoef = n == 0 ? h.CosIntegral * scale : (h.CosIntegral * 2) * scale;
        h.Amp = std::sqrt(h.SinCoef * h.SinCoef + h.CosCoef * h.CosCoef);
        if (h.Amp <= TDTF03::AmplitudeFloor) {
            h.Amp = 0;
            h.Phi = 0;
        } else {
            h.Phi = std::atan2(h.CosCoef, h.SinCoef);
            if (h.Phi < 0)
                h.Phi += TDTF03::TwoPi;
            if (double(h.Phi) >= double(TDTF03::TwoPi)) // a tiny negative angle plus 2π
                h.Phi = 0;
        }
        if (h.Amp > r.MaxAmplitude)
            r.MaxAmplitude = h.Amp;
    }
    return r;
}
