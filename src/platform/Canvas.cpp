#include "Canvas.h"

#include "Bitmap.h"
#include "Controls.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <vector>

QFont TFont::ToQFont() const {
    QFont f(MapFontFace(Name));
    f.setPixelSize(PixelHeight > 0 ? PixelHeight : qMax(1, int(std::lround(Size * 96.0 / 72.0))));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setStyleStrategy(QFont::NoAntialias);  // GDI's plain text look, and stable pixels
    return f;
}

namespace {

bool SameFont(const TFont& a, const TFont& b) {
    return a.Name == b.Name && a.Size == b.Size && a.PixelHeight == b.PixelHeight &&
           a.Bold == b.Bold && a.Italic == b.Italic;
}

// Angle of (x, y) seen from (cx, cy), counter-clockwise on screen, in degrees.
double ScreenAngle(double cx, double cy, int x, int y) {
    double a = std::atan2(cy - y, x - cx) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

// One font and its metrics, kept while the canvas asks for the same font.
struct FontCache {
    TFont Key;
    bool Valid = false;
    QFont Font;
    QFontMetrics Metrics{QFont()};

    const QFontMetrics& For(const TFont& f) {
        if (!Valid || !SameFont(f, Key)) {
            Key = f;
            Font = f.ToQFont();
            Metrics = QFontMetrics(Font);
            Valid = true;
        }
        return Metrics;
    }
};

FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

} // namespace

Canvas::Canvas(Bitmap& target) : Owner(target) {}

Canvas::~Canvas() { Finish(); }

QPainter& Canvas::Painter() {
    if (!ActivePainter) {
        QImage& pixels = Owner.Pixels;
        if (pixels.format() != QImage::Format_RGB888) {
            pixels = pixels.convertToFormat(QImage::Format_RGB888);
            Owner.Format = TPixelFormat::pf24bit;
        }
        ActivePainter = std::make_unique<QPainter>(&pixels);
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

static QPen ToQPen(const TPen& pen) {
    if (pen.Style == TPenStyle::psClear)
        return QPen(Qt::NoPen);
    QPen p(ToQColor(pen.Color));
    if (pen.Width <= 1) {
        p.setWidth(0);  // cosmetic: exactly one pixel
    } else {
        p.setWidth(pen.Width);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
    }
    return p;
}

static QBrush ToQBrush(const TBrush& brush) {
    if (brush.Style == TBrushStyle::bsClear)
        return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(brush.Color));
}

void Canvas::MoveTo(int x, int y) { Pos = QPoint(x, y); }

void Canvas::LineTo(int x, int y) {
    const QPoint from = Pos;
    const QPoint to(x, y);
    Pos = to;
    if (Pen.Style == TPenStyle::psClear || from == to)
        return;
    QPainter& p = Painter();
    if (Pen.Width > 1) {
        p.setPen(ToQPen(Pen));
        p.drawLine(from, to);
        Changed();
        return;
    }
    // One-pixel lines: Bresenham from the start, leaving out the end pixel as GDI does.
    p.setPen(ToQPen(Pen));
    const int dx = std::abs(to.x() - from.x()), dy = std::abs(to.y() - from.y());
    const int sx = to.x() > from.x() ? 1 : -1, sy = to.y() > from.y() ? 1 : -1;
    if (dy == 0) {
        p.drawLine(from, QPoint(to.x() - sx, to.y()));
    } else if (dx == 0) {
        p.drawLine(from, QPoint(to.x(), to.y() - sy));
    } else {
        std::vector<QPoint> points;
        points.reserve(size_t(std::max(dx, dy)));
        int px = from.x(), py = from.y();
        int err = dx - dy;
        while (!(px == to.x() && py == to.y())) {
            points.emplace_back(px, py);
            const int e2 = 2 * err;
            if (e2 > -dy) {
                err -= dy;
                px += sx;
            }
            if (e2 < dx) {
                err += dx;
                py += sy;
            }
        }
        p.drawPoints(points.data(), int(points.size()));
    }
    Changed();
}

// The box (l, t)-(r, b) with its right and bottom edges excluded, normalised.
static QRect GdiBox(int l, int t, int r, int b) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
    const QRect box = GdiBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    QPainter& p = Painter();
    if (Brush.Style == TBrushStyle::bsSolid)
        p.fillRect(box, ToQColor(Brush.Color));
    if (Pen.Style != TPenStyle::psClear) {
        p.setPen(ToQPen(Pen));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    Changed();
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
    const QRect box = GdiBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    QPainter& p = Painter();
    p.setPen(ToQPen(Pen));
    p.setBrush(ToQBrush(Brush));
    p.drawEllipse(box.adjusted(0, 0, -1, -1));
    Changed();
}

void Canvas::Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    const QRect box = GdiBox(left, top, right, bottom);
    if (box.isEmpty() || Pen.Style == TPenStyle::psClear)
        return;
    const double cx = (box.left() + box.right() + 1) / 2.0, cy = (box.top() + box.bottom() + 1) / 2.0;
    const double start = ScreenAngle(cx, cy, x1, y1);
    double span = ScreenAngle(cx, cy, x2, y2) - start;
    if (span <= 0)
        span += 360.0;  // equal radials draw the whole ellipse
    QPainter& p = Painter();
    p.setPen(ToQPen(Pen));
    p.setBrush(Qt::NoBrush);
    p.drawArc(box.adjusted(0, 0, -1, -1), int(std::lround(start * 16)), int(std::lround(span * 16)));
    Changed();
}

void Canvas::Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    const QRect box = GdiBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    const double cx = (box.left() + box.right() + 1) / 2.0, cy = (box.top() + box.bottom() + 1) / 2.0;
    const double start = ScreenAngle(cx, cy, x1, y1);
    double span = ScreenAngle(cx, cy, x2, y2) - start;
    if (span <= 0)
        span += 360.0;
    QPainter& p = Painter();
    p.setPen(ToQPen(Pen));
    p.setBrush(ToQBrush(Brush));
    p.drawPie(box.adjusted(0, 0, -1, -1), int(std::lround(start * 16)), int(std::lround(span * 16)));
    Changed();
}

void Canvas::FillRect(const TRect& r) {
    const QRect box = GdiBox(r.Left, r.Top, r.Right, r.Bottom);
    if (box.isEmpty())
        return;
    Painter().fillRect(box, ToQColor(Brush.Color));
    Changed();
}

void Canvas::TextOut(int x, int y, const QString& text) {
    if (text.isEmpty())
        return;
    const QFontMetrics& m = Fonts().For(Font);
    QPainter& p = Painter();
    p.save();
    p.translate(x, y);
    if (Font.Escapement != 0)
        p.rotate(-Font.Escapement / 10.0);
    const int w = m.horizontalAdvance(text);
    if (Brush.Style == TBrushStyle::bsSolid)
        p.fillRect(QRect(0, 0, w, m.height()), ToQColor(Brush.Color));
    p.setFont(Fonts().Font);
    p.setPen(ToQColor(Font.Color));
    p.drawText(0, m.ascent(), text);
    p.restore();
    Changed();
}

int Canvas::TextWidth(const QString& text) { return Fonts().For(Font).horizontalAdvance(text); }

int Canvas::TextHeight(const QString&) { return Fonts().For(Font).height(); }

void Canvas::CopyRect(const TRect& dest, Canvas& source, const TRect& sourceRect) {
    const QRect d = GdiBox(dest.Left, dest.Top, dest.Right, dest.Bottom);
    const QRect s = GdiBox(sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom);
    if (d.isEmpty() || s.isEmpty())
        return;
    if (&source == this) {
        const QImage copy = Owner.Image().copy(s);
        Painter().drawImage(d, copy);
    } else {
        source.Finish();
        if (d.size() == s.size())
            Painter().drawImage(d.topLeft(), source.Owner.Pixels, s);
        else
            Painter().drawImage(d, source.Owner.Pixels, s);
    }
    Changed();
}

void Canvas::Draw(int x, int y, const Bitmap& source) {
    if (&source == &Owner || source.Empty())
        return;
    Painter().drawImage(QPoint(x, y), source.Image());
    Changed();
}

TColor Canvas::Pixel(int x, int y) const { return Owner.Pixel(x, y); }

void Canvas::SetPixel(int x, int y, TColor c) {
    Owner.SetPixel(x, y, c);
    Changed();
}
