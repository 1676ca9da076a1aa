#include "GlyphCells.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Fractions = 64; // Qt places glyphs at 64ths of a pixel

// Bounds that a log of numbers stays far below: a few dozen glyphs and the pairs among them
// that touch.
constexpr std::size_t MaxGlyphs = 512;
constexpr std::size_t MaxPairs = 4096;
constexpr quint32 MaxIndexedGlyph = 4096; // glyphs below it are found without hashing

// Whole pixels and 64ths of a position given in 64ths, the fraction never negative.
int WholePixels(int at) {
    return at >= 0 ? at / Fractions : -((-at + Fractions - 1) / Fractions);
}

// Glyphs drawn by Qt, one after the other, into an image of the given size.
QImage Drawn(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& origins,
             QSize size, QColor background, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(origins);
    QPainter painter(&image);
    painter.setPen(colour);
    painter.drawGlyphRun(QPointF(0, 0), run);
    return image;
}

TSpan SpanOf(const TGlyphCell& cell, int y, int shift) { // y from the line's top
    const int row = y - cell.Top;
    if (row < 0 || row >= cell.Height)
        return {1, 0};
    const auto [a, b] = cell.Spans[row];
    return a > b ? TSpan(1, 0) : TSpan(a + cell.Left + shift, b + cell.Left + shift);
}

} // namespace

void TGlyphCells::UseColours(QRgb background, QColor colour) {
    if (background != Background || colour != Colour || Glyphs.size() > MaxGlyphs ||
        Pairs.size() > MaxPairs) {
        Glyphs.clear();
        ByGlyph.clear();
        Pairs.clear();
        Background = background;
        Colour = colour;
    }
}

const TGlyphCell* TGlyphCells::Cell(quint32 glyph, int fraction) {
    if (fraction < 0 || fraction >= Fractions)
        return nullptr;
    const TFractions* cells = glyph < ByGlyph.size() ? ByGlyph[glyph] : nullptr;
    if (!cells) {
        auto known = Glyphs.find(glyph);
        if (known == Glyphs.end())
            known = Glyphs.emplace(glyph, MakeCells(glyph)).first;
        cells = known->second.get();
        if (glyph < MaxIndexedGlyph) {
            if (ByGlyph.size() <= glyph)
                ByGlyph.resize(std::size_t(glyph) + 1, nullptr);
            ByGlyph[glyph] = cells;
        }
    }
    return cells->Usable ? &cells->Cells[std::size_t(fraction)] : nullptr;
}

// The 64 copies of a glyph drawn side by side, a cell apart: on the background, and on nothing.
struct TGlyphCells::TCopies {
    QImage OnBackground, OnNothing;
    int Step = 0; // from one copy's cell to the next
    QRgb Background = 0;

    // Covered: what the glyph changes on the background, and where it leaves any cover on
    // nothing at all (a faint edge that does not change the background may still change a
    // neighbour's pixel).
    bool Covered(int k, int x, int y) const {
        const int at = k * Step + x;
        return reinterpret_cast<const QRgb*>(OnBackground.constScanLine(y))[at] != Background ||
               qAlpha(reinterpret_cast<const QRgb*>(OnNothing.constScanLine(y))[at]) != 0;
    }
};

// The 64 copies of the glyph side by side, each in a cell with room around the glyph's outline
// for what its rendering adds; when a copy still reaches its cell's edge, all are drawn again
// with more room.
std::unique_ptr<TGlyphCells::TFractions> TGlyphCells::MakeCells(quint32 glyph) const {
    auto made = std::make_unique<TFractions>();
    const QRectF box = Font.boundingRect(glyph);
    for (int pad = 3; pad <= 12; pad *= 2) {
        const int left = int(std::floor(box.left())) - pad;
        const int right = int(std::ceil(box.right())) + 1 + pad; // the fraction adds a pixel
        const int top = int(std::floor(Ascent + box.top())) - pad;
        const int bottom = int(std::ceil(Ascent + box.bottom())) + pad;
        const QRect cell(left, top, right - left, bottom - top);
        const TCopies copies = DrawCopies(glyph, cell);
        std::array<TShape, Fractions> shapes;
        bool atEdge = false;
        for (int k = 0; k < Fractions && !atEdge; ++k)
            atEdge = CopyShape(copies, k, cell, shapes[std::size_t(k)]);
        if (atEdge)
            continue;
        KeepShapes(shapes, *made);
        made->Usable = true;
        return made;
    }
    return made; // not usable: Qt draws the lines that hold this glyph
}

TGlyphCells::TCopies TGlyphCells::DrawCopies(quint32 glyph, const QRect& cell) const {
    TCopies copies;
    copies.Step = cell.width() + 2;
    copies.Background = Background;
    QList<quint32> glyphs(Fractions, glyph);
    QList<QPointF> origins;
    for (int k = 0; k < Fractions; ++k)
        origins.append(
            QPointF(k * copies.Step - cell.left() + k / double(Fractions), -cell.top() + Ascent));
    const QSize size(Fractions * copies.Step, cell.height());
    copies.OnBackground =
        Drawn(Font, glyphs, origins, size, QColor::fromRgba(qUnpremultiply(Background)), Colour);
    copies.OnNothing = Drawn(Font, glyphs, origins, size, Qt::transparent, Colour);
    return copies;
}

bool TGlyphCells::CopyShape(const TCopies& copies, int k, const QRect& cell, TShape& shape) {
    const int width = cell.width(), height = cell.height();
    const int step = copies.Step;
    // The box of the covered pixels.
    int x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (copies.Covered(k, x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    const bool atEdge = x0 == 0 || y0 == 0 || x1 == width - 1 || y1 == height - 1;
    if (x0 > x1)
        return atEdge; // covers nothing (a blank)
    shape.Left = cell.left() + x0;
    shape.Top = cell.top() + y0;
    shape.Width = x1 - x0 + 1;
    shape.Height = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y) {
        const auto* drawn = reinterpret_cast<const QRgb*>(copies.OnBackground.constScanLine(y));
        shape.Pixels.insert(shape.Pixels.end(), drawn + k * step + x0, drawn + k * step + x1 + 1);
        TSpan span(1, 0);
        for (int x = x0; x <= x1; ++x)
            if (copies.Covered(k, x, y))
                span = span.first > span.second ? TSpan(x - x0, x - x0) : TSpan(span.first, x - x0);
        shape.Spans.push_back(span);
    }
    return atEdge;
}

// One copy of each distinct shape (the same pixels at the same place), which the cells point
// into: the room is reserved first, so that nothing moves.
void TGlyphCells::KeepShapes(const std::array<TShape, 64>& shapes, TFractions& made) {
    made.Shapes.reserve(Fractions);
    for (int k = 0; k < Fractions; ++k) {
        const TShape& shape = shapes[std::size_t(k)];
        auto same = std::find(made.Shapes.begin(), made.Shapes.end(), shape);
        if (same == made.Shapes.end())
            same = made.Shapes.insert(made.Shapes.end(), shape);
        TGlyphCell& cell = made.Cells[std::size_t(k)];
        cell.Left = same->Left;
        cell.Top = same->Top;
        cell.Width = same->Width;
        cell.Height = same->Height;
        cell.Pixels = same->Pixels.data();
        cell.Spans = same->Spans.data();
    }
}

const TGlyphSeam* TGlyphCells::Seam(quint32 glyph, int fraction, quint32 next, int distance) {
    if (fraction < 0 || fraction >= Fractions || glyph >= (1U << 20) || next >= (1U << 20) ||
        distance < -(1 << 23) || distance >= (1 << 23))
        return nullptr;
    const quint64 key = (quint64(glyph) << 44) | (quint64(next) << 24) |
                        (quint64(std::uint32_t(distance)) & 0xFFFFFF);
    auto known = Pairs.find(key);
    if (known == Pairs.end())
        known = Pairs.emplace(key, MakeSeams(glyph, next, distance)).first;
    return known->second->Usable ? &known->second->Seams[std::size_t(fraction)] : nullptr;
}

// The 64 pairs, one for each fraction of a pixel of the first glyph, side by side in one
// drawing, each laid out as the two glyphs' cells say.
std::unique_ptr<TGlyphCells::TPair> TGlyphCells::MakeSeams(quint32 glyph, quint32 next,
                                                           int distance) {
    auto made = std::make_unique<TPair>();
    std::array<const TGlyphCell*, Fractions> firsts{}, seconds{};
    std::array<int, Fractions> shifts{}; // of the second glyph's whole pixel from the first's
    int left = 0, right = 0, top = 0, bottom = 0;
    for (int k = 0; k < Fractions; ++k) {
        const int at = k + distance;
        shifts[std::size_t(k)] = WholePixels(at);
        firsts[std::size_t(k)] = Cell(glyph, k);
        seconds[std::size_t(k)] = Cell(next, at - shifts[std::size_t(k)] * Fractions);
        const TGlyphCell* a = firsts[std::size_t(k)];
        const TGlyphCell* b = seconds[std::size_t(k)];
        if (!a || !b)
            return made;
        const int l = std::min(a->Left, shifts[std::size_t(k)] + b->Left);
        const int r = std::max(a->Left + a->Width, shifts[std::size_t(k)] + b->Left + b->Width);
        const int t = std::min(a->Top, b->Top);
        const int e = std::max(a->Top + a->Height, b->Top + b->Height);
        left = k == 0 ? l : std::min(left, l);
        right = k == 0 ? r : std::max(right, r);
        top = k == 0 ? t : std::min(top, t);
        bottom = k == 0 ? e : std::max(bottom, e);
    }
    const int step = right - left + 2;
    QList<quint32> glyphs;
    QList<QPointF> origins;
    for (int k = 0; k < Fractions; ++k) {
        glyphs << glyph << next;
        origins << QPointF(k * step - left + k / double(Fractions), -top + Ascent)
                << QPointF(k * step - left + (k + distance) / double(Fractions), -top + Ascent);
    }
    const QImage both = Drawn(Font, glyphs, origins, QSize(Fractions * step, bottom - top),
                              QColor::fromRgba(qUnpremultiply(Background)), Colour);
    for (int k = 0; k < Fractions; ++k) {
        TGlyphSeam& seam = made->Seams[std::size_t(k)];
        seam.Top = top;
        for (int y = top; y < bottom; ++y) {
            const auto [a1, b1] = SpanOf(*firsts[std::size_t(k)], y, 0);
            const auto [a2, b2] = SpanOf(*seconds[std::size_t(k)], y, shifts[std::size_t(k)]);
            seam.Offsets.push_back(int(seam.Pixels.size()));
            const int to = std::min(b2, b1);
            if (a1 > b1 || a2 > b2 || a2 > to) {
                seam.Spans.emplace_back(1, 0);
                continue;
            }
            seam.Spans.emplace_back(a2, to);
            const auto* line = reinterpret_cast<const QRgb*>(both.constScanLine(y - top));
            const int x0 = k * step - left;
            seam.Pixels.insert(seam.Pixels.end(), line + x0 + a2, line + x0 + to + 1);
        }
    }
    made->Usable = true;
    return made;
}
