// The rasteriser's one-pixel line, stepped as the platform steps it.

#include "CanvasRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using i64 = std::int64_t;

// The platform's stepping of a line that is neither level nor upright: along the major axis
// one pixel at a time, a step on the minor axis when the error term says so, with ties broken
// towards the start in four of the eight directions. The k-th pixel's minor offset has a
// closed form, so a walk can start and stop at the bitmap's edges.
struct LineSteps {
    bool XMajor;
    i64 Major, Minor;           // the deltas' sizes along the two axes
    i64 Tie;                    // 1 where a tie steps on the minor axis, else 0
    int MajorStep, MinorStep;   // +1 or -1
    i64 MajorStart, MinorStart; // the first pixel

    LineSteps(int x0, int y0, int x1, int y1) {
        const i64 dx = i64(x1) - x0, dy = i64(y1) - y0;
        XMajor = std::abs(dx) > std::abs(dy);
        const int octant = dy > 0 ? (dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3))
                                  : (dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7));
        Tie = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
        Major = XMajor ? std::abs(dx) : std::abs(dy);
        Minor = XMajor ? std::abs(dy) : std::abs(dx);
        MajorStep = (XMajor ? dx : dy) > 0 ? 1 : -1;
        MinorStep = (XMajor ? dy : dx) > 0 ? 1 : -1;
        MajorStart = XMajor ? x0 : y0;
        MinorStart = XMajor ? y0 : x0;
    }
    // The minor coordinate of pixel k. 2 k minor reaches 2^65 for a line across the whole
    // integer range: 128-bit products.
    i64 MinorAt(i64 k) const {
        const __int128 num = __int128(2) * k * Minor - Major + Tie, den = 2 * Major;
        return MinorStart + MinorStep * i64(num >= 0 ? (num + den - 1) / den : -((-num) / den));
    }
    // The error term of the walk at pixel k, whose minor coordinate is m; it stays within a few
    // times the deltas.
    i64 ErrorAt(i64 k, i64 m) const {
        return i64(__int128(2) * Minor - Major + __int128(2) * k * Minor -
                   __int128(2) * ((m - MinorStart) * MinorStep) * Major);
    }
};

// Pixels First..Last of a walk; the first one's minor coordinate.
struct StepRange {
    i64 First, Last, FirstMinor;
};

// The pixels of the walk (k = 0 .. Major - 1, the end point left out) that lie on a bitmap
// majorLimit pixels along the major axis and minorLimit along the minor one; none when the
// line misses it.
std::optional<StepRange> VisibleSteps(const LineSteps& s, i64 majorLimit, i64 minorLimit) {
    i64 kFirst = 0, kLast = s.Major - 1;
    // The major coordinate within 0 .. majorLimit - 1.
    if (s.MajorStep > 0) {
        kFirst = std::max<i64>(kFirst, -s.MajorStart);
        kLast = std::min(kLast, majorLimit - 1 - s.MajorStart);
    } else {
        kFirst = std::max(kFirst, s.MajorStart - (majorLimit - 1));
        kLast = std::min(kLast, s.MajorStart);
    }
    if (kFirst > kLast)
        return std::nullopt;
    // The minor coordinate moves monotonically with k: bisect for the first and last pixel
    // inside the bitmap on that axis too.
    auto before = [&](i64 k) { // the pixel lies before the bitmap along the walk
        const i64 m = s.MinorAt(k);
        return s.MinorStep > 0 ? m < 0 : m >= minorLimit;
    };
    auto after = [&](i64 k) {
        const i64 m = s.MinorAt(k);
        return s.MinorStep > 0 ? m >= minorLimit : m < 0;
    };
    i64 lo = kFirst, hi = kLast + 1; // first k not before the bitmap
    while (lo < hi) {
        const i64 mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    kFirst = lo;
    hi = kLast + 1; // first k after the bitmap
    while (lo < hi) {
        const i64 mid = lo + (hi - lo) / 2;
        if (after(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    kLast = lo - 1;
    if (kFirst > kLast)
        return std::nullopt;
    const i64 m = s.MinorAt(kFirst);
    if (m < 0 || m >= minorLimit)
        return std::nullopt;
    return StepRange{kFirst, kLast, m};
}

// The platform's line walk over the pixels of `range`.
void WalkLine(Raster& r, const LineSteps& s, StepRange range, TColor c) {
    i64 a = s.MajorStart + s.MajorStep * range.First;
    i64 m = range.FirstMinor;
    i64 err = s.ErrorAt(range.First, m);
    // Copies: the pixels written in the loop could otherwise alias the steps.
    const bool xMajor = s.XMajor;
    const i64 major = s.Major, minor = s.Minor, tie = s.Tie;
    const int majorStep = s.MajorStep, minorStep = s.MinorStep;
    for (i64 k = range.First; k <= range.Last; ++k) {
        if (xMajor)
            r.Plot(int(a), int(m), c);
        else
            r.Plot(int(m), int(a), c);
        if (err + tie > 0) {
            m += minorStep;
            err += 2 * minor - 2 * major;
        } else {
            err += 2 * minor;
        }
        a += majorStep;
    }
}

} // namespace

void Raster::Line(int x0, int y0, int x1, int y1, TColor c) {
    if (y0 == y1) {
        if (x0 != x1)
            Span(y0, x0 < x1 ? x0 : x1 + 1, x0 < x1 ? x1 - 1 : x0, c);
        return;
    }
    if (x0 == x1) {
        const int top = std::max(y0 < y1 ? y0 : y1 + 1, 0);
        const int bottom = std::min(y0 < y1 ? y1 - 1 : y0, H - 1);
        for (int y = top; y <= bottom; ++y)
            Plot(x0, y, c);
        return;
    }
    const LineSteps steps(x0, y0, x1, y1);
    const bool inside =
        x0 >= 0 && x0 < W && y0 >= 0 && y0 < H && x1 >= 0 && x1 < W && y1 >= 0 && y1 < H;
    if (inside) {
        WalkLine(*this, steps, {0, steps.Major - 1, steps.MinorStart}, c);
        return;
    }
    const std::optional<StepRange> visible =
        steps.XMajor ? VisibleSteps(steps, W, H) : VisibleSteps(steps, H, W);
    if (visible)
        WalkLine(*this, steps, *visible, c);
}
