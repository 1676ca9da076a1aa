#pragma once
// The canvas's own rasteriser: GDI's geometry written straight into 24-bit pixels.
// Qt's painter strokes wide pens and shapes text far too slowly for gauges that redraw
// on every reading, and its pixel rules are not GDI's; these few primitives are both.

#include "Canvas.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

class Raster {
public:
    Raster(uchar* bits, int bytesPerLine, int width, int height)
        : Bits(bits), Stride(bytesPerLine), W(width), H(height) {}

    QRect Bounds() const { return QRect(0, 0, W, H); }
    void Span(int y, int x0, int x1, TColor c); // x0..x1 inclusive, clipped
    void Fill(const QRect& r, TColor c);
    void Frame(const QRect& outer, const QRect& inner, TColor c); // outer minus inner
    void Plot(int x, int y, TColor c) {
        if (x >= 0 && y >= 0 && x < W && y < H) {
            uchar* p = Bits + std::ptrdiff_t(y) * Stride + x * 3;
            p[0] = uchar(c & 0xFF);
            p[1] = uchar((c >> 8) & 0xFF);
            p[2] = uchar((c >> 16) & 0xFF);
        }
    }
    void Blend(int x, int y, TColor c, int cover); // cover 0..255
    // A one-pixel line from (x0, y0) towards (x1, y1), leaving out the end pixel, stepped as
    // the platform steps it. Only the part inside the bitmap is walked, however far the end
    // points lie outside.
    void Line(int x0, int y0, int x1, int y1, TColor c);
    // Fallbacks for boxes too large to trace point by point (see ShapeTraceLimit): the
    // ellipse in the box by its equation, the pixels of rows outside the bitmap never visited.
    void Ellipse(const QRectF& box, int penWidth, TColor pen, bool fill, TColor brush);
    // The band of a wide-pen arc on the ellipse in the box: `width` pixels across its
    // outline, counter-clockwise from `startDeg` over `spanDeg`, cut square at the radials;
    // `solid` fills it to the centre (a sector).
    void Band(const QRectF& box, int width, double startDeg, double spanDeg, TColor c,
              bool solid = false);
    // One-to-one copy of src's rectangle to `to`, clipped; src must be RGB888.
    void Copy(const QPoint& to, const QImage& src, const QRect& from);

private:
    int ToPixel(double v) const;

    uchar* Bits;
    int Stride, W, H;
};

// ---- the platform's shape geometry (CanvasShapes.cpp)
//
// Every shape on a box is traced through one computation: the points of the ellipse that
// fills the box, found by an integer midpoint walk over its first quadrant and mirrored.
// An ellipse's outline is all of them, an arc or a pie the run between two radials, and the
// inside of an ellipse is the rows that walk bounds, so ellipse, arc and pie of one box cover
// the same pixels. Pens wider than a pixel paint a region: each segment as a band of the
// pen's width, a round disc at every joint and at both ends.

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
// The pixels a pen of `width` (> 1) covers along the polyline: a band per segment, a round
// disc at each point; `closed` joins the last point to the first.
void AddWidePolyline(PixelMask& mask, const std::vector<QPoint>& points, bool closed, int width);
// The pixels of one-pixel lines through the points, each leaving out its end point;
// `closed` adds the line from the last point back to the first.
void ThinPolyline(Raster& r, const std::vector<QPoint>& points, bool closed, TColor c);

// The glyphs of one font, rendered once as ink masks, with per-character advances.
// Text is laid out without kerning, as GDI does by default, so widths add up exactly.
class GlyphSet {
public:
    static const GlyphSet& For(const TFont& font);

    int Height() const { return LineHeight; }
    int Ascent() const { return Asc; }
    int Width(const QString& text) const;
    void Draw(Raster& r, int x, int y, const QString& text, TColor c) const;

private:
    struct Glyph {
        int Advance = 0;
        struct Dot {
            std::int16_t X, Y;
            std::uint8_t Cover; // 255 is full ink
        };
        std::vector<Dot> Ink; // pixels with ink, as offsets in the cell
    };
    explicit GlyphSet(const TFont& font);
    const Glyph& Get(char16_t ch) const;
    // The room a glyph's cell leaves for overhangs on either side of its advance.
    int CellPad() const { return LineHeight / 2 + 2; }

    QFont Font;
    int LineHeight = 0, Asc = 0;
    mutable std::vector<Glyph> Basic; // U+0000..U+04FF: Latin and Cyrillic
    mutable std::vector<bool> Ready;
    mutable std::vector<std::pair<char16_t, Glyph>> Others;
};
