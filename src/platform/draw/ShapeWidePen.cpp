// The pens along a polyline: one pixel wide as lines, wider as regions (a band per segment
// and the pen's round disc at every point) gathered in a pixel mask and painted at the end.

#include "CanvasShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

namespace {

// Half away from zero, as the platform rounds the corners of a wide segment.
int RoundAway(double v) {
    return int(v > 0 ? v + 0.5 : v - 0.5);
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
    AddSmallPolygon(mask, quad, 4);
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
