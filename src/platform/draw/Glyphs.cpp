#include "Glyphs.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <memory>

const GlyphSet& GlyphSet::For(const TFont& font) {
    // A handful of fonts are in use at a time; a short list beats hashing a key per call.
    struct Entry {
        TFont Font;
        std::unique_ptr<GlyphSet> Set;
    };
    static std::vector<Entry> sets;
    for (const Entry& e : sets)
        if (e.Font.Size == font.Size && e.Font.PixelHeight == font.PixelHeight &&
            e.Font.Bold == font.Bold && e.Font.Italic == font.Italic && e.Font.Name == font.Name)
            return *e.Set;
    sets.push_back({font, std::unique_ptr<GlyphSet>(new GlyphSet(font))});
    return *sets.back().Set;
}

GlyphSet::GlyphSet(const TFont& font) : Font(font.ToQFont()) {
    Font.setStyleStrategy(QFont::PreferAntialias); // smooth glyphs, blended by coverage
    const QFontMetrics m(Font);
    LineHeight = m.height();
    Asc = m.ascent();
    Basic.resize(0x500);
    Ready.assign(0x500, false);
}

const GlyphSet::Glyph& GlyphSet::Get(char16_t ch) const {
    Glyph* slot = nullptr;
    if (ch < Basic.size()) {
        if (Ready[ch])
            return Basic[ch];
        slot = &Basic[ch];
        Ready[ch] = true;
    } else {
        for (auto& [c, g] : Others)
            if (c == ch)
                return g;
        Others.emplace_back(ch, Glyph{});
        slot = &Others.back().second;
    }
    const QFontMetrics m(Font);
    const QString s(1, QChar(ch));
    slot->Advance = m.horizontalAdvance(s);
    // Render with room for overhangs on either side; keep the pixels that got ink.
    const int pad = CellPad();
    QImage cell(slot->Advance + 2 * pad, LineHeight + 2, QImage::Format_RGB32);
    cell.fill(Qt::white);
    {
        QPainter p(&cell);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(Font);
        p.setPen(Qt::black);
        p.drawText(pad, Asc, s);
    }
    for (int y = 0; y < cell.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(cell.constScanLine(y));
        for (int x = 0; x < cell.width(); ++x) {
            // Nearly full pixels become solid ink so that stems keep the text's own colour;
            // faint fringes are dropped; the rest is blended for smooth edges.
            int cover = 255 - qGray(line[x]);
            if (cover < 40)
                continue;
            if (cover >= 170)
                cover = 255;
            slot->Ink.push_back({std::int16_t(x - pad), std::int16_t(y), std::uint8_t(cover)});
        }
    }
    return *slot;
}

int GlyphSet::Width(const QString& text) const {
    int w = 0;
    for (QChar ch : text)
        w += Get(ch.unicode()).Advance;
    return w;
}

void GlyphSet::Draw(Raster& r, int x, int y, const QString& text, TColor c) const {
    // A glyph's ink reaches at most its cell's padding beyond its advance on either side. The
    // text of a huge reading runs thousands of glyphs past a gauge's edge: those are skipped
    // rather than blended pixel by pixel outside the raster.
    const int pad = CellPad();
    const int width = r.Bounds().width();
    for (QChar ch : text) {
        if (x - pad >= width)
            break;
        const Glyph& g = Get(ch.unicode());
        if (x + g.Advance + pad >= 0)
            for (const auto& d : g.Ink)
                r.Blend(x + d.X, y + d.Y, c, d.Cover);
        x += g.Advance;
    }
}
