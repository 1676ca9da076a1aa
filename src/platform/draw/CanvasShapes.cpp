// The platform's shape geometry: ellipse points by an integer midpoint walk, the run of them
// between two radials, polygon insides by pixel centres, and wide pens as regions of bands
// and round discs. Coordinates are pixels; boxes reaching this code are at most
// ShapeTraceLimit across, so 64-bit products never overflow.

#include "CanvasRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

namespace {

using i64 = std::int64_t;

// a / b rounded up, for b > 0.
i64 CeilDiv(i64 a, i64 b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Half away from zero, as the platform rounds the corners of a wide segment.
int RoundAway(double v) {
    return int(v > 0 ? v + 0.5 : v - 0.5);
}

// The integer midpoint walk over the first quadrant of the ellipse that fills a w x h box,
// from the middle row outwards: each step moves one pixel in x, in y or in both, chosen by the
// sign of an integer error term, so a box always gives the same pixels. The outline and the
// inside of every shape on a box follow this one walk.
class QuadrantWalk {
public:
    QuadrantWalk(int w, int h)
        : A(w - 1), B(h - 1), Asq(8 * A * A), Bsq(8 * B * B), Dx(4 * B * B * (1 - A)),
          Dy(4 * A * A * (1 + B % 2)), Err(Dx + Dy + A * A * (B % 2)) {}
    // Steps once; says whether the walk moved across (x) and along (y, away from the middle).
    void Step(bool& acrossX, bool& alongY) {
        const i64 e2 = 2 * Err;
        acrossX = e2 >= Dx;
        alongY = e2 <= Dy;
        if (acrossX) {
            Dx += Bsq;
            Err += Dx;
        }
        if (alongY) {
            Dy += Asq;
            Err += Dy;
        }
    }

private:
    i64 A, B, Asq, Bsq, Dx, Dy, Err;
};

// The first quadrant's points in box coordinates, y counted downwards from the box's middle
// row: from (w - 1, h / 2), the right end of the middle row, to x = w / 2.
std::vector<QPoint> EllipseQuadrant(int w, int h) {
    QuadrantWalk walk(w, h);
    std::vector<QPoint> points;
    points.reserve(std::size_t(w + h) / 2 + 2);
    QPoint p(w - 1, h / 2);
    while (p.x() >= w / 2) {
        points.push_back(p);
        bool x = false, y = false;
        walk.Step(x, y);
        p.rx() -= x;
        p.ry() += y;
    }
    return points;
}

// Index along the closed walk of four quadrants (0 .. 4 * count) where the radial through
// (x, y), relative to the centre with y upwards, meets the ellipse.
int RadialIndex(const std::vector<QPoint>& q, i64 x, i64 y) {
    const int count = int(q.size());
    int i = 0;
    if (y >= 0) {
        if (x >= 0) {
            while (i < count && !(q[i].x() * y <= q[i].y() * x))
                ++i;
            return i;
        }
        while (i < count && !(q[i].x() * y < q[i].y() * -x))
            ++i;
        return 2 * count - i;
    }
    if (x >= 0) {
        while (i < count && !(q[i].x() * -y <= q[i].y() * x))
            ++i;
        return 4 * count - i;
    }
    while (i < count && !(q[i].x() * -y < q[i].y() * -x))
        ++i;
    return 2 * count + i;
}

// The region of a round pen's disc, as rows relative to the pen's point, built like the
// inside of an ellipse in the box (-(w / 2), -(w / 2)) .. ((w + 1) / 2 + 1) with the
// platform's region rule (right and bottom one pixel in).
struct DiscRow {
    int Y, X0, X1; // X0 <= x < X1
};
const std::vector<DiscRow>& Disc(int width) {
    static std::map<int, std::vector<DiscRow>> discs;
    auto it = discs.find(width);
    if (it != discs.end())
        return it->second;
    std::vector<DiscRow> rows;
    const int l = -(width / 2), t = -(width / 2);
    const int r = (width + 1) / 2 + 1, b = (width + 1) / 2 + 1;
    ForEachEllipseRow(QRect(QPoint(l, t), QPoint(r - 2, b - 2)),
                      QRect(l - 1, t - 1, r - l + 2, b - t + 2), [&](int y, int x0, int x1) {
                          rows.push_back({y, x0, x1});
                      });
    return discs.emplace(width, std::move(rows)).first->second;
}

void AddRows(PixelMask& mask, const QPoint& at, const std::vector<DiscRow>& rows) {
    for (const DiscRow& row : rows)
        mask.AddSpan(at.y() + row.Y, at.x() + row.X0, at.x() + row.X1);
}

void AddDisc(PixelMask& mask, const QPoint& at, int width) {
    AddRows(mask, at, Disc(width));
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

void AddWideSegment(PixelMask& mask, const QPoint& p1, const QPoint& p2, int width);

// A step to a neighbouring point (the steps of an ellipse's walk) and the pen's disc at its
// start make one of nine shapes for a pen width: computed once, as rows relative to the start.
const std::vector<DiscRow>& StepStamp(int width, int dx, int dy) {
    static std::map<std::tuple<int, int, int>, std::vector<DiscRow>> shapes;
    const auto key = std::make_tuple(width, dx, dy);
    auto it = shapes.find(key);
    if (it != shapes.end())
        return it->second;
    const int m = width + 4;
    PixelMask cell(QRect(-m, -m, 2 * m + 1, 2 * m + 1));
    AddDisc(cell, QPoint(0, 0), width);
    if (dx != 0 || dy != 0)
        AddWideSegment(cell, QPoint(0, 0), QPoint(dx, dy), width);
    std::vector<DiscRow> rows;
    cell.ForEachRun([&](int y, int x0, int x1) { rows.push_back({y, x0, x1}); });
    return shapes.emplace(key, std::move(rows)).first->second;
}

// One segment of a wide pen: a rectangle when it is level or upright, else the quadrangle
// of its two offset edges, each half of the width rounded as the platform rounds it.
void AddWideSegment(PixelMask& mask, const QPoint& p1, const QPoint& p2, int width) {
    const int dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
    if (dx == 0 && dy == 0)
        return;
    if (dy == 0) {
        const int top = p1.y() - width / 2;
        mask.AddRect(std::min(p1.x(), p2.x()), top, std::max(p1.x(), p2.x()), top + width);
        return;
    }
    if (dx == 0) {
        const int left = p1.x() - width / 2;
        mask.AddRect(left, std::min(p1.y(), p2.y()), left + width, std::max(p1.y(), p2.y()));
        return;
    }
    const double len = std::hypot(double(dx), double(dy));
    const double wx = width * std::abs(dy) / len, wy = width * std::abs(dx) / len;
    QPoint narrow(RoundAway(wx / 2), RoundAway(wy / 2));
    QPoint wide(RoundAway((wx + 1) / 2), RoundAway((wy + 1) / 2));
    if (dx < 0) {
        wide.ry() = -wide.y();
        narrow.ry() = -narrow.y();
    }
    if (dy < 0) {
        std::swap(narrow, wide);
        wide.rx() = -wide.x();
        narrow.rx() = -narrow.x();
    }
    const QPoint quad[4] = {
        {p1.x() - narrow.x(), p1.y() + narrow.y()},
        {p1.x() + wide.x(), p1.y() - wide.y()},
        {p2.x() + wide.x(), p2.y() - wide.y()},
        {p2.x() - narrow.x(), p2.y() + narrow.y()},
    };
    SmallPolygonRows(quad, 4, false, mask.Clip(),
                     [&](int y, int x0, int x1) { mask.AddSpan(y, x0, x1); });
}

} // namespace

PixelMask::PixelMask(const QRect& clip) : Area(clip) {
    if (!Area.isEmpty())
        Bits.assign(std::size_t(Area.width()) * std::size_t(Area.height()), 0);
}

void PixelMask::AddRect(int left, int top, int right, int bottom) {
    for (int y = std::max(top, Area.top()); y < std::min(bottom, Area.bottom() + 1); ++y)
        AddSpan(y, left, right);
}

void PixelMask::ForEachRun(const std::function<void(int, int, int)>& run) const {
    if (Area.isEmpty())
        return;
    const int w = Area.width();
    for (int y = 0; y < Area.height(); ++y) {
        const std::uint8_t* row = Bits.data() + std::size_t(y) * std::size_t(w);
        int x = 0;
        while (x < w) {
            // Runs of empty pixels are skipped eight at a time.
            std::uint64_t word = 0;
            while (x + 8 <= w && (std::memcpy(&word, row + x, 8), word == 0))
                x += 8;
            while (x < w && !row[x])
                ++x;
            const int from = x;
            while (x < w && row[x])
                ++x;
            if (x > from)
                run(Area.top() + y, Area.left() + from, Area.left() + x);
        }
    }
}

void PixelMask::Paint(Raster& r, TColor c) const {
    ForEachRun([&](int y, int x0, int x1) { r.Span(y, x0, x1 - 1, c); });
}

std::vector<QPoint> EllipseOutline(const QRect& box) {
    const int w = box.width(), h = box.height();
    const int left = box.left(), top = box.top();
    const int right = left + w, bottom = top + h; // excluded
    std::vector<QPoint> q = EllipseQuadrant(w, h);
    const int count = int(q.size());
    std::vector<QPoint> points(std::size_t(count) * 4);
    for (int i = 0; i < count; ++i)
        points[i] = QPoint(right - w + q[i].x(), top + h - 1 - q[i].y());
    // Mirrored left to right, then top to bottom; a middle column or row that the walk
    // reaches on the box's own centre line is not doubled.
    int end = 2 * count - 1;
    if (w % 2)
        --end;
    for (int i = 0; i < count; ++i)
        points[end - i] = QPoint(left + right - 1 - points[i].x(), points[i].y());
    const int half = end + 1;
    end = 2 * half - 1;
    if (h % 2)
        --end;
    for (int i = 0; i < half; ++i)
        points[end - i] = QPoint(points[i].x(), top + bottom - 1 - points[i].y());
    points.resize(std::size_t(end) + 1);
    return points;
}

std::vector<QPoint> ArcOutline(const QRect& box, QPoint start, QPoint end) {
    const int w = box.width(), h = box.height();
    const int left = box.left(), top = box.top();
    const int right = left + w, bottom = top + h; // excluded
    std::vector<QPoint> q = EllipseQuadrant(w, h);
    const int count = int(q.size());
    for (QPoint& p : q)
        p -= QPoint(w / 2, h / 2);
    // The radials run from the box's centre (rounded down); y turns upwards so that
    // counter-clockwise on screen is counter-clockwise in the walk.
    const i64 cx = left + w / 2, cy = top + h / 2;
    const int from = RadialIndex(q, start.x() - cx, -(start.y() - cy));
    int to = RadialIndex(q, end.x() - cx, -(end.y() - cy));
    if (to <= from)
        to += 4 * count;
    std::vector<QPoint> points;
    points.reserve(std::size_t(to - from));
    for (int i = from; i < to; ++i) {
        const int j = i % count, k = count - 1 - j;
        switch ((i / count) % 4) {
        case 0:
            points.emplace_back(left + w / 2 + q[j].x(), bottom - 1 - h / 2 - q[j].y());
            break;
        case 1:
            points.emplace_back(right - 1 - w / 2 - q[k].x(), bottom - 1 - h / 2 - q[k].y());
            break;
        case 2:
            points.emplace_back(right - 1 - w / 2 - q[j].x(), top + h / 2 + q[j].y());
            break;
        default:
            points.emplace_back(left + w / 2 + q[k].x(), top + h / 2 + q[k].y());
            break;
        }
    }
    return points;
}

void ForEachEllipseRow(const QRect& box, const QRect& clip,
                       const std::function<void(int, int, int)>& span) {
    // The region of the box (left, top)..(right, bottom), right and bottom excluded, with
    // rows bounded by the same midpoint walk as the outline.
    const int left = box.left(), top = box.top();
    const int right = left + box.width(), bottom = top + box.height();
    const int ew = right - left, eh = bottom - top;
    auto put = [&](int y, int x0, int x1) {
        if (y >= clip.top() && y <= clip.bottom() && x0 < x1)
            span(y, x0, x1);
    };
    if (ew < 2 || eh < 2) {
        for (int y = top; y < bottom; ++y)
            put(y, left, right);
        return;
    }
    // Rows the walk does not reach (the pointed ends of a very narrow ellipse) stay empty.
    std::vector<std::pair<int, int>> rows(std::size_t(eh) + 1, {left, left});
    QuadrantWalk walk(ew, eh);
    const int b = eh - 1;
    int x = 0, y = eh / 2;
    rows[std::size_t(y)] = {left, right};
    while (x <= ew / 2) {
        bool across = false, along = false;
        walk.Step(across, along);
        x += across;
        if (along && ++y <= eh)
            rows[std::size_t(y)] = {left + x, right - x};
    }
    // Rows above the middle mirror those below it; the middle row reaches up to the top.
    for (int i = 0; i < eh; ++i) {
        const auto [x0, x1] = i < eh / 2 ? rows[std::size_t(b - i)] : rows[std::size_t(i)];
        const int rowTop = i < eh / 2 ? top + i : bottom - eh + i;
        if (i == eh / 2) {
            for (int yy = top + eh / 2; yy <= rowTop; ++yy)
                put(yy, x0, x1);
        } else {
            put(rowTop, x0, x1);
        }
    }
}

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

void AddWidePolyline(PixelMask& mask, const std::vector<QPoint>& points, bool closed, int width) {
    if (points.empty())
        return;
    // Every point gets the pen's disc: round joins inside, round caps at the two ends. A step
    // to a neighbouring point and the disc before it are stamped together.
    const std::vector<DiscRow>* stamps[3][3];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            stamps[dy + 1][dx + 1] = &StepStamp(width, dx, dy);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const QPoint& p = points[i];
        const bool last = i + 1 == n;
        if (last && !closed) {
            AddDisc(mask, p, width);
            break;
        }
        const QPoint& q = points[last ? 0 : i + 1];
        // In 64 bits: the points of a far-off shape may lie at the ends of the int range.
        const std::int64_t dx = std::int64_t(q.x()) - p.x(), dy = std::int64_t(q.y()) - p.y();
        if (std::abs(dx) <= 1 && std::abs(dy) <= 1) {
            AddRows(mask, p, *stamps[dy + 1][dx + 1]);
        } else {
            AddDisc(mask, p, width);
            AddWideSegment(mask, p, q, width);
        }
    }
}

void ThinPolyline(Raster& r, const std::vector<QPoint>& points, bool closed, TColor c) {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + (closed ? 0 : 1) < n && n > 1; ++i) {
        const QPoint& a = points[i];
        const QPoint& b = points[(i + 1) % n];
        // Neighbouring points, as an ellipse's are: the line is its start pixel.
        if (std::abs(std::int64_t(b.x()) - a.x()) <= 1 &&
            std::abs(std::int64_t(b.y()) - a.y()) <= 1) {
            if (a != b)
                r.Plot(a.x(), a.y(), c);
        } else {
            r.Line(a.x(), a.y(), b.x(), b.y(), c);
        }
    }
}
