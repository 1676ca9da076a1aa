// The canvas's lines and shapes: the pen and brush of the moment turned into the rasteriser's
// spans, outlines and wide-pen regions.

#include "Canvas.h"

#include "CanvasRaster.h"
#include "CanvasShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using i64 = std::int64_t;

// Angle of (x, y) seen from (cx, cy), counter-clockwise on screen, in degrees.
double ScreenAngle(double cx, double cy, double x, double y) {
    double a = std::atan2(cy - y, x - cx) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

// A box given by two corners in any order, right and bottom excluded, in 64 bits so that
// its width and height cannot overflow.
struct Box {
    i64 L, T, R, B;
    Box(int l, int t, int r, int b)
        : L(std::min(l, r)), T(std::min(t, b)), R(std::max(l, r)), B(std::max(t, b)) {}
    i64 W() const { return R - L; }
    i64 H() const { return B - T; }
    bool Empty() const { return L == R || T == B; }
    bool Traceable() const { return W() <= ShapeTraceLimit && H() <= ShapeTraceLimit; }
    QRect Pixels() const { return QRect(int(L), int(T), int(W()), int(H())); } // Traceable only
    QRectF Area() const { return QRectF(double(L), double(T), double(W()), double(H())); }
    // The part of the bitmap the box reaches with a pen `margin` pixels wide on its outline.
    QRect Reach(const Raster& r, i64 margin) const {
        const QRect b = r.Bounds();
        const i64 l = std::max<i64>(L - margin, b.left());
        const i64 t = std::max<i64>(T - margin, b.top());
        const i64 rr = std::min<i64>(R + margin, i64(b.right()) + 1);
        const i64 bb = std::min<i64>(B + margin, i64(b.bottom()) + 1);
        if (l >= rr || t >= bb)
            return QRect();
        return QRect(int(l), int(t), int(rr - l), int(bb - t));
    }
};

// The part of `reach` that a pen of `width` along the points can cover.
QRect PointsReach(const std::vector<QPoint>& points, int width, const QRect& reach) {
    if (points.empty())
        return QRect();
    int l = points[0].x(), r = l, t = points[0].y(), b = t;
    for (const QPoint& p : points) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    const int m = width / 2 + 2;
    return reach.intersected(QRect(QPoint(l - m, t - m), QPoint(r + m, b + m)));
}

// Start angle and counter-clockwise span, in degrees, of an arc from the radial through
// (x1, y1) to the radial through (x2, y2), from the box's centre; equal radials give the
// whole turn. Only the equation-based fallback for huge boxes needs angles.
std::pair<double, double> Sweep(const Box& box, int x1, int y1, int x2, int y2) {
    const i64 cx = box.L + box.W() / 2, cy = box.T + box.H() / 2; // rounded down, as traced
    const double start = ScreenAngle(double(cx), double(cy), x1, y1);
    double span = ScreenAngle(double(cx), double(cy), x2, y2) - start;
    if (span <= 0)
        span += 360.0;
    return {start, span};
}

} // namespace

void Canvas::MoveTo(int x, int y) {
    Pos = QPoint(x, y);
}

void Canvas::LineTo(int x, int y) {
    const QPoint from = Pos;
    const QPoint to(x, y);
    Pos = to;
    Record("line", {from.x(), from.y(), x, y});
    if (Pen.Style == TPenStyle::psClear)
        return;
    Raster r = Pixels();
    if (Pen.Width > 1) {
        // Round caps: even a line that does not move leaves the pen's dot.
        const Box box(from.x(), from.y(), to.x(), to.y());
        PixelMask mask(box.Reach(r, Pen.Width));
        if (mask.Empty())
            return;
        AddWidePolyline(mask, {from, to}, false, Pen.Width);
        mask.Paint(r, Pen.Color);
    } else {
        if (from == to)
            return;
        r.Line(from.x(), from.y(), to.x(), to.y(), Pen.Color);
    }
    Changed();
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
    Record("rect", {left, top, right, bottom});
    DrawRectangle(left, top, right, bottom);
}

void Canvas::DrawRectangle(int left, int top, int right, int bottom) {
    const Box box(left, top, right, bottom);
    if (box.Empty())
        return;
    Raster r = Pixels();
    const bool pen = Pen.Style != TPenStyle::psClear;
    const bool brush = Brush.Style == TBrushStyle::bsSolid;
    const int w = pen ? std::max(1, Pen.Width) : 0;
    const QRect reach = box.Reach(r, w);
    if (reach.isEmpty())
        return;
    // The outline runs through the box's edge pixels, (L, T) to (R - 1, B - 1).
    const i64 l = box.L, t = box.T, rr = box.R - 1, bb = box.B - 1;
    auto fill = [&](i64 x0, i64 y0, i64 x1, i64 y1) { // right and bottom excluded
        const QRect b = r.Bounds();
        x0 = std::max<i64>(x0, b.left());
        y0 = std::max<i64>(y0, b.top());
        x1 = std::min<i64>(x1, i64(b.right()) + 1);
        y1 = std::min<i64>(y1, i64(b.bottom()) + 1);
        if (x0 < x1 && y0 < y1)
            r.Fill(QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)), brush ? Brush.Color : 0);
    };
    if (!pen) {
        // Without a pen the brush covers the box less its right column and bottom row.
        if (brush)
            fill(l, t, rr, bb);
    } else if (w == 1) {
        if (brush)
            fill(l + 1, t + 1, rr, bb);
        // Each side leaves out its end pixel, which the next side draws; a box of one pixel
        // thus draws nothing at all.
        ThinPolyline(r,
                     {QPoint(int(rr), int(t)), QPoint(int(l), int(t)), QPoint(int(l), int(bb)),
                      QPoint(int(rr), int(bb))},
                     true, Pen.Color);
    } else {
        if (brush)
            fill(l, t, rr, bb);
        PixelMask mask(reach);
        // Sides far outside the reach are brought in to just beyond it: the sides are level or
        // upright, so the pixels inside stay the same, and no offset overflows an int.
        const i64 m = i64(w) + 2;
        auto cx = [&](i64 x) {
            return int(std::clamp<i64>(x, reach.left() - m, reach.right() + m));
        };
        auto cy = [&](i64 y) {
            return int(std::clamp<i64>(y, reach.top() - m, reach.bottom() + m));
        };
        AddWidePolyline(mask,
                        {QPoint(cx(rr), cy(t)), QPoint(cx(l), cy(t)), QPoint(cx(l), cy(bb)),
                         QPoint(cx(rr), cy(bb))},
                        true, w);
        mask.Paint(r, Pen.Color);
    }
    Changed();
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
    Record("ellipse", {left, top, right, bottom});
    const Box box(left, top, right, bottom);
    if (box.Empty())
        return;
    // Too narrow for a curve: the platform draws the rectangle.
    if (box.W() <= 2 || box.H() <= 2) {
        DrawRectangle(left, top, right, bottom);
        return;
    }
    Raster r = Pixels();
    const bool pen = Pen.Style != TPenStyle::psClear;
    const bool brush = Brush.Style == TBrushStyle::bsSolid;
    const int w = pen ? std::max(1, Pen.Width) : 0;
    const QRect reach = box.Reach(r, w);
    if (reach.isEmpty())
        return;
    if (!box.Traceable()) {
        r.Ellipse(box.Area(), w, Pen.Color, brush, Brush.Color);
        Changed();
        return;
    }
    const QRect pixels = box.Pixels();
    if (brush)
        ForEachEllipseRow(pixels, reach,
                          [&](int y, int x0, int x1) { r.Span(y, x0, x1 - 1, Brush.Color); });
    if (w == 1) {
        ThinPolyline(r, EllipseOutline(pixels), true, Pen.Color);
    } else if (w > 1) {
        PixelMask mask(reach);
        AddWidePolyline(mask, EllipseOutline(pixels), true, w);
        mask.Paint(r, Pen.Color);
    }
    Changed();
}

// Arc and Pie share the outline of the ellipse in their box; a pie closes it through the
// box's centre and fills the inside.
void Canvas::ArcOrPie(bool pie, int left, int top, int right, int bottom, int x1, int y1, int x2,
                      int y2) {
    Record(pie ? "pie" : "arc", {left, top, right, bottom, x1, y1, x2, y2});
    const Box box(left, top, right, bottom);
    if (box.Empty())
        return;
    const bool pen = Pen.Style != TPenStyle::psClear;
    const bool brush = pie && Brush.Style == TBrushStyle::bsSolid;
    if (!pen && !brush)
        return;
    Raster r = Pixels();
    const int w = pen ? std::max(1, Pen.Width) : 0;
    const QRect reach = box.Reach(r, w);
    if (reach.isEmpty())
        return;
    if (!box.Traceable()) {
        const auto [start, span] = Sweep(box, x1, y1, x2, y2);
        if (brush)
            r.Band(box.Area(), 1, start, span, Brush.Color, true);
        if (pen)
            r.Band(box.Area(), w, start, span, Pen.Color);
        Changed();
        return;
    }
    const QRect pixels = box.Pixels();
    std::vector<QPoint> points = ArcOutline(pixels, QPoint(x1, y1), QPoint(x2, y2));
    if (pie)
        points.emplace_back(int(box.L + box.W() / 2), int(box.T + box.H() / 2));
    if (points.size() < 2)
        return;
    if (brush)
        ForEachPolygonRow(points.data(), points.size(), true, reach,
                          [&](int y, int x0, int xe) { r.Span(y, x0, xe - 1, Brush.Color); });
    if (w == 1) {
        ThinPolyline(r, points, pie, Pen.Color);
    } else if (w > 1) {
        PixelMask mask(PointsReach(points, w, reach));
        AddWidePolyline(mask, points, pie, w);
        mask.Paint(r, Pen.Color);
    }
    Changed();
}

void Canvas::Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    ArcOrPie(false, left, top, right, bottom, x1, y1, x2, y2);
}

void Canvas::Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    ArcOrPie(true, left, top, right, bottom, x1, y1, x2, y2);
}

void Canvas::FillRect(const TRect& rect) {
    Record("fill", {rect.Left, rect.Top, rect.Right, rect.Bottom});
    Raster r = Pixels();
    const QRect area = Box(rect.Left, rect.Top, rect.Right, rect.Bottom).Reach(r, 0);
    if (area.isEmpty())
        return;
    r.Fill(area, Brush.Color);
    Changed();
}
