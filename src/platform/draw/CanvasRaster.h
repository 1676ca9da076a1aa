#pragma once
// The canvas's own rasteriser: GDI's geometry written straight into 24-bit pixels.
// Qt's painter strokes wide pens and shapes text far too slowly for gauges that redraw
// on every reading, and its pixel rules are not GDI's; these few primitives are both.

#include "Colors.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <cstddef>

class Raster {
public:
    Raster(uchar* bits, int bytesPerLine, int width, int height)
        : Bits(bits), Stride(bytesPerLine), W(width), H(height) {}

    QRect Bounds() const { return QRect(0, 0, W, H); }
    void Span(int y, int x0, int x1, TColor c); // x0..x1 inclusive, clipped
    void Fill(const QRect& r, TColor c);
    void Frame(const QRect& outer, const QRect& inner, TColor c); // outer minus inner
    void Plot(int x, int y, TColor c) {
        if (x >= 0 && y >= 0 && x < W && y < H)
            Put(At(x, y), c);
    }
    void Blend(int x, int y, TColor c, int cover) { // cover 0..255
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        uchar* p = At(x, y);
        if (cover >= 255) {
            Put(p, c);
            return;
        }
        const int keep = 255 - cover;
        p[0] = uchar((int(c & 0xFF) * cover + p[0] * keep + 127) / 255);
        p[1] = uchar((int((c >> 8) & 0xFF) * cover + p[1] * keep + 127) / 255);
        p[2] = uchar((int((c >> 16) & 0xFF) * cover + p[2] * keep + 127) / 255);
    }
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
    uchar* At(int x, int y) const { return Bits + std::ptrdiff_t(y) * Stride + x * 3; }
    static void Put(uchar* p, TColor c) {
        p[0] = uchar(c & 0xFF);
        p[1] = uchar((c >> 8) & 0xFF);
        p[2] = uchar((c >> 16) & 0xFF);
    }
    int ToPixel(double v) const;

    uchar* Bits;
    int Stride, W, H;
};
