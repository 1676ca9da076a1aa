/*
 * Builds a window's weights and the two figures derived from them, an amplitude correction and a
 * noise bandwidth. MakeWindowShape takes the weights from a cosine series, or all ones for the
 * rectangular window, then sums them in one pass. There are high + 1 weights, both ends included,
 * and high has to be at least 1 because it is used as a divisor.
 */
#include "WindowFunctions.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

// w(k) = Σ c(m)·cos(m·z); the cosine series of each window, c(0) first.
std::vector<Extended> CosineSeries(int high, const Extended* c, int count) {
    std::vector<Extended> w(std::size_t(high) + 1);
    for (int k = 0; k <= high; ++k) {
        // k taken modulo high, so that the last weight is the first one exactly.
        const Extended z = 2 * std::numbers::pi_v<Extended> * Extended(k % high) / high;
        Extended sum = 0;
        for (int m = 0; m < count; ++m)
            sum += c[m] * std::cos(Extended(m) * z);
        w[std::size_t(k)] = sum;
    }
    return w;
}

std::vector<Extended> Weights(TWindowFunction function, int high) {
    switch (function) {
    case TWindowFunction::Hann: {
        static constexpr std::array<Extended, 2> HannTerms = {0.5L, -0.5L};
        return CosineSeries(high, HannTerms.data(), int(HannTerms.size()));
    }
    case TWindowFunction::FlatTop: {
        static constexpr std::array<Extended, 5> Hft95Terms = {1.0L, -1.9383379L, 1.3045202L,
                                                               -0.4028270L, 0.0350665L};
        return CosineSeries(high, Hft95Terms.data(), int(Hft95Terms.size()));
    }
    case TWindowFunction::Rectangular:
        break;
    }
    // Reached for the rectangular window, whose weights are all 1.
    return std::vector<Extended>(std::size_t(high) + 1, 1);
}

} // namespace

TWindowShape MakeWindowShape(TWindowFunction function, int high) {
    TWindowShape shape;
    shape.Function = function;
    shape.Weights = Weights(function, high);
    const std::vector<Extended>& w = shape.Weights;
    Extended trapezoid = (w.front() + w.back()) / 2;
    Extended sum = 0;
    Extended squares = 0;
    // The loop stops before the last weight, which repeats the first; the trapezoid sum instead
    // counts each end by half.
    for (int k = 0; k < high; ++k) {
        if (k > 0)
            trapezoid += w[std::size_t(k)];
        sum += w[std::size_t(k)];
        squares += w[std::size_t(k)] * w[std::size_t(k)];
    }
    shape.AmplitudeCorrection = function == TWindowFunction::Rectangular ? 1 : high / trapezoid;
    // For Hann with high = 4 the weights are 0, 0.5, 1, 0.5, 0. The trapezoid is 2, so the
    // correction is 4 / 2 = 2; the squares add up to 1.5, so the bandwidth is 4 · 1.5 / 2² = 1.5.
    shape.NoiseBandwidth = double(high * squares / (sum * sum));
    return shape;
}
