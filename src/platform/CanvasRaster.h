#pragma once
// The canvas's own rasteriser: GDI's geometry written straight into 24-bit pixels.
// Qt's painter strokes wide pens and shapes text far too slowly for gauges that redraw
// on every reading, and its pixel rules are not GDI's; these few primitives are both.

#include "Canvas.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class Raster {
public:
    Raster(uchar* bits, int bytesPerLine, int width, int height)
        : Bits(bits), Stride(bytesPerLine), W(width), H(height) {}

    void Span(int y, int x0, int x1, TColor c); // x0..x1 inclusive, clipped
    void Fill(const QRect& r, TColor c);
    void Frame(const QRect& outer, const QRect& inner, TColor c); // outer minus inner
    void Plot(int x, int y, TColor c);
    void Blend(int x, int y, TColor c, int cover); // cover 0..255
    // Bresenham from (x0, y0) towards (x1, y1), leaving out the end pixel.
    void Line(int x0, int y0, int x1, int y1, TColor c);
    // Ellipse in the box (pixels box.left()..box.right()): an outline `penWidth` pixels thick
    // (none when 0) and the inside filled when `fill`.
    void Ellipse(const QRect& box, int penWidth, TColor pen, bool fill, TColor brush);
    // The band of a wide-pen arc on the ellipse in the box: `width` pixels across its
    // outline, counter-clockwise from `startDeg` over `spanDeg`, cut square at the radials.
    void Band(const QRect& box, int width, double startDeg, double spanDeg, TColor c);
    // One-to-one copy of src's rectangle to `to`, clipped; src must be RGB888.
    void Copy(const QPoint& to, const QImage& src, const QRect& from);

private:
    uchar* Bits;
    int Stride, W, H;
};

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

    QFont Font;
    int LineHeight = 0, Asc = 0;
    mutable std::vector<Glyph> Basic; // U+0000..U+04FF: Latin and Cyrillic
    mutable std::vector<bool> Ready;
    mutable std::vector<std::pair<char16_t, Glyph>> Others;
};
