#pragma once
// The canvas's text: glyphs rendered once per font and blended into the raster.

#include "Canvas.h"
#include "CanvasRaster.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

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
