#pragma once
// The platform's shape geometry, for the canvas's own rasteriser.
//
// Every shape on a box is traced through one computation: the points of the ellipse that
// fills the box, found by an integer midpoint walk over its first quadrant and mirrored.
// An ellipse's outline is all of them, an arc or a pie the run between two radials, and the
// inside of an ellipse is the rows that walk bounds, so ellipse, arc and pie of one box cover
// the same pixels. Pens wider than a pixel paint a region: each segment as a band of the
// pen's width, a round disc at every joint and at both ends.

#include "CanvasRaster.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Boxes up to this size are traced point by point; larger ones (far larger than any bitmap
// the program draws on) fall back to the equation of the ellipse, row by row.
constexpr std::int64_t ShapeTraceLimit = 1 << 16;

// A set of pixels inside a clip rectangle, painted in one colour at the end.
class PixelMask {
public:
    explicit PixelMask(const QRect& clip);
    const QRect& Clip() const { return Area; }
    bool Empty() const { return Area.isEmpty(); }
    void AddSpan(int y, int x0, int x1) { // x0 <= x < x1
        if (y < Area.top() || y > Area.bottom())
            return;
        x0 = std::max(x0, Area.left());
        x1 = std::min(x1, Area.right() + 1);
        if (x0 >= x1)
            return;
        std::uint8_t* row = Bits.data() + std::size_t(y - Area.top()) * std::size_t(Area.width());
        std::fill(row + (x0 - Area.left()), row + (x1 - Area.left()), std::uint8_t(1));
    }
    void AddRect(int left, int top, int right, int bottom); // right and bottom excluded
    // Calls `run`(y, x0, x1) for each run of set pixels, x0 <= x < x1, row by row.
    void ForEachRun(const std::function<void(int, int, int)>& run) const;
    void Paint(Raster& r, TColor c) const;

private:
    QRect Area;
    std::vector<std::uint8_t> Bits;
};

// The closed outline of the ellipse filling the box (box.left()..box.right() pixels),
// counter-clockwise from the right end of its middle row.
std::vector<QPoint> EllipseOutline(const QRect& box);
// The points of the same ellipse counter-clockwise from the radial through `start` to the
// radial through `end` (equal radials give the whole ellipse), in order.
std::vector<QPoint> ArcOutline(const QRect& box, QPoint start, QPoint end);
// Calls `span`(y, x0, x1) with x0 <= x < x1 for every row of the inside of the ellipse that
// fills the box, the rows of `clip` only.
void ForEachEllipseRow(const QRect& box, const QRect& clip,
                       const std::function<void(int, int, int)>& span);
// Calls `span`(y, x0, x1) for the pixels whose centres lie inside the polygon (winding or
// even-odd rule): left edges in, right edges out, top in, bottom out; the rows of `clip` only.
void ForEachPolygonRow(const QPoint* points, std::size_t count, bool winding, const QRect& clip,
                       const std::function<void(int, int, int)>& span);
// Adds the pixels inside a polygon of at most 8 points (even-odd rule, as ForEachPolygonRow)
// to the mask, within its clip.
void AddSmallPolygon(PixelMask& mask, const QPoint* points, std::size_t count);
// The pixels a pen of `width` (> 1) covers along the polyline: a band per segment, a round
// disc at each point; `closed` joins the last point to the first.
void AddWidePolyline(PixelMask& mask, const std::vector<QPoint>& points, bool closed, int width);
// The pixels of one-pixel lines through the points, each leaving out its end point;
// `closed` adds the line from the last point back to the first.
void ThinPolyline(Raster& r, const std::vector<QPoint>& points, bool closed, TColor c);
