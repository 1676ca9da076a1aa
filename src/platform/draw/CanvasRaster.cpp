// The rasteriser's plain pixel work: spans, fills, frames and copies.

#include "CanvasRaster.h"

#include <algorithm>
#include <cstring>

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
