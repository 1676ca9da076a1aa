// The memo's picture: which rows changed, and drawing them, from the glyphs' cells where
// that gives Qt's pixels and by Qt's painter otherwise.

#include "Memo.h"

#include "MemoLayout.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The whole pixel in which a place given in 64ths of a pixel lies.
int WholePixel(int at64) {
    return at64 >= 0 ? at64 / 64 : -((-at64 + 63) / 64);
}

} // namespace

// The rows of the picture being drawn from cells: its pixels, written straight (the picture is
// the memo's alone, so nothing detaches it), and the columns where they may now differ from
// the background.
struct TMemo::TRowPixels {
    TRowPixels(QImage& picture, const QRect& clip, TSpan& ink)
        : Bits(picture.bits()), Stride(picture.bytesPerLine()), Clip(clip), Ink(ink) {}

    QRgb* Line(int y) const { return reinterpret_cast<QRgb*>(Bits + y * Stride); }
    // Pixels first..last of row y from `from`, whose first pixel belongs to column `at`.
    void Put(int y, const QRgb* from, int at, int first, int last) {
        first = std::max(first, Clip.left());
        last = std::min(last, Clip.right());
        if (first > last)
            return;
        Ink = Ink.first > Ink.second
                  ? TSpan(first, last)
                  : TSpan(std::min(Ink.first, first), std::max(Ink.second, last));
        QRgb* line = Line(y);
        for (int x = first; x <= last; ++x)
            line[x] = from[x - at];
    }

    uchar* const Bits;
    const qsizetype Stride;
    const QRect Clip;
    TSpan& Ink;
};

void TMemo::Refresh() {
    if (UpdateDepth > 0) {
        UpdatePending = true;
        return;
    }
    const QSize size = viewport()->size();
    if (size.isEmpty())
        return;
    const int first = verticalScrollBar()->value();
    const int top = FirstRowTop();
    const bool whole = StartPicture(size, top);
    QRegion dirty;
    if (whole)
        dirty = QRect(QPoint(0, 0), size);
    std::vector<TRow> rows = RowsInView(first, top, size.height());
    QPainter painter;
    auto clear = [&](const QRect& place) {
        if (!painter.isActive())
            painter.begin(&Picture);
        painter.setClipRect(place);
        painter.fillRect(place, palette().brush(QPalette::Base));
        dirty += place;
    };
    // The columns of each row whose pixels may differ from the background; what a new row
    // changes lies where the old row or the new one has them, and only that goes to the screen.
    const TSpan everywhere(0, size.width() - 1);
    std::vector<TSpan> ink(rows.size(), everywhere);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool samePlace = !whole && r < Shown.size() && Shown[r].Top == rows[r].Top &&
                               Shown[r].Height == rows[r].Height && r < ShownInk.size();
        if (samePlace && Shown[r] == rows[r]) {
            ink[r] = ShownInk[r];
            continue;
        }
        const QRect place(0, rows[r].Top, size.width(), rows[r].Height);
        if (DrawRowFromCells(place, rows[r], first + int(r), ink[r])) {
            const TSpan old = samePlace ? ShownInk[r] : everywhere;
            const int from = std::min(old.first, ink[r].first);
            const int to = std::max(old.second, ink[r].second);
            if (from <= to)
                dirty += QRect(from, place.top(), to - from + 1, place.height());
            continue;
        }
        ink[r] = everywhere;
        clear(place);
        DrawRow(painter, rows[r].Top, rows[r]);
    }
    // Below the last row, where longer rows were before.
    const int bottom = rows.empty() ? top : rows.back().Top + rows.back().Height;
    const int shownBottom = Shown.empty() ? top : Shown.back().Top + Shown.back().Height;
    if (!whole && shownBottom > bottom)
        clear(QRect(0, bottom, size.width(), shownBottom - bottom));
    Shown = std::move(rows);
    ShownInk = std::move(ink);
    viewport()->update(dirty);
}

bool TMemo::StartPicture(const QSize& size, int top) {
    const int scroll = horizontalScrollBar()->value();
    if (Picture.size() == size && top == ShownTop && scroll == ShownScroll)
        return false;
    Picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    Picture.fill(palette().color(QPalette::Base));
    Shown.clear();
    Kept.clear();
    ShownTop = top;
    ShownScroll = scroll;
    return true;
}

std::vector<TMemo::TRow> TMemo::RowsInView(int first, int top, int height) const {
    std::vector<TRow> rows;
    for (int block = first, y = top; block < BlockCount() && y < height; ++block) {
        rows.push_back(RowFor(block, y));
        y += rows.back().Height;
    }
    return rows;
}

const std::vector<TPlacedGlyph>* TMemo::CellGlyphs(const TRow& row, int line) const {
    const QBrush& base = palette().brush(QPalette::Base);
    if (row.SelectionStart != row.SelectionEnd || base.style() != Qt::SolidPattern ||
        !base.transform().isIdentity() || base.color().alpha() != 255 ||
        Picture.format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // The glyphs of the line as laid out when it came; the empty block behind the last line
    // has none.
    static const std::vector<TPlacedGlyph> none;
    if (line < int(Paired.size()) && !Paired[std::size_t(line)])
        return nullptr;
    return line < int(Paired.size()) ? &LineGlyphs[std::size_t(line)] : &none;
}

// A row of glyphs laid out from pairs, put together from the glyphs' cells and the seams of
// neighbours straight into the picture: what Qt draws for the row, without blending each glyph
// anew. False (the row half drawn) where that cannot be known: a pixel that three glyphs
// cover, a background that is not one colour, a selection, a line that pairs do not lay out.
bool TMemo::DrawRowFromCells(const QRect& place, const TRow& row, int line,
                             std::pair<int, int>& ink) {
    const std::vector<TPlacedGlyph>* const placed = CellGlyphs(row, line);
    if (!placed)
        return false;
    const QRgb background = palette().brush(QPalette::Base).color().rgba();
    Layout->Cells->UseColours(background, palette().color(QPalette::Text));
    const QRect clip = place.intersected(Picture.rect());
    ink = TSpan(1, 0);
    if (clip.isEmpty())
        return true;
    TRowPixels pixels(Picture, clip, ink);
    if (BlankLine.size() != std::size_t(Picture.width()) ||
        (!BlankLine.empty() && BlankLine.front() != background))
        BlankLine.assign(std::size_t(Picture.width()), background);
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        std::memcpy(pixels.Line(y) + clip.left(), BlankLine.data() + clip.left(),
                    std::size_t(clip.width()) * sizeof(QRgb));
    // On each row: the rightmost pixel covered so far, the rightmost covered before the last
    // glyph that covered one there, and that glyph. The glyphs go from left to right, so a
    // glyph meets the one before only in a seam; one that reaches further back leaves the row
    // to Qt.
    const auto rows = std::size_t(clip.height());
    Reach.assign(rows, std::numeric_limits<int>::min());
    ReachBefore.assign(rows, std::numeric_limits<int>::min());
    LastCover.assign(rows, -1);
    const int left = Margin - horizontalScrollBar()->value();
    int previousAt = 0;
    for (int i = 0; i < int(placed->size()); ++i) {
        // The glyph's place in 64ths of a pixel, which pair advances give exactly.
        const qreal place64 = (left + (*placed)[std::size_t(i)].X) * 64;
        const auto at = int(place64);
        if (at != place64 || !PutGlyph(pixels, place.top(), *placed, i, at, previousAt))
            return false;
        previousAt = at;
    }
    return true;
}

bool TMemo::PutGlyph(TRowPixels& pixels, int top, const std::vector<TPlacedGlyph>& placed, int i,
                     int at, int previousAt) {
    TGlyphCells& cells = *Layout->Cells;
    const TPlacedGlyph& g = placed[std::size_t(i)];
    const int whole = WholePixel(at);
    const TGlyphCell* cell = cells.Cell(g.Glyph, at - whole * 64);
    if (!cell)
        return false;
    const TGlyphSeam* seam = nullptr;
    const int previousWhole = WholePixel(previousAt);
    const int x0 = whole + cell->Left;
    const QRect& clip = pixels.Clip;
    const int firstY = std::max(clip.top(), top + cell->Top);
    const int lastY = std::min(clip.bottom(), top + cell->Top + cell->Height - 1);
    for (int y = firstY; y <= lastY; ++y) {
        const int cy = y - top - cell->Top;
        const auto [first, last] = cell->Spans[cy];
        if (first > last)
            continue;
        const auto r = std::size_t(y - clip.top());
        const bool afterPrevious = LastCover[r] == i - 1;
        const int older = afterPrevious ? ReachBefore[r] : Reach[r];
        const int previous = afterPrevious ? Reach[r] : std::numeric_limits<int>::min();
        const int a = x0 + first, b = x0 + last;
        if (a <= older)
            return false;
        if (a <= previous) {
            // Shared with the glyph before: Qt's pixels of the two there.
            if (!seam)
                seam = cells.Seam(placed[std::size_t(i - 1)].Glyph, previousAt - previousWhole * 64,
                                  g.Glyph, at - previousAt);
            const int sy = y - top - (seam ? seam->Top : 0);
            if (!seam || sy < 0 || sy >= int(seam->Spans.size()))
                return false;
            const auto [s0, s1] = seam->Spans[std::size_t(sy)];
            const int shared = std::min(b, previous);
            if (previousWhole + s0 != a || previousWhole + s1 != shared)
                return false;
            pixels.Put(y, seam->Pixels.data() + seam->Offsets[std::size_t(sy)], a, a, shared);
            if (b > previous)
                pixels.Put(y, cell->Row(cy), x0, previous + 1, b);
        } else {
            pixels.Put(y, cell->Row(cy), x0, a, b);
        }
        ReachBefore[r] = Reach[r];
        Reach[r] = std::max(Reach[r], b);
        LastCover[r] = i;
    }
    return true;
}

void TMemo::DrawRow(QPainter& painter, int top, const TRow& row) {
    const qreal left = Margin - horizontalScrollBar()->value();
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    const bool selected = row.SelectionStart != row.SelectionEnd;
    if (!selected) {
        qreal width = 0;
        if (Layout->FromPairs(row.Text, &Placed, width)) {
            if (!Placed.empty())
                painter.drawGlyphRun(QPointF(left, top), Layout->Run(Placed));
            return;
        }
        // A line Qt lays out (the result line of every reading is one) is drawn once.
        for (const TKeptRow& kept : Kept)
            if (kept.Text == row.Text) {
                painter.drawImage(QPoint(0, top), kept.Pixels);
                return;
            }
    }
    QTextLayout layout;
    Layout->LayOut(layout, row.Text);
    QList<QTextLayout::FormatRange> selections;
    if (row.SelectionStart != row.SelectionEnd) {
        // A selection looks as a text view's: the highlight of the active or inactive window.
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QTextLayout::FormatRange range;
        range.start = row.SelectionStart;
        range.length = row.SelectionEnd - row.SelectionStart;
        range.format.setBackground(palette().brush(group, QPalette::Highlight));
        range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        QStyleOption option;
        option.initFrom(this);
        if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
            range.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(range);
    }
    layout.draw(&painter, QPointF(left, top), selections);
    if (!selected) {
        const QRect place(0, top, Picture.width(), row.Height);
        if (Kept.size() == KeptRows)
            Kept.pop_back();
        Kept.insert(Kept.begin(), {row.Text, Picture.copy(place)});
    }
}

void TMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region())
        painter.drawImage(r.topLeft(), Picture, r);
}
