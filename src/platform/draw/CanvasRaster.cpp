#include "CanvasRaster.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using i64 = std::int64_t;

inline void Put(uchar* p, TColor c) {
    p[0] = uchar(c & 0xFF);
    p[1] = uchar((c >> 8) & 0xFF);
    p[2] = uchar((c >> 16) & 0xFF);
}

// A closed interval of x on one row; the integers inside are First()..Last().
struct Interval {
    double Lo, Hi;
    static constexpr double Inf = 1e300;
    bool Empty() const { return Lo > Hi; }
    Interval And(const Interval& o) const { return {std::max(Lo, o.Lo), std::min(Hi, o.Hi)}; }
    // The complement of a half-line is the opposite half-line (its edge point aside).
    Interval Not() const {
        constexpr double Eps = 1e-9;
        if (Lo <= -Inf && Hi >= Inf)
            return {Inf, -Inf};
        if (Empty())
            return {-Inf, Inf};
        return Lo <= -Inf ? Interval{Hi + Eps, Inf} : Interval{-Inf, Lo - Eps};
    }
    int First() const { return Lo <= -Inf ? INT32_MIN / 2 : int(std::ceil(Lo - 1e-9)); }
    int Last() const { return Hi >= Inf ? INT32_MAX / 2 : int(std::floor(Hi + 1e-9)); }
};

// The x with a * x + b >= 0.
Interval AtLeastZero(double a, double b) {
    constexpr double Inf = Interval::Inf;
    if (std::abs(a) < 1e-12)
        return b >= -1e-9 ? Interval{-Inf, Inf} : Interval{Inf, -Inf};
    return a > 0 ? Interval{-b / a, Inf} : Interval{-Inf, -b / a};
}

// The platform's stepping of a line that is neither level nor upright: along the major axis
// one pixel at a time, a step on the minor axis when the error term says so, with ties broken
// towards the start in four of the eight directions. The k-th pixel's minor offset has a
// closed form, so a walk can start and stop at the bitmap's edges.
struct LineSteps {
    bool XMajor;
    i64 Major, Minor;           // the deltas' sizes along the two axes
    i64 Tie;                    // 1 where a tie steps on the minor axis, else 0
    int MajorStep, MinorStep;   // +1 or -1
    i64 MajorStart, MinorStart; // the first pixel

    LineSteps(int x0, int y0, int x1, int y1) {
        const i64 dx = i64(x1) - x0, dy = i64(y1) - y0;
        XMajor = std::abs(dx) > std::abs(dy);
        const int octant = dy > 0 ? (dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3))
                                  : (dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7));
        Tie = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
        Major = XMajor ? std::abs(dx) : std::abs(dy);
        Minor = XMajor ? std::abs(dy) : std::abs(dx);
        MajorStep = (XMajor ? dx : dy) > 0 ? 1 : -1;
        MinorStep = (XMajor ? dy : dx) > 0 ? 1 : -1;
        MajorStart = XMajor ? x0 : y0;
        MinorStart = XMajor ? y0 : x0;
    }
    // The minor coordinate of pixel k. 2 k minor reaches 2^65 for a line across the whole
    // integer range: 128-bit products.
    i64 MinorAt(i64 k) const {
        const __int128 num = __int128(2) * k * Minor - Major + Tie, den = 2 * Major;
        return MinorStart + MinorStep * i64(num >= 0 ? (num + den - 1) / den : -((-num) / den));
    }
    // The error term of the walk at pixel k, whose minor coordinate is m; it stays within a few
    // times the deltas.
    i64 ErrorAt(i64 k, i64 m) const {
        return i64(__int128(2) * Minor - Major + __int128(2) * k * Minor -
                   __int128(2) * ((m - MinorStart) * MinorStep) * Major);
    }
};

// Pixels First..Last of a walk; the first one's minor coordinate.
struct StepRange {
    i64 First, Last, FirstMinor;
};

// The pixels of the walk (k = 0 .. Major - 1, the end point left out) that lie on a bitmap
// majorLimit pixels along the major axis and minorLimit along the minor one; none when the
// line misses it.
std::optional<StepRange> VisibleSteps(const LineSteps& s, i64 majorLimit, i64 minorLimit) {
    i64 kFirst = 0, kLast = s.Major - 1;
    // The major coordinate within 0 .. majorLimit - 1.
    if (s.MajorStep > 0) {
        kFirst = std::max<i64>(kFirst, -s.MajorStart);
        kLast = std::min(kLast, majorLimit - 1 - s.MajorStart);
    } else {
        kFirst = std::max(kFirst, s.MajorStart - (majorLimit - 1));
        kLast = std::min(kLast, s.MajorStart);
    }
    if (kFirst > kLast)
        return std::nullopt;
    // The minor coordinate moves monotonically with k: bisect for the first and last pixel
    // inside the bitmap on that axis too.
    auto before = [&](i64 k) { // the pixel lies before the bitmap along the walk
        const i64 m = s.MinorAt(k);
        return s.MinorStep > 0 ? m < 0 : m >= minorLimit;
    };
    auto after = [&](i64 k) {
        const i64 m = s.MinorAt(k);
        return s.MinorStep > 0 ? m >= minorLimit : m < 0;
    };
    i64 lo = kFirst, hi = kLast + 1; // first k not before the bitmap
    while (lo < hi) {
        const i64 mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    kFirst = lo;
    hi = kLast + 1; // first k after the bitmap
    while (lo < hi) {
        const i64 mid = lo + (hi - lo) / 2;
        if (after(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    kLast = lo - 1;
    if (kFirst > kLast)
        return std::nullopt;
    const i64 m = s.MinorAt(kFirst);
    if (m < 0 || m >= minorLimit)
        return std::nullopt;
    return StepRange{kFirst, kLast, m};
}

// The platform's line walk over the pixels of `range`.
void WalkLine(Raster& r, const LineSteps& s, StepRange range, TColor c) {
    i64 a = s.MajorStart + s.MajorStep * range.First;
    i64 m = range.FirstMinor;
    i64 err = s.ErrorAt(range.First, m);
    // Copies: the pixels written in the loop could otherwise alias the steps.
    const bool xMajor = s.XMajor;
    const i64 major = s.Major, minor = s.Minor, tie = s.Tie;
    const int majorStep = s.MajorStep, minorStep = s.MinorStep;
    for (i64 k = range.First; k <= range.Last; ++k) {
        if (xMajor)
            r.Plot(int(a), int(m), c);
        else
            r.Plot(int(m), int(a), c);
        if (err + tie > 0) {
            m += minorStep;
            err += 2 * minor - 2 * major;
        } else {
            err += 2 * minor;
        }
        a += majorStep;
    }
}
} // namespace

// A pixel coordinate computed in floating point, held within a margin around any bitmap so
// that a huge shape cannot overflow the integer.
int Raster::ToPixel(double v) const {
    return int(std::clamp(v, -2.0, double(W) + 2.0));
}

void Raster::Span(int y, int x0, int x1, TColor c) {
    if (y < 0 || y >= H)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, W - 1);
    if (x0 > x1)
        return;
    uchar* p = Bits + std::ptrdiff_t(y) * Stride + x0 * 3;
    const std::size_t bytes = std::size_t(x1 - x0 + 1) * 3;
    const uchar r = uchar(c & 0xFF), g = uchar((c >> 8) & 0xFF), b = uchar((c >> 16) & 0xFF);
    if (r == g && g == b) { // greys, black and white: one byte value
        std::memset(p, r, bytes);
        return;
    }
    // One pixel, then the filled part copied onto the rest, doubling each time: a whole
    // picture's background is filled at the speed of a copy, not a byte at a time.
    p[0] = r;
    p[1] = g;
    p[2] = b;
    for (std::size_t done = 3; done < bytes;) {
        const std::size_t chunk = std::min(done, bytes - done);
        std::memcpy(p + done, p, chunk);
        done += chunk;
    }
}

void Raster::Fill(const QRect& area, TColor c) {
    const QRect r = area.intersected(Bounds());
    if (r.isEmpty())
        return;
    Span(r.top(), r.left(), r.right(), c);
    const uchar* first = Bits + std::ptrdiff_t(r.top()) * Stride + r.left() * 3;
    const std::size_t bytes = std::size_t(r.width()) * 3;
    for (int y = r.top() + 1; y <= r.bottom(); ++y)
        std::memcpy(Bits + std::ptrdiff_t(y) * Stride + r.left() * 3, first, bytes);
}

void Raster::Frame(const QRect& outer, const QRect& inner, TColor c) {
    if (inner.isEmpty()) {
        Fill(outer, c);
        return;
    }
    for (int y = std::max(outer.top(), 0); y <= std::min(outer.bottom(), H - 1); ++y) {
        if (y < inner.top() || y > inner.bottom()) {
            Span(y, outer.left(), outer.right(), c);
        } else {
            Span(y, outer.left(), inner.left() - 1, c);
            Span(y, inner.right() + 1, outer.right(), c);
        }
    }
}

void Raster::Blend(int x, int y, TColor c, int cover) {
    if (x < 0 || y < 0 || x >= W || y >= H)
        return;
    uchar* p = Bits + std::ptrdiff_t(y) * Stride + x * 3;
    if (cover >= 255) {
        Put(p, c);
        return;
    }
    const int keep = 255 - cover;
    p[0] = uchar((int(c & 0xFF) * cover + p[0] * keep + 127) / 255);
    p[1] = uchar((int((c >> 8) & 0xFF) * cover + p[1] * keep + 127) / 255);
    p[2] = uchar((int((c >> 16) & 0xFF) * cover + p[2] * keep + 127) / 255);
}

void Raster::Line(int x0, int y0, int x1, int y1, TColor c) {
    if (y0 == y1) {
        if (x0 != x1)
            Span(y0, x0 < x1 ? x0 : x1 + 1, x0 < x1 ? x1 - 1 : x0, c);
        return;
    }
    if (x0 == x1) {
        const int top = std::max(y0 < y1 ? y0 : y1 + 1, 0);
        const int bottom = std::min(y0 < y1 ? y1 - 1 : y0, H - 1);
        for (int y = top; y <= bottom; ++y)
            Plot(x0, y, c);
        return;
    }
    const LineSteps steps(x0, y0, x1, y1);
    const bool inside =
        x0 >= 0 && x0 < W && y0 >= 0 && y0 < H && x1 >= 0 && x1 < W && y1 >= 0 && y1 < H;
    if (inside) {
        WalkLine(*this, steps, {0, steps.Major - 1, steps.MinorStart}, c);
        return;
    }
    const std::optional<StepRange> visible =
        steps.XMajor ? VisibleSteps(steps, W, H) : VisibleSteps(steps, H, W);
    if (visible)
        WalkLine(*this, steps, *visible, c);
}

void Raster::Ellipse(const QRectF& box, int penWidth, TColor pen, bool fill, TColor brush) {
    // Pixel centres inside the continuous ellipse that fills the box edge to edge.
    const double cx = box.left() + (box.width() - 1) / 2.0;
    const double cy = box.top() + (box.height() - 1) / 2.0;
    const double rx = box.width() / 2.0, ry = box.height() / 2.0;
    const double irx = rx - penWidth, iry = ry - penWidth;
    auto halfWidth = [](double r1, double r2, double dy) {
        const double t = 1.0 - (dy * dy) / (r2 * r2);
        return t < 0 ? -1.0 : r1 * std::sqrt(t);
    };
    const int top = int(std::clamp(box.top(), -1.0, double(H)));
    const int bottom = int(std::clamp(box.top() + box.height() - 1, -1.0, double(H)));
    for (int y = std::max(top, 0); y <= std::min(bottom, H - 1); ++y) {
        const double dy = y - cy;
        const double ho = halfWidth(rx, ry, dy);
        if (ho < 0)
            continue;
        const int x0 = ToPixel(std::ceil(cx - ho - 1e-9)), x1 = ToPixel(std::floor(cx + ho + 1e-9));
        if (x0 > x1)
            continue;
        const double hi = (irx > 0 && iry > 0) ? halfWidth(irx, iry, dy) : -1.0;
        int i0 = x1 + 1, i1 = x1; // inner span, empty unless the row crosses the inside
        if (hi >= 0) {
            i0 = ToPixel(std::ceil(cx - hi - 1e-9));
            i1 = ToPixel(std::floor(cx + hi + 1e-9));
        }
        if (penWidth <= 0 || i0 > i1) {
            // The row is all outline, or there is no pen and the row is all inside.
            if (penWidth > 0)
                Span(y, x0, x1, pen);
            else if (fill)
                Span(y, x0, x1, brush);
            continue;
        }
        Span(y, x0, i0 - 1, pen);
        Span(y, i1 + 1, x1, pen);
        if (fill)
            Span(y, i0, i1, brush);
    }
}

void Raster::Band(const QRectF& box, int width, double startDeg, double spanDeg, TColor c,
                  bool solid) {
    const double cx = box.left() + (box.width() - 1) / 2.0;
    const double cy = box.top() + (box.height() - 1) / 2.0;
    // The pen runs along the ellipse through the centres of the box's edge pixels.
    const double rx = (box.width() - 1) / 2.0, ry = (box.height() - 1) / 2.0;
    const double half = width / 2.0;
    const double orx = rx + half, ory = ry + half;
    const double irx = solid ? 0.0 : std::max(0.0, rx - half);
    const double iry = solid ? 0.0 : std::max(0.0, ry - half);
    const double a0 = startDeg * M_PI / 180.0, a1 = (startDeg + spanDeg) * M_PI / 180.0;
    const double sx = std::cos(a0), sy = std::sin(a0), ex = std::cos(a1), ey = std::sin(a1);
    const int top = int(std::clamp(std::ceil(cy - ory), -1.0, double(H)));
    const int bottom = int(std::clamp(std::floor(cy + ory), -1.0, double(H)));
    for (int y = std::max(top, 0); y <= std::min(bottom, H - 1); ++y) {
        const double dy = y - cy;
        const double to = 1.0 - (dy * dy) / (ory * ory);
        if (to < 0)
            continue;
        const double ho = orx * std::sqrt(to);
        const double ti = (irx > 0 && iry > 0) ? 1.0 - (dy * dy) / (iry * iry) : -1.0;
        const double hi = ti > 0 ? irx * std::sqrt(ti) : -1.0;
        const int x0 = std::max(ToPixel(std::ceil(cx - ho)), 0);
        const int x1 = std::min(ToPixel(std::floor(cx + ho)), W - 1);
        // Pixels strictly inside the inner edge are skipped as one run.
        int i0 = x1 + 1, i1 = x1;
        if (hi >= 0) {
            i0 = ToPixel(std::floor(cx - hi)) + 1;
            i1 = ToPixel(std::ceil(cx + hi)) - 1;
        }
        // On one row each radial's side is a half-line of x, so the sweep is one interval
        // (span up to 180 degrees) or the outside of one (a larger span).
        const double vy = -dy;
        const Interval a = AtLeastZero(-sy, sy * cx + sx * vy); // counter-clockwise of start
        const Interval b = AtLeastZero(ey, -ey * cx - vy * ex); // clockwise of end
        auto run = [&](int from, int to) {
            if (from > to)
                return;
            if (spanDeg >= 360.0) {
                Span(y, from, to, c);
            } else if (spanDeg <= 180.0) {
                const Interval both = a.And(b);
                Span(y, std::max(from, both.First()), std::min(to, both.Last()), c);
            } else {
                const Interval neither = a.Not().And(b.Not());
                if (neither.Empty()) {
                    Span(y, from, to, c);
                } else {
                    Span(y, from, std::min(to, neither.First() - 1), c);
                    Span(y, std::max(from, neither.Last() + 1), to, c);
                }
            }
        };
        if (i0 > i1) {
            run(x0, x1);
        } else {
            run(x0, std::min(i0 - 1, x1));
            run(std::max(i1 + 1, x0), x1);
        }
    }
}

void Raster::Copy(const QPoint& to, const QImage& src, const QRect& from) {
    QRect s = from.intersected(src.rect());
    int dx = to.x() + (s.left() - from.left()), dy = to.y() + (s.top() - from.top());
    if (dx < 0) {
        s.setLeft(s.left() - dx);
        dx = 0;
    }
    if (dy < 0) {
        s.setTop(s.top() - dy);
        dy = 0;
    }
    const int w = std::min(s.width(), W - dx), h = std::min(s.height(), H - dy);
    if (w <= 0 || h <= 0)
        return;
    for (int row = 0; row < h; ++row) {
        const uchar* sp = src.constScanLine(s.top() + row) + s.left() * 3;
        uchar* dp = Bits + std::ptrdiff_t(dy + row) * Stride + dx * 3;
        std::memmove(dp, sp, size_t(w) * 3);
    }
}

// ---- glyphs

namespace {} // namespace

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
