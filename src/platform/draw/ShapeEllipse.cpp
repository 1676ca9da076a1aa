// The ellipse that fills a box: its points by an integer midpoint walk, the run of them
// between two radials, and the rows of its inside. Boxes reaching this code are at most
// ShapeTraceLimit across, so 64-bit products never overflow.

#include "CanvasShapes.h"

#include <cstdint>

namespace {

using i64 = std::int64_t;

// The integer midpoint walk over the first quadrant of the ellipse that fills a w x h box,
// from the middle row outwards: each step moves one pixel in x, in y or in both, chosen by the
// sign of an integer error term, so a box always gives the same pixels. The outline and the
// inside of every shape on a box follow this one walk.
class QuadrantWalk {
public:
    QuadrantWalk(int w, int h)
        : A(w - 1), B(h - 1), Asq(8 * A * A), Bsq(8 * B * B), Dx(4 * B * B * (1 - A)),
          Dy(4 * A * A * (1 + B % 2)), Err(Dx + Dy + A * A * (B % 2)) {}
    // Steps once; says whether the walk moved across (x) and along (y, away from the middle).
    void Step(bool& acrossX, bool& alongY) {
        const i64 e2 = 2 * Err;
        acrossX = e2 >= Dx;
        alongY = e2 <= Dy;
        if (acrossX) {
            Dx += Bsq;
            Err += Dx;
        }
        if (alongY) {
            Dy += Asq;
            Err += Dy;
        }
    }

private:
    i64 A, B, Asq, Bsq, Dx, Dy, Err;
};

// The first quadrant's points in box coordinates, y counted downwards from the box's middle
// row: from (w - 1, h / 2), the right end of the middle row, to x = w / 2.
std::vector<QPoint> EllipseQuadrant(int w, int h) {
    QuadrantWalk walk(w, h);
    std::vector<QPoint> points;
    points.reserve(std::size_t(w + h) / 2 + 2);
    QPoint p(w - 1, h / 2);
    while (p.x() >= w / 2) {
        points.push_back(p);
        bool x = false, y = false;
        walk.Step(x, y);
        p.rx() -= x;
        p.ry() += y;
    }
    return points;
}

// Index along the closed walk of four quadrants (0 .. 4 * count) where the radial through
// (x, y), relative to the centre with y upwards, meets the ellipse.
int RadialIndex(const std::vector<QPoint>& q, i64 x, i64 y) {
    const int count = int(q.size());
    int i = 0;
    if (y >= 0) {
        if (x >= 0) {
            while (i < count && !(q[i].x() * y <= q[i].y() * x))
                ++i;
            return i;
        }
        while (i < count && !(q[i].x() * y < q[i].y() * -x))
            ++i;
        return 2 * count - i;
    }
    if (x >= 0) {
        while (i < count && !(q[i].x() * -y <= q[i].y() * x))
            ++i;
        return 4 * count - i;
    }
    while (i < count && !(q[i].x() * -y < q[i].y() * -x))
        ++i;
    return 2 * count + i;
}

} // namespace

std::vector<QPoint> EllipseOutline(const QRect& box) {
    const int w = box.width(), h = box.height();
    const int left = box.left(), top = box.top();
    const int right = left + w, bottom = top + h; // excluded
    std::vector<QPoint> q = EllipseQuadrant(w, h);
    const int count = int(q.size());
    std::vector<QPoint> points(std::size_t(count) * 4);
    for (int i = 0; i < count; ++i)
        points[i] = QPoint(right - w + q[i].x(), top + h - 1 - q[i].y());
    // Mirrored left to right, then top to bottom; a middle column or row that the walk
    // reaches on the box's own centre line is not doubled.
    int end = 2 * count - 1;
    if (w % 2)
        --end;
    for (int i = 0; i < count; ++i)
        points[end - i] = QPoint(left + right - 1 - points[i].x(), points[i].y());
    const int half = end + 1;
    end = 2 * half - 1;
    if (h % 2)
        --end;
    for (int i = 0; i < half; ++i)
        points[end - i] = QPoint(points[i].x(), top + bottom - 1 - points[i].y());
    points.resize(std::size_t(end) + 1);
    return points;
}

std::vector<QPoint> ArcOutline(const QRect& box, QPoint start, QPoint end) {
    const int w = box.width(), h = box.height();
    const int left = box.left(), top = box.top();
    const int right = left + w, bottom = top + h; // excluded
    std::vector<QPoint> q = EllipseQuadrant(w, h);
    const int count = int(q.size());
    for (QPoint& p : q)
        p -= QPoint(w / 2, h / 2);
    // The radials run from the box's centre (rounded down); y turns upwards so that
    // counter-clockwise on screen is counter-clockwise in the walk.
    const i64 cx = left + w / 2, cy = top + h / 2;
    const int from = RadialIndex(q, start.x() - cx, -(start.y() - cy));
    int to = RadialIndex(q, end.x() - cx, -(end.y() - cy));
    if (to <= from)
        to += 4 * count;
    std::vector<QPoint> points;
    points.reserve(std::size_t(to - from));
    for (int i = from; i < to; ++i) {
        const int j = i % count, k = count - 1 - j;
        switch ((i / count) % 4) {
        case 0:
            points.emplace_back(left + w / 2 + q[j].x(), bottom - 1 - h / 2 - q[j].y());
            break;
        case 1:
            points.emplace_back(right - 1 - w / 2 - q[k].x(), bottom - 1 - h / 2 - q[k].y());
            break;
        case 2:
            points.emplace_back(right - 1 - w / 2 - q[j].x(), top + h / 2 + q[j].y());
            break;
        default:
            points.emplace_back(left + w / 2 + q[k].x(), top + h / 2 + q[k].y());
            break;
        }
    }
    return points;
}

void ForEachEllipseRow(const QRect& box, const QRect& clip,
                       const std::function<void(int, int, int)>& span) {
    // The region of the box (left, top)..(right, bottom), right and bottom excluded, with
    // rows bounded by the same midpoint walk as the outline.
    const int left = box.left(), top = box.top();
    const int right = left + box.width(), bottom = top + box.height();
    const int ew = right - left, eh = bottom - top;
    auto put = [&](int y, int x0, int x1) {
        if (y >= clip.top() && y <= clip.bottom() && x0 < x1)
            span(y, x0, x1);
    };
    if (ew < 2 || eh < 2) {
        for (int y = top; y < bottom; ++y)
            put(y, left, right);
        return;
    }
    // Rows the walk does not reach (the pointed ends of a very narrow ellipse) stay empty.
    std::vector<std::pair<int, int>> rows(std::size_t(eh) + 1, {left, left});
    QuadrantWalk walk(ew, eh);
    const int b = eh - 1;
    int x = 0, y = eh / 2;
    rows[std::size_t(y)] = {left, right};
    while (x <= ew / 2) {
        bool across = false, along = false;
        walk.Step(across, along);
        x += across;
        if (along && ++y <= eh)
            rows[std::size_t(y)] = {left + x, right - x};
    }
    // Rows above the middle mirror those below it; the middle row reaches up to the top.
    for (int i = 0; i < eh; ++i) {
        const auto [x0, x1] = i < eh / 2 ? rows[std::size_t(b - i)] : rows[std::size_t(i)];
        const int rowTop = i < eh / 2 ? top + i : bottom - eh + i;
        if (i == eh / 2) {
            for (int yy = top + eh / 2; yy <= rowTop; ++yy)
                put(yy, x0, x1);
        } else {
            put(rowTop, x0, x1);
        }
    }
}
