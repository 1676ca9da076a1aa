// The rasteriser's ellipse and arc band by their equations, row by row, for boxes too large
// to trace point by point.

#include "CanvasRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A closed interval of x on one row; the integers inside are First()..Last().
struct Interval {
    double Lo, Hi;
    static constexpr double Inf = 1e300;
    bool Empty() const { return Lo > Hi; }
    Interval And(const Interval& o) const { return {std::max(Lo, o.Lo), std::min(Hi, o.Hi)}; }
    // The complement of a half-line is the opposite half-line (its edge point aside).
    Interval Not() const {
        constexpr double Eps = 1e-9;
        if (Lo <= -Inf && Hi >= Inf)
            return {Inf, -Inf};
        if (Empty())
            return {-Inf, Inf};
        return Lo <= -Inf ? Interval{Hi + Eps, Inf} : Interval{-Inf, Lo - Eps};
    }
    int First() const { return Lo <= -Inf ? INT32_MIN / 2 : int(std::ceil(Lo - 1e-9)); }
    int Last() const { return Hi >= Inf ? INT32_MAX / 2 : int(std::floor(Hi + 1e-9)); }
};

// The x with a * x + b >= 0.
Interval AtLeastZero(double a, double b) {
    constexpr double Inf = Interval::Inf;
    if (std::abs(a) < 1e-12)
        return b >= -1e-9 ? Interval{-Inf, Inf} : Interval{Inf, -Inf};
    return a > 0 ? Interval{-b / a, Inf} : Interval{-Inf, -b / a};
}

} // namespace

// A pixel coordinate computed in floating point, held within a margin around any bitmap so
// that a huge shape cannot overflow the integer.
int Raster::ToPixel(double v) const {
    return int(std::clamp(v, -2.0, double(W) + 2.0));
}

void Raster::Ellipse(const QRectF& box, int penWidth, TColor pen, bool fill, TColor brush) {
    // Pixel centres inside the continuous ellipse that fills the box edge to edge.
    const double cx = box.left() + (box.width() - 1) / 2.0;
    const double cy = box.top() + (box.height() - 1) / 2.0;
    const double rx = box.width() / 2.0, ry = box.height() / 2.0;
    const double irx = rx - penWidth, iry = ry - penWidth;
    auto halfWidth = [](double r1, double r2, double dy) {
        const double t = 1.0 - (dy * dy) / (r2 * r2);
        return t < 0 ? -1.0 : r1 * std::sqrt(t);
    };
    const int top = int(std::clamp(box.top(), -1.0, double(H)));
    const int bottom = int(std::clamp(box.top() + box.height() - 1, -1.0, double(H)));
    for (int y = std::max(top, 0); y <= std::min(bottom, H - 1); ++y) {
        const double dy = y - cy;
        const double ho = halfWidth(rx, ry, dy);
        if (ho < 0)
            continue;
        const int x0 = ToPixel(std::ceil(cx - ho - 1e-9)), x1 = ToPixel(std::floor(cx + ho + 1e-9));
        if (x0 > x1)
            continue;
        const double hi = (irx > 0 && iry > 0) ? halfWidth(irx, iry, dy) : -1.0;
        int i0 = x1 + 1, i1 = x1; // inner span, empty unless the row crosses the inside
        if (hi >= 0) {
            i0 = ToPixel(std::ceil(cx - hi - 1e-9));
            i1 = ToPixel(std::floor(cx + hi + 1e-9));
        }
        if (penWidth <= 0 || i0 > i1) {
            // The row is all outline, or there is no pen and the row is all inside.
            if (penWidth > 0)
                Span(y, x0, x1, pen);
            else if (fill)
                Span(y, x0, x1, brush);
            continue;
        }
        Span(y, x0, i0 - 1, pen);
        Span(y, i1 + 1, x1, pen);
        if (fill)
            Span(y, i0, i1, brush);
    }
}

void Raster::Band(const QRectF& box, int width, double startDeg, double spanDeg, TColor c,
                  bool solid) {
    const double cx = box.left() + (box.width() - 1) / 2.0;
    const double cy = box.top() + (box.height() - 1) / 2.0;
    // The pen runs along the ellipse through the centres of the box's edge pixels.
    const double rx = (box.width() - 1) / 2.0, ry = (box.height() - 1) / 2.0;
    const double half = width / 2.0;
    const double orx = rx + half, ory = ry + half;
    const double irx = solid ? 0.0 : std::max(0.0, rx - half);
    const double iry = solid ? 0.0 : std::max(0.0, ry - half);
    const double a0 = startDeg * M_PI / 180.0, a1 = (startDeg + spanDeg) * M_PI / 180.0;
    const double sx = std::cos(a0), sy = std::sin(a0), ex = std::cos(a1), ey = std::sin(a1);
    const int top = int(std::clamp(std::ceil(cy - ory), -1.0, double(H)));
    const int bottom = int(std::clamp(std::floor(cy + ory), -1.0, double(H)));
    for (int y = std::max(top, 0); y <= std::min(bottom, H - 1); ++y) {
        const double dy = y - cy;
        const double to = 1.0 - (dy * dy) / (ory * ory);
        if (to < 0)
            continue;
        const double ho = orx * std::sqrt(to);
        const double ti = (irx > 0 && iry > 0) ? 1.0 - (dy * dy) / (iry * iry) : -1.0;
        const double hi = ti > 0 ? irx * std::sqrt(ti) : -1.0;
        const int x0 = std::max(ToPixel(std::ceil(cx - ho)), 0);
        const int x1 = std::min(ToPixel(std::floor(cx + ho)), W - 1);
        // Pixels strictly inside the inner edge are skipped as one run.
        int i0 = x1 + 1, i1 = x1;
        if (hi >= 0) {
            i0 = ToPixel(std::floor(cx - hi)) + 1;
            i1 = ToPixel(std::ceil(cx + hi)) - 1;
        }
        // On one row each radial's side is a half-line of x, so the sweep is one interval
        // (span up to 180 degrees) or the outside of one (a larger span).
        const double vy = -dy;
        const Interval a = AtLeastZero(-sy, sy * cx + sx * vy); // counter-clockwise of start
        const Interval b = AtLeastZero(ey, -ey * cx - vy * ex); // clockwise of end
        auto run = [&](int from, int to) {
            if (from > to)
                return;
            if (spanDeg >= 360.0) {
                Span(y, from, to, c);
            } else if (spanDeg <= 180.0) {
                const Interval both = a.And(b);
                Span(y, std::max(from, both.First()), std::min(to, both.Last()), c);
            } else {
                const Interval neither = a.Not().And(b.Not());
                if (neither.Empty()) {
                    Span(y, from, to, c);
                } else {
                    Span(y, from, std::min(to, neither.First() - 1), c);
                    Span(y, std::max(from, neither.Last() + 1), to, c);
                }
            }
        };
        if (i0 > i1) {
            run(x0, x1);
        } else {
            run(x0, std::min(i0 - 1, x1));
            run(std::max(i1 + 1, x0), x1);
        }
    }
}
