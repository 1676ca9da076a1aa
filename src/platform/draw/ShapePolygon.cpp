// The rows of a polygon's inside: the pixels whose centres it holds, by the winding or
// even-odd rule.

#include "CanvasShapes.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using i64 = std::int64_t;

// a / b rounded up, for b > 0.
i64 CeilDiv(i64 a, i64 b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// A polygon edge that crosses rows, oriented downwards: it covers the rows from its upper
// end to just above its lower end. Dir says which way it ran (winding rule).
struct PolygonEdge {
    int Top, Bottom; // rows Top .. Bottom - 1
    int X0;          // x at the upper end
    i64 Dx, Dy;      // towards the lower end, Dy > 0
    int Dir;
    // False for a level edge, which crosses no row.
    static bool From(QPoint a, QPoint b, PolygonEdge& e) {
        if (a.y() == b.y())
            return false;
        int dir = 1;
        if (a.y() > b.y()) {
            std::swap(a, b);
            dir = -1;
        }
        e = {a.y(), b.y(), a.x(), i64(b.x()) - a.x(), i64(b.y()) - a.y(), dir};
        return true;
    }
    // The first pixel at or right of the exact crossing with row y.
    int XAt(int y) const {
        return int(
            std::clamp<i64>(X0 + CeilDiv(i64(y - Top) * Dx, Dy), INT32_MIN / 2, INT32_MAX / 2));
    }
};

struct Crossing {
    int X, Dir;
};

// The spans of one row from its crossings sorted by x, by the winding or even-odd rule.
template <typename Span>
void CrossingSpans(int y, const Crossing* xs, std::size_t count, bool winding, const QRect& clip,
                   Span&& span) {
    int wind = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        wind += winding ? xs[i].Dir : 1;
        const bool inside = winding ? wind != 0 : (wind % 2) != 0;
        if (inside && xs[i].X < xs[i + 1].X)
            span(y, std::max(xs[i].X, clip.left()), std::min(xs[i + 1].X, clip.right() + 1));
    }
}

// A polygon of a few points (a wide pen's segment): every edge tested on every row, with no
// tables to build.
template <typename Span>
void SmallPolygonRows(const QPoint* points, std::size_t n, bool winding, const QRect& clip,
                      Span&& span) {
    PolygonEdge edges[8];
    std::size_t count = 0;
    int top = INT32_MAX, bottom = INT32_MIN;
    for (std::size_t i = 0; i < n && count < 8; ++i)
        if (PolygonEdge::From(points[i], points[(i + 1) % n], edges[count])) {
            top = std::min(top, edges[count].Top);
            bottom = std::max(bottom, edges[count].Bottom);
            ++count;
        }
    Crossing xs[8];
    for (int y = std::max(top, clip.top()); y < std::min(bottom, clip.bottom() + 1); ++y) {
        std::size_t found = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (y < edges[i].Top || y >= edges[i].Bottom)
                continue;
            const int x = edges[i].XAt(y);
            std::size_t k = found++; // insertion by x
            while (k > 0 && xs[k - 1].X > x) {
                xs[k] = xs[k - 1];
                --k;
            }
            xs[k] = {x, edges[i].Dir};
        }
        CrossingSpans(y, xs, found, winding, clip, span);
    }
}

} // namespace

void ForEachPolygonRow(const QPoint* points, std::size_t n, bool winding, const QRect& clip,
                       const std::function<void(int, int, int)>& span) {
    if (n < 3 || clip.isEmpty())
        return;
    if (n <= 8) {
        SmallPolygonRows(points, n, winding, clip, span);
        return;
    }
    // A pixel is inside when its centre (its integer point) is. The edges are met in order
    // of their upper ends and dropped below their lower ends, so a row looks only at the few
    // edges that cross it.
    thread_local std::vector<PolygonEdge> edges;
    thread_local std::vector<std::size_t> active;
    thread_local std::vector<Crossing> xs;
    edges.clear();
    PolygonEdge e{};
    for (std::size_t i = 0; i < n; ++i)
        if (PolygonEdge::From(points[i], points[(i + 1) % n], e) && e.Bottom > clip.top() &&
            e.Top <= clip.bottom())
            edges.push_back(e);
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(),
              [](const PolygonEdge& l, const PolygonEdge& r) { return l.Top < r.Top; });
    int yEnd = edges[0].Bottom;
    for (const PolygonEdge& edge : edges)
        yEnd = std::max(yEnd, edge.Bottom);
    yEnd = std::min(yEnd, clip.bottom() + 1);
    active.clear();
    std::size_t next = 0;
    for (int y = std::max(edges[0].Top, clip.top()); y < yEnd; ++y) {
        while (next < edges.size() && edges[next].Top <= y)
            active.push_back(next++);
        xs.clear();
        std::size_t keep = 0;
        for (const std::size_t k : active) {
            const PolygonEdge& edge = edges[k];
            if (edge.Bottom <= y)
                continue; // finished: dropped from the active list
            active[keep++] = k;
            xs.push_back({edge.XAt(y), edge.Dir});
        }
        active.resize(keep);
        std::sort(xs.begin(), xs.end(),
                  [](const Crossing& l, const Crossing& r) { return l.X < r.X; });
        CrossingSpans(y, xs.data(), xs.size(), winding, clip, span);
    }
}

void AddSmallPolygon(PixelMask& mask, const QPoint* points, std::size_t count) {
    SmallPolygonRows(points, count, false, mask.Clip(),
                     [&](int y, int x0, int x1) { mask.AddSpan(y, x0, x1); });
}
