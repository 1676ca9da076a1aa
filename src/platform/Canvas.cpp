#include "Canvas.h"

#include "Bitmap.h"
#include "CanvasRaster.h"
#include "Controls.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <cstring>

QFont TFont::ToQFont() const {
    QFont f(MapFontFace(Name));
    f.setPixelSize(PixelHeight > 0 ? PixelHeight : qMax(1, int(std::lround(Size * 96.0 / 72.0))));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setStyleStrategy(QFont::NoAntialias); // GDI's plain text look, and stable pixels
    return f;
}

namespace {

// Angle of (x, y) seen from (cx, cy), counter-clockwise on screen, in degrees.
double ScreenAngle(double cx, double cy, int x, int y) {
    double a = std::atan2(cy - y, x - cx) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

// Start angle and counter-clockwise span, in degrees, of an arc from the radial through
// (x1, y1) to the radial through (x2, y2). Radials run from the box's own centre,
// (left + right) / 2, so a start point level with it is exactly three o'clock; equal
// radials give the whole turn.
std::pair<double, double> Sweep(const QRect& box, int x1, int y1, int x2, int y2) {
    const double cx = box.left() + box.width() / 2.0;
    const double cy = box.top() + box.height() / 2.0;
    const double start = ScreenAngle(cx, cy, x1, y1);
    double span = ScreenAngle(cx, cy, x2, y2) - start;
    if (span <= 0)
        span += 360.0;
    return {start, span};
}

// The box (l, t)-(r, b) with its right and bottom edges excluded, normalised.
QRect GdiBox(int l, int t, int r, int b) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

QPen ToQPen(const TPen& pen) {
    if (pen.Style == TPenStyle::psClear)
        return QPen(Qt::NoPen);
    QPen p(ToQColor(pen.Color));
    if (pen.Width <= 1) {
        p.setWidth(0); // cosmetic: exactly one pixel
    } else {
        p.setWidth(pen.Width);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
    }
    return p;
}

QBrush ToQBrush(const TBrush& brush) {
    if (brush.Style == TBrushStyle::bsClear)
        return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(brush.Color));
}

} // namespace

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
        OnChange();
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

void Canvas::MoveTo(int x, int y) {
    Pos = QPoint(x, y);
}

void Canvas::LineTo(int x, int y) {
    const QPoint from = Pos;
    const QPoint to(x, y);
    Pos = to;
    if (Pen.Style == TPenStyle::psClear || from == to)
        return;
    if (Pen.Width > 1) {
        QPainter& p = Painter();
        p.setPen(ToQPen(Pen));
        p.drawLine(from, to);
    } else {
        Pixels().Line(from.x(), from.y(), to.x(), to.y(), Pen.Color);
    }
    Changed();
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
    const QRect box = GdiBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    Raster r = Pixels();
    const bool pen = Pen.Style != TPenStyle::psClear;
    const bool brush = Brush.Style == TBrushStyle::bsSolid;
    if (pen) {
        // The pen is centred on the outline (a one-pixel pen lies on the box's edge pixels).
        const int w = std::max(1, Pen.Width), out = w / 2, in = w - out;
        const QRect outline = box.adjusted(-out, -out, out, out);
        const QRect inner = box.adjusted(in, in, -in, -in);
        r.Frame(outline, inner, Pen.Color);
        if (brush && !inner.isEmpty())
            r.Fill(inner, Brush.Color);
    } else if (brush) {
        r.Fill(box, Brush.Color);
    }
    Changed();
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
    const QRect box = GdiBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    const bool pen = Pen.Style != TPenStyle::psClear;
    const bool brush = Brush.Style == TBrushStyle::bsSolid;
    Pixels().Ellipse(box, pen ? std::max(1, Pen.Width) : 0, Pen.Color, brush, Brush.Color);
    Changed();
}

void Canvas::Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    const QRect box = GdiBox(left, top, right, bottom);
    if (box.isEmpty() || Pen.Style == TPenStyle::psClear)
        return;
    const auto [start, span] = Sweep(box, x1, y1, x2, y2);
    if (Pen.Width > 1) {
        Pixels().Band(box, Pen.Width, start, span, Pen.Color);
    } else {
        QPainter& p = Painter();
        p.setPen(ToQPen(Pen));
        p.setBrush(Qt::NoBrush);
        p.drawArc(box.adjusted(0, 0, -1, -1), int(std::lround(start * 16)),
                  int(std::lround(span * 16)));
    }
    Changed();
}

void Canvas::Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    const QRect box = GdiBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    const auto [start, span] = Sweep(box, x1, y1, x2, y2);
    QPainter& p = Painter();
    p.setPen(ToQPen(Pen));
    p.setBrush(ToQBrush(Brush));
    p.drawPie(box.adjusted(0, 0, -1, -1), int(std::lround(start * 16)),
              int(std::lround(span * 16)));
    Changed();
}

void Canvas::FillRect(const TRect& r) {
    const QRect box = GdiBox(r.Left, r.Top, r.Right, r.Bottom);
    if (box.isEmpty())
        return;
    Pixels().Fill(box, Brush.Color);
    Changed();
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
    Changed();
}

void Canvas::Draw(int x, int y, const Bitmap& source) {
    if (&source == &Owner || source.Empty())
        return;
    const QImage& src = source.Image();
    if (src.format() == QImage::Format_RGB888)
        Pixels().Copy(QPoint(x, y), src, src.rect());
    else
        Painter().drawImage(QPoint(x, y), src);
    Changed();
}

TColor Canvas::Pixel(int x, int y) const {
    return Owner.Pixel(x, y);
}

void Canvas::SetPixel(int x, int y, TColor c) {
    Owner.SetPixel(x, y, c);
    Changed();
}
