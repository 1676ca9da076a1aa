// The canvas's state, the painter it opens for what its own rasteriser does not draw, the
// recording of its operations, and text, copies and single pixels.

#include "Canvas.h"

#include "Bitmap.h"
#include "CanvasRaster.h"
#include "Fonts.h"
#include "Glyphs.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

QFont TFont::ToQFont() const {
    QFont f(MapFontFace(Name));
    f.setPixelSize(PixelHeight > 0 ? PixelHeight : qMax(1, int(std::lround(Size * 96.0 / 72.0))));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setStyleStrategy(QFont::NoAntialias); // GDI's plain text look, and stable pixels
    return f;
}

namespace {

// The box (l, t)-(r, b) with its right and bottom edges excluded, normalised.
QRect GdiBox(int l, int t, int r, int b) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

} // namespace

QStringList* Canvas::Recording = nullptr;

Canvas::Canvas(Bitmap& target) : Owner(target) {}

Canvas::~Canvas() {
    Finish();
}

// The canvas draws only in 24 bits: a bitmap loaded in another format is converted on the
// first drawing, as drawing on it would.
QImage& Canvas::DrawingPixels() {
    QImage& pixels = Owner.Pixels;
    if (pixels.format() != QImage::Format_RGB888) {
        Finish();
        pixels = pixels.convertToFormat(QImage::Format_RGB888);
        Owner.Format = TPixelFormat::pf24bit;
    }
    return pixels;
}

QPainter& Canvas::Painter() {
    if (!ActivePainter) {
        ActivePainter = std::make_unique<QPainter>(&DrawingPixels());
        ActivePainter->setRenderHint(QPainter::Antialiasing, false);
        ActivePainter->setRenderHint(QPainter::TextAntialiasing, false);
    }
    return *ActivePainter;
}

void Canvas::Finish() {
    if (ActivePainter) {
        ActivePainter->end();
        ActivePainter.reset();
    }
}

void Canvas::Changed() {
    if (OnChange)
        OnChange(QRect());
}

void Canvas::Changed(const QRect& area) {
    const QRect inside = area & QRect(0, 0, Owner.Width(), Owner.Height());
    if (OnChange && !inside.isEmpty())
        OnChange(inside);
}

Raster Canvas::Pixels() {
    // Writing straight into the pixels is safe while the painter is open: the raster
    // engine paints immediately into this same, unshared buffer.
    QImage& pixels = DrawingPixels();
    // bits() detaches and bumps the image's serial number on every call; while the buffer
    // is still ours and unshared, the pointer from last time is as good.
    if (!(pixels.isDetached() && pixels.constBits() == CachedBits))
        CachedBits = pixels.bits();
    return Raster(CachedBits, int(pixels.bytesPerLine()), pixels.width(), pixels.height());
}

void Canvas::Record(const char* operation, std::initializer_list<int> arguments) const {
    if (!Recording)
        return;
    if (Pen.Style == TPenStyle::psClear)
        Recording->append(QStringLiteral("penclear"));
    else
        Recording->append(QStringLiteral("pen %1 %2 %3 %4")
                              .arg(std::max(1, Pen.Width))
                              .arg(GetRValue(Pen.Color))
                              .arg(GetGValue(Pen.Color))
                              .arg(GetBValue(Pen.Color)));
    if (Brush.Style == TBrushStyle::bsClear)
        Recording->append(QStringLiteral("brushclear"));
    else
        Recording->append(QStringLiteral("brush %1 %2 %3")
                              .arg(GetRValue(Brush.Color))
                              .arg(GetGValue(Brush.Color))
                              .arg(GetBValue(Brush.Color)));
    QString line = QString::fromLatin1(operation);
    for (int a : arguments)
        line += ' ' + QString::number(a);
    Recording->append(line);
}

void Canvas::TextOut(int x, int y, const QString& text) {
    if (text.isEmpty())
        return;
    const GlyphSet& glyphs = GlyphSet::For(Font);
    if (Font.Escapement != 0) {
        QPainter& p = Painter();
        p.save();
        p.translate(x, y);
        p.rotate(-Font.Escapement / 10.0);
        if (Brush.Style == TBrushStyle::bsSolid)
            p.fillRect(QRect(0, 0, glyphs.Width(text), glyphs.Height()), ToQColor(Brush.Color));
        p.setFont(Font.ToQFont());
        p.setPen(ToQColor(Font.Color));
        p.drawText(0, glyphs.Ascent(), text);
        p.restore();
    } else {
        Raster r = Pixels();
        if (Brush.Style == TBrushStyle::bsSolid)
            r.Fill(QRect(x, y, glyphs.Width(text), glyphs.Height()), Brush.Color);
        glyphs.Draw(r, x, y, text, Font.Color);
    }
    Changed();
}

int Canvas::TextWidth(const QString& text) {
    return GlyphSet::For(Font).Width(text);
}

int Canvas::TextHeight(const QString&) {
    return GlyphSet::For(Font).Height();
}

void Canvas::CopyRect(const TRect& dest, Canvas& source, const TRect& sourceRect) {
    const QRect d = GdiBox(dest.Left, dest.Top, dest.Right, dest.Bottom);
    const QRect s = GdiBox(sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom);
    if (d.isEmpty() || s.isEmpty())
        return;
    if (&source == this) {
        const QImage copy = Owner.Image().copy(s);
        Painter().drawImage(d, copy);
    } else if (d.size() == s.size()) {
        source.Finish();
        const QImage& src = source.Owner.Pixels;
        if (src.format() == QImage::Format_RGB888)
            Pixels().Copy(d.topLeft(), src, s);
        else
            Painter().drawImage(d.topLeft(), src, s);
    } else {
        source.Finish();
        Painter().drawImage(d, source.Owner.Pixels, s);
    }
    Changed(d);
}

void Canvas::Draw(int x, int y, const Bitmap& source) {
    if (&source == &Owner || source.Empty())
        return;
    const QImage& src = source.Image();
    if (src.format() == QImage::Format_RGB888)
        Pixels().Copy(QPoint(x, y), src, src.rect());
    else
        Painter().drawImage(QPoint(x, y), src);
    Changed(QRect(QPoint(x, y), src.size()));
}

TColor Canvas::Pixel(int x, int y) const {
    return Owner.Pixel(x, y);
}

void Canvas::SetPixel(int x, int y, TColor c) {
    Owner.SetPixel(x, y, c);
    Changed(QRect(x, y, 1, 1));
}
