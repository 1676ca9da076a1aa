#pragma once
// What Qt draws for the glyphs of one font, kept so that the operations log can put a line of
// glyphs together from them instead of having Qt blend every glyph of every line anew.
//
// Qt places a glyph at a 64th of a pixel and blends it over what lies beneath. On a background
// of one colour, a glyph whose pixels no other glyph covers therefore always shows the same
// pixels at the same fraction of a pixel: its cell. Antialiased neighbours often share a
// column of pixels; there Qt blends the second over the first, which the seam of the two
// keeps. Cells and seams are made by Qt itself, all 64 fractions of a glyph (or of a pair of
// neighbours) in one drawing.

#include <QColor>
#include <QRawFont>
#include <QRgb>

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// Columns first..last of a row; first > last when the row has none.
using TSpan = std::pair<int, int>;

// One glyph at one fraction of a pixel: the box of the pixels it covers, their colours and, on
// each row of the box, the first and last pixel it covers. Fractions that draw the glyph alike
// share their pixels, so that a line's glyphs stay in few cache lines.
struct TGlyphCell {
    int Left = 0, Top = 0; // of the box, from the glyph's whole pixel and its line's top
    int Width = 0, Height = 0;
    const QRgb* Pixels = nullptr; // Width per row
    const TSpan* Spans = nullptr; // one per row
    const QRgb* Row(int y) const { return Pixels + std::ptrdiff_t(y) * Width; }
};

// Two neighbours where they cover the same pixels: on each row from Top, the columns from the
// first glyph's whole pixel where the second glyph's covered pixels meet the first's, and
// what Qt draws there.
struct TGlyphSeam {
    int Top = 0;
    std::vector<TSpan> Spans;
    std::vector<int> Offsets; // of each row's pixels
    std::vector<QRgb> Pixels;
};

class TGlyphCells {
public:
    TGlyphCells(const QRawFont& font, qreal ascent) : Font(font), Ascent(ascent) {}

    // The colours of what is asked for next: the text's, on a background of this opaque pixel.
    // What was kept for other colours goes, and so does everything when it grew too large;
    // cells and seams handed out before stay valid until then.
    void UseColours(QRgb background, QColor colour);
    // The glyph at `fraction` 64ths of a pixel right of a whole pixel; none when Qt's drawing
    // of it cannot be caught in a cell.
    const TGlyphCell* Cell(quint32 glyph, int fraction);
    // The glyph at `fraction` and the next one `distance` 64ths of a pixel to its right; none
    // when they cannot be caught.
    const TGlyphSeam* Seam(quint32 glyph, int fraction, quint32 next, int distance);

private:
    struct TShape {
        int Left = 0, Top = 0, Width = 0, Height = 0;
        std::vector<QRgb> Pixels;
        std::vector<TSpan> Spans;
        bool operator==(const TShape&) const = default;
    };
    struct TFractions {
        bool Usable = false;
        std::vector<TShape> Shapes; // the distinct ones, which the cells point into
        std::array<TGlyphCell, 64> Cells;
    };
    struct TPair {
        bool Usable = false;
        std::array<TGlyphSeam, 64> Seams;
    };
    struct TCopies;
    std::unique_ptr<TFractions> MakeCells(quint32 glyph) const;
    // The copies of the glyph, each in a cell of the given place around its origin.
    TCopies DrawCopies(quint32 glyph, const QRect& cell) const;
    // Copy k's shape; true when the copy reaches the edge of its cell, which is then too small.
    static bool CopyShape(const TCopies& copies, int k, const QRect& cell, TShape& shape);
    static void KeepShapes(const std::array<TShape, 64>& shapes, TFractions& made);
    std::unique_ptr<TPair> MakeSeams(quint32 glyph, quint32 next, int distance);

    QRawFont Font;
    qreal Ascent = 0;
    QRgb Background = 0;
    QColor Colour;
    std::unordered_map<quint32, std::unique_ptr<TFractions>> Glyphs;
    std::vector<const TFractions*> ByGlyph; // the same for the first glyphs, without hashing
    std::unordered_map<quint64, std::unique_ptr<TPair>> Pairs;
};
