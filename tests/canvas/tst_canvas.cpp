// The canvas keeps the platform's geometry: these cases pin its rules, and the goldens (drawn
// by the platform itself, see make_goldens.sh) pin its pixels.

#include "Bitmap.h"
#include "Canvas.h"
#include "CanvasScript.h"
#include "ImageControl.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// What a widget paints while the log lives.
struct PaintLog : QObject {
    explicit PaintLog(QWidget& widget) : Widget(widget) { Widget.installEventFilter(this); }
    ~PaintLog() override { Widget.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QWidget& Widget;
    QRegion Painted;
};

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT

    static Bitmap White(int w = 40, int h = 40) { return Bitmap(w, h); }
    static QPoint OnCircle(double cx, double cy, double r, double degrees) {
        const double a = degrees * M_PI / 180.0;
        return QPoint(int(std::lround(cx + r * std::cos(a))),
                      int(std::lround(cy - r * std::sin(a))));
    }

private slots:
    void lineLeavesOutItsEndPixel_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("right") << QPoint(2, 5) << QPoint(8, 5);
        QTest::newRow("left") << QPoint(8, 5) << QPoint(2, 5);
        QTest::newRow("down") << QPoint(5, 2) << QPoint(5, 9);
        QTest::newRow("up") << QPoint(5, 9) << QPoint(5, 2);
        QTest::newRow("diagonal") << QPoint(1, 1) << QPoint(7, 7);
        QTest::newRow("steep") << QPoint(3, 1) << QPoint(6, 12);
    }
    void lineLeavesOutItsEndPixel() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clRed;
        c.MoveTo(from.x(), from.y());
        c.LineTo(to.x(), to.y());
        QCOMPARE(c.PenPos(), to);
        QCOMPARE(b.Pixel(from.x(), from.y()), clRed);
        QCOMPARE(b.Pixel(to.x(), to.y()), clWhite);
        int count = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                count += b.Pixel(x, y) == clRed;
        QCOMPARE(count, qMax(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())));
    }

    // A pen wider than a pixel ends round: half the pen past each end point, and a line that
    // does not move leaves the pen's dot.
    void wideLineEndsInRoundCaps() {
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clBlue;
        c.Pen.Width = 4;
        c.MoveTo(10, 20);
        c.LineTo(30, 20);
        for (int y = 18; y <= 21; ++y)
            QCOMPARE(b.Pixel(20, y), clBlue);
        QCOMPARE(b.Pixel(8, 20), clBlue);  // the cap before the start
        QCOMPARE(b.Pixel(31, 20), clBlue); // and after the end
        QCOMPARE(b.Pixel(8, 18), clWhite); // rounded off at the corners
        QCOMPARE(b.Pixel(31, 21), clWhite);
        QCOMPARE(b.Pixel(7, 20), clWhite);
        QCOMPARE(b.Pixel(32, 20), clWhite);
        c.Pen.Width = 6;
        c.MoveTo(20, 32);
        c.LineTo(20, 32);
        QCOMPARE(b.Pixel(17, 32), clBlue);
        QCOMPARE(b.Pixel(22, 31), clBlue);
        QCOMPARE(b.Pixel(17, 29), clWhite);
        QCOMPARE(b.Pixel(23, 32), clWhite);
        c.Pen.Width = 1; // a one-pixel line that does not move draws nothing
        c.MoveTo(5, 5);
        c.LineTo(5, 5);
        QCOMPARE(b.Pixel(5, 5), clWhite);
    }

    void rectangleExcludesRightAndBottomEdges() {
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clBlack;
        c.Brush.Color = clRed;
        c.Rectangle(2, 3, 10, 8);
        QCOMPARE(b.Pixel(2, 3), clBlack);
        QCOMPARE(b.Pixel(9, 3), clBlack); // right outline at Right - 1
        QCOMPARE(b.Pixel(2, 7), clBlack); // bottom outline at Bottom - 1
        QCOMPARE(b.Pixel(9, 7), clBlack);
        QCOMPARE(b.Pixel(10, 5), clWhite);
        QCOMPARE(b.Pixel(5, 8), clWhite);
        QCOMPARE(b.Pixel(5, 5), clRed);
        QCOMPARE(b.Pixel(8, 6), clRed);
    }

    void rectangleWithClearPenAndBrush() {
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        c.Pen.Style = TPenStyle::psClear;
        c.Brush.Color = clGreen;
        c.Rectangle(2, 2, 6, 6);
        // Without a pen the brush covers the box less its right column and bottom row.
        QCOMPARE(b.Pixel(2, 2), clGreen);
        QCOMPARE(b.Pixel(4, 4), clGreen);
        QCOMPARE(b.Pixel(5, 4), clWhite);
        QCOMPARE(b.Pixel(4, 5), clWhite);
        c.Pen.Style = TPenStyle::psSolid;
        c.Pen.Color = clBlack;
        c.Brush.Style = TBrushStyle::bsClear;
        c.Rectangle(10, 10, 16, 16);
        QCOMPARE(b.Pixel(10, 10), clBlack);
        QCOMPARE(b.Pixel(13, 13), clWhite); // hollow
        // GDI accepts the corners in any order.
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = clBlue;
        c.Pen.Style = TPenStyle::psClear;
        c.Rectangle(30, 24, 20, 20);
        QCOMPARE(b.Pixel(25, 22), clBlue);
    }

    void fillRectCoversLeftToRightMinusOne() {
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        c.Brush.Color = clYellow;
        c.FillRect(Rect(0, 0, 5, 4));
        QCOMPARE(b.Pixel(4, 3), clYellow);
        QCOMPARE(b.Pixel(5, 3), clWhite);
        QCOMPARE(b.Pixel(4, 4), clWhite);
    }

    void ellipseStaysInsideItsBox() {
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clBlack;
        c.Brush.Color = clRed;
        c.Ellipse(0, 0, 21, 21); // pixels 0..20, centre 10
        QCOMPARE(b.Pixel(10, 10), clRed);
        QCOMPARE(b.Pixel(20, 10), clBlack);
        QCOMPARE(b.Pixel(0, 10), clBlack);
        QCOMPARE(b.Pixel(10, 20), clBlack);
        QCOMPARE(b.Pixel(21, 10), clWhite);
        QCOMPARE(b.Pixel(10, 21), clWhite);
        QCOMPARE(b.Pixel(1, 1), clWhite); // corners stay outside the ellipse
    }

    // Arc runs counter-clockwise from the start radial to the end radial.
    void arcRunsCounterClockwiseBetweenRadials_data() {
        QTest::addColumn<int>("startDeg");
        QTest::addColumn<int>("endDeg");
        QTest::newRow("first quadrant") << 0 << 90;
        QTest::newRow("wraps through zero") << 300 << 60;
        QTest::newRow("most of the circle") << 0 << 300;
    }
    void arcRunsCounterClockwiseBetweenRadials() {
        QFETCH(int, startDeg);
        QFETCH(int, endDeg);
        Bitmap b = White(120, 120);
        Canvas& c = b.GetCanvas();
        const int cx = 60, cy = 60, r = 45;
        c.Pen.Color = clRed;
        c.Pen.Width = 20;
        const QPoint s = OnCircle(cx, cy, r, startDeg), e = OnCircle(cx, cy, r, endDeg);
        c.Arc(cx - r, cy - r, cx + r, cy + r, s.x(), s.y(), e.x(), e.y());
        const int span = (endDeg - startDeg + 360) % 360;
        for (int d = 0; d < 360; d += 1) {
            const int rel = (d - startDeg + 360) % 360;
            const QPoint p = OnCircle(cx, cy, r - 1, d);
            // The round caps reach half the pen, 10 pixels (13 degrees here), past each end.
            if (rel >= 3 && rel <= span - 3)
                QVERIFY2(b.Pixel(p.x(), p.y()) == clRed,
                         qPrintable(QString("inside at %1").arg(d)));
            else if (rel >= span + 15 && rel <= 345)
                QVERIFY2(b.Pixel(p.x(), p.y()) == clWhite,
                         qPrintable(QString("outside at %1").arg(d)));
        }
        // The band is 20 pixels wide around the radius.
        const QPoint mid = OnCircle(cx, cy, r + 8, startDeg + span / 2.0);
        const QPoint inner = OnCircle(cx, cy, r - 8, startDeg + span / 2.0);
        QCOMPARE(b.Pixel(mid.x(), mid.y()), clRed);
        QCOMPARE(b.Pixel(inner.x(), inner.y()), clRed);
        QCOMPARE(b.Pixel(cx, cy), clWhite);
    }

    // A start point level with the box's centre is three o'clock exactly: nothing of the arc
    // may show below the middle row, and it stops at the vertical through the centre.
    void arcStartsLevelWithTheCentre() {
        Bitmap b = White(120, 120);
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clRed;
        c.Arc(10, 10, 100, 100, 100, 55, 55, 10); // three o'clock to twelve
        // The box's pixels 10..99 have two middle rows, 54 and 55: the arc starts on 54.
        for (int x = 0; x < 120; ++x)
            QVERIFY2(b.Pixel(x, 55) == clWhite, qPrintable(QString("x %1").arg(x)));
        QCOMPARE(b.Pixel(99, 54), clRed);
        QCOMPARE(b.Pixel(61, 10), clRed); // the top, short of the end radial
        for (int x = 0; x < 57; ++x)
            QVERIFY2(b.Pixel(x, 10) == clWhite, qPrintable(QString("top x %1").arg(x)));
    }

    void pieFillsItsSector() {
        Bitmap b = White(100, 100);
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clGreen;
        c.Brush.Color = clYellow;
        // From three o'clock counter-clockwise to twelve o'clock.
        c.Pie(10, 10, 91, 91, 90, 50, 50, 10);
        QCOMPARE(b.Pixel(65, 35), clYellow); // upper right
        QCOMPARE(b.Pixel(35, 35), clWhite);  // upper left
        QCOMPARE(b.Pixel(65, 65), clWhite);  // lower right
    }

    // Ellipse, arc and pie of one box trace one outline: the whole arc is the ellipse's
    // outline, every part of an arc lies on it, and a pie stays inside the filled ellipse.
    void sameBoxSameOutline_data() {
        QTest::addColumn<QRect>("box");
        QTest::newRow("gauge inner circle") << QRect(20, 20, 70, 70);
        QTest::newRow("odd") << QRect(3, 5, 41, 41);
        QTest::newRow("wide") << QRect(2, 10, 57, 23);
        QTest::newRow("tall") << QRect(30, 1, 12, 58);
        QTest::newRow("small") << QRect(40, 40, 5, 4);
    }
    void sameBoxSameOutline() {
        QFETCH(QRect, box);
        const int l = box.left(), t = box.top(), r = l + box.width(), b = t + box.height();
        auto inked = [](Bitmap& bm) {
            QSet<QPair<int, int>> set;
            for (int y = 0; y < bm.Height(); ++y)
                for (int x = 0; x < bm.Width(); ++x)
                    if (bm.Pixel(x, y) != clWhite)
                        set.insert({x, y});
            return set;
        };
        auto draw = [&](auto&& op) {
            Bitmap bm = White(100, 100);
            Canvas& c = bm.GetCanvas();
            c.Pen.Color = clBlack;
            c.Brush.Color = clBlack;
            c.Brush.Style = TBrushStyle::bsClear;
            op(c);
            return inked(bm);
        };
        const auto outline = draw([&](Canvas& c) { c.Ellipse(l, t, r, b); });
        const auto filled = draw([&](Canvas& c) {
            c.Brush.Style = TBrushStyle::bsSolid;
            c.Ellipse(l, t, r, b);
        });
        QVERIFY(!outline.isEmpty());
        // Equal radials make the whole ellipse, open at its last point: a line leaves out
        // its end pixel.
        auto whole = draw([&](Canvas& c) { c.Arc(l, t, r, b, r, t, r, t); });
        QVERIFY(QSet(whole).subtract(outline).isEmpty());
        QVERIFY(QSet(outline).subtract(whole).size() <= 1);
        const QPoint ends[] = {{r + 5, t + box.height() / 2},
                               {l + box.width() / 2, t - 9},
                               {l - 3, b + 2},
                               {l + box.width() / 3, b + 40},
                               {r, b}};
        for (const QPoint& from : ends)
            for (const QPoint& to : ends) {
                if (from == to)
                    continue;
                auto arc =
                    draw([&](Canvas& c) { c.Arc(l, t, r, b, from.x(), from.y(), to.x(), to.y()); });
                QVERIFY(arc.subtract(outline).isEmpty());
                auto pie = draw([&](Canvas& c) {
                    c.Brush.Style = TBrushStyle::bsSolid;
                    c.Pie(l, t, r, b, from.x(), from.y(), to.x(), to.y());
                });
                QVERIFY(pie.subtract(filled).isEmpty());
            }
    }

    // Every drawing script in golden/ drawn by the platform (see make_goldens.sh) and by our
    // canvas: the same pixels, exactly.
    void goldens_data() {
        QTest::addColumn<QString>("script");
        const QDir dir(QStringLiteral(WL_CANVAS_GOLDEN_DIR));
        const QStringList scripts = dir.entryList({QStringLiteral("*.txt")}, QDir::Files);
        QVERIFY(scripts.size() >= 8);
        for (const QString& name : scripts)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void goldens() {
        QFETCH(QString, script);
        QString error;
        const std::optional<Bitmap> ours = PlayScriptFile(script, &error);
        QVERIFY2(ours, qPrintable(error));
        const QString png = script.chopped(4) + QStringLiteral(".png");
        const QImage golden = ReadPicture(png);
        QVERIFY2(!golden.isNull(), qPrintable(png));
        QCOMPARE(ours->Image().size(), golden.size());
        const PictureDiff d = ComparePictures(golden, ours->Image());
        QVERIFY(d.Inked > 0);
        if (d.Differing)
            d.Marked.save(QDir::temp().filePath(QFileInfo(png).fileName()));
        QCOMPARE(d.Differing, 0);
    }

    // Shapes whose boxes reach far past the bitmap, up to the ends of the integer range, are
    // clipped before they are walked: the pixels inside are right and drawing them costs no
    // more than the bitmap holds.
    void farOffShapesAreClipped_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("penWidth");
        QTest::newRow("ellipse") << 0 << 1;
        QTest::newRow("ellipse, wide pen") << 0 << 5;
        QTest::newRow("pie") << 1 << 1;
        QTest::newRow("arc, wide pen") << 2 << 20;
        QTest::newRow("rectangle") << 3 << 1;
        QTest::newRow("rectangle, wide pen") << 3 << 4;
    }
    void farOffShapesAreClipped() {
        QFETCH(int, shape);
        QFETCH(int, penWidth);
        Bitmap b = White(60, 40);
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clRed;
        c.Pen.Width = penWidth;
        c.Brush.Color = clBlue;
        const int lo = INT32_MIN, hi = INT32_MAX;
        switch (shape) {
        case 0:
            c.Ellipse(lo, lo, hi, hi);
            break;
        case 1: // the right half, from six o'clock round to twelve
            c.Pie(lo, lo, hi, hi, 0, hi, 0, lo);
            break;
        case 2:
            c.Arc(lo, lo, hi, hi, hi, 0, 0, lo);
            break;
        default:
            c.Rectangle(lo, lo, hi, hi);
            break;
        }
        // The bitmap lies deep inside the shape, far from its outline.
        int brush = 0, white = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                brush += b.Pixel(x, y) == clBlue;
                white += b.Pixel(x, y) == clWhite;
            }
        if (shape == 2)
            QCOMPARE(white, 60 * 40); // an arc has no inside
        else
            QCOMPARE(brush, 60 * 40);
    }

    // A line between two far-off points crosses the bitmap on the same pixels as it would if
    // walked from end to end, and only the pixels inside are walked.
    void longLinesAreClipped_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("diagonal") << QPoint(-30000, -30000) << QPoint(30000, 30000);
        QTest::newRow("steep, up") << QPoint(31, 30000) << QPoint(30, -30000);
        QTest::newRow("shallow") << QPoint(-30000, 10) << QPoint(30000, 29);
        QTest::newRow("integer range") << QPoint(INT32_MIN, 3) << QPoint(INT32_MAX, 37);
        QTest::newRow("integer range, diagonal")
            << QPoint(INT32_MIN, INT32_MIN + 7) << QPoint(INT32_MAX, INT32_MAX);
        QTest::newRow("ends inside") << QPoint(-30000, 25) << QPoint(20, 15);
    }
    void longLinesAreClipped() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        Bitmap b = White(50, 40);
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clRed;
        c.MoveTo(from.x(), from.y());
        c.LineTo(to.x(), to.y());
        // The same line walked pixel by pixel, in 64 bits: along the major axis, the minor
        // coordinate rounded as the platform rounds it (ties towards the start in four of
        // the eight directions).
        const qint64 dx = qint64(to.x()) - from.x(), dy = qint64(to.y()) - from.y();
        const bool xMajor = std::abs(dx) > std::abs(dy);
        const int octant = dy > 0 ? (dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3))
                                  : (dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7));
        const qint64 tie = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
        const qint64 major = xMajor ? std::abs(dx) : std::abs(dy);
        const qint64 minor = xMajor ? std::abs(dy) : std::abs(dx);
        int expected = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const qint64 a = xMajor ? x - qint64(from.x()) : y - qint64(from.y());
                const qint64 m = xMajor ? y - qint64(from.y()) : x - qint64(from.x());
                const qint64 k = (xMajor ? dx : dy) > 0 ? a : -a;
                const qint64 n = (xMajor ? dy : dx) > 0 ? m : -m;
                bool on = false;
                if (k >= 0 && k < major) {
                    // the k-th pixel steps n times: n = ceil((2k minor - major + tie) / 2 major)
                    const __int128 num = __int128(2) * k * minor - major + tie, den = 2 * major;
                    const __int128 q = num >= 0 ? (num + den - 1) / den : -((-num) / den);
                    on = q == n;
                }
                expected += on;
                QVERIFY2((b.Pixel(x, y) == clRed) == on,
                         qPrintable(QString("%1, %2").arg(x).arg(y)));
            }
        QVERIFY(expected > 0);
    }

    void textCellIsFilledOnlyWithASolidBrush() {
        Bitmap b = White(200, 40);
        Canvas& c = b.GetCanvas();
        c.Brush.Color = clAqua;
        c.Font.Color = clBlack;
        const int w = c.TextWidth(" ");
        const int h = c.TextHeight(" ");
        QVERIFY(w > 0);
        QVERIFY(h >= 11);
        c.TextOut(10, 5, " ");
        QCOMPARE(b.Pixel(10, 5), clAqua);
        QCOMPARE(b.Pixel(10 + w - 1, 5 + h - 1), clAqua);
        QCOMPARE(b.Pixel(10 + w, 5), clWhite);
        QCOMPARE(b.Pixel(10, 5 + h), clWhite);

        c.Brush.Style = TBrushStyle::bsClear;
        c.TextOut(100, 5, "  ");
        QCOMPARE(b.Pixel(100, 5), clWhite);

        c.TextOut(100, 5, "W");
        int ink = 0;
        for (int y = 5; y < 5 + h; ++y)
            for (int x = 100; x < 100 + c.TextWidth("W"); ++x)
                ink += b.Pixel(x, y) == clBlack;
        QVERIFY(ink > 5);
    }

    // A text much longer than its bitmap, starting left of it: the pixels inside are those of
    // the same text drawn on a bitmap wide enough for all of it, in either font size.
    void textBeyondTheEdgesIsClipped() {
        const QString text = QString(40, QChar('8')) + QStringLiteral("W,ж") + QString(400, '9');
        for (int height : {11, 24}) {
            Bitmap wide = White(6000, 40);
            Bitmap narrow = White(60, 40);
            for (Bitmap* b : {&wide, &narrow}) {
                Canvas& c = b->GetCanvas();
                c.Brush.Style = TBrushStyle::bsClear;
                c.Font.PixelHeight = height;
                c.Font.Color = clBlack;
            }
            const int lead = narrow.GetCanvas().TextWidth(QString(40, QChar('8'))) - 20;
            wide.GetCanvas().TextOut(0, 5, text);
            narrow.GetCanvas().TextOut(-lead, 5, text);
            int ink = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x) {
                    QCOMPARE(narrow.Pixel(x, y), wide.Pixel(x + lead, y));
                    ink += narrow.Pixel(x, y) != clWhite;
                }
            QVERIFY(ink > 20);
        }
    }

    void defaultFontIsSmallAndStable() {
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        // About 13 pixels, the small dialog font the layouts are measured for.
        QVERIFY(c.TextHeight("0") >= 11 && c.TextHeight("0") <= 14);
        QCOMPARE(c.Font.ToQFont().family(), QString("Liberation Sans"));
        c.Font.Bold = true;
        QVERIFY(c.TextWidth("0000") >= Canvas(b).TextWidth("0000"));
    }

    void copyRectIsOneToOne() {
        Bitmap src = White(20, 20);
        src.SetPixel(3, 4, clRed);
        src.SetPixel(5, 6, clBlue);
        Bitmap dst = White(50, 50);
        dst.GetCanvas().CopyRect(Rect(10, 10, 20, 20), src.GetCanvas(), Rect(0, 0, 10, 10));
        QCOMPARE(dst.Pixel(13, 14), clRed);
        QCOMPARE(dst.Pixel(15, 16), clBlue);
        dst.GetCanvas().Draw(30, 30, src);
        QCOMPARE(dst.Pixel(33, 34), clRed);
    }

    void drawingThenReadingSeesThePixels() {
        // The canvas keeps its painter open between operations; reading must see them all.
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        c.Brush.Color = clRed;
        c.FillRect(Rect(0, 0, 10, 10));
        QCOMPARE(b.Pixel(5, 5), clRed);
        c.Brush.Color = clLime;
        c.FillRect(Rect(0, 0, 5, 5));
        Bitmap copy = b;
        QCOMPARE(copy.Pixel(2, 2), clLime);
        QCOMPARE(copy.Pixel(7, 7), clRed);
        c.Brush.Color = clBlue;
        c.FillRect(Rect(0, 0, 40, 40));
        QCOMPARE(copy.Pixel(2, 2), clLime); // copies are independent
        QCOMPARE(b.Pixel(2, 2), clBlue);
    }

    void bitmapSizeAndFormat() {
        Bitmap b(4, 3);
        QCOMPARE(b.PixelFormat(), TPixelFormat::pf24bit);
        QCOMPARE(b.Image().format(), QImage::Format_RGB888);
        b.SetPixel(1, 1, clRed);
        b.SetSize(10, 8);
        QCOMPARE(b.Width(), 10);
        QCOMPARE(b.Pixel(1, 1), clRed);
        QCOMPARE(b.Pixel(9, 7), clWhite);
        QCOMPARE(b.Pixel(-1, 0), clBlack);
        b.SetPixelFormat(TPixelFormat::pf8bit);
        QCOMPARE(b.PixelFormat(), TPixelFormat::pf8bit);
        b.SetPixelFormat(TPixelFormat::pf24bit);
        QCOMPARE(b.Pixel(1, 1), clRed);
    }

    void sizeTooLargeLeavesAnEmptyBitmap() {
        Bitmap b(4, 3);
        b.SetSize(std::numeric_limits<int>::max(), 10); // more than a picture can hold
        QVERIFY(b.Empty());
        QCOMPARE(b.Width(), 0);
        QCOMPARE(b.Pixel(0, 0), clBlack); // outside, as for any empty bitmap
        Canvas c(b);
        c.LineTo(100, 100); // drawing on it is harmless
        b.SetSize(5, 5);
        QCOMPARE(b.Pixel(4, 4), clWhite);
    }

    void sizeSetOneSideAtATime() {
        Bitmap b;
        b.SetHeight(30); // no pixels yet, but the height must be kept
        QCOMPARE(b.Height(), 30);
        b.SetWidth(20);
        QCOMPARE(b.Width(), 20);
        QCOMPARE(b.Height(), 30);
        QCOMPARE(b.Image().size(), QSize(20, 30));
        QCOMPARE(b.Pixel(19, 29), clWhite);
    }

    void colours() {
        QCOMPARE(RGB(255, 240, 240), TColor(0xF0F0FF));
        QCOMPARE(RGB(0x1FF, 0, 0), RGB(0xFF, 0, 0)); // low 8 bits of each component
        QCOMPARE(GetGValue(RGB(1, 2, 3)), 2);
        QCOMPARE(clLime, RGB(0, 255, 0));
    }

    void imageControlReportsMouseDownAndShowsItsPicture() {
        ImageControl img;
        img.resize(30, 20);
        QVERIFY(img.PictureBitmap() == nullptr);
        Bitmap& pic = img.EnsureBitmap();
        QCOMPARE(pic.Width(), 30);
        pic.GetCanvas().Brush.Color = clRed;
        pic.GetCanvas().FillRect(Rect(0, 0, 30, 20));
        const QImage shown = img.grab().toImage();
        QCOMPARE(FromQColor(shown.pixelColor(5, 5)), clRed);

        int seenX = -1, seenY = -1;
        TMouseButton seen = TMouseButton::mbMiddle;
        TShiftState seenShift = 0;
        img.OnMouseDown = [&](TMouseButton b, TShiftState s, int x, int y) {
            seen = b;
            seenShift = s;
            seenX = x;
            seenY = y;
        };
        QTest::mouseClick(&img, Qt::LeftButton, Qt::AltModifier, QPoint(7, 9));
        QCOMPARE(seen, TMouseButton::mbLeft);
        QCOMPARE(seenX, 7);
        QCOMPARE(seenY, 9);
        QVERIFY(seenShift & ssAlt);
    }

    // A drawing on the picture repaints the part of the control it reached, no more: a gauge
    // copying itself onto the aircraft picture must not repaint the whole picture.
    void imageControlRepaintsWhatWasDrawn_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QRect>("repainted"); // empty: no repaint at all
        QTest::newRow("draw inside") << "draw 30 40" << QRect(30, 40, 20, 10);
        QTest::newRow("draw over the edge") << "draw 190 95" << QRect(190, 95, 10, 5);
        QTest::newRow("draw outside") << "draw 300 40" << QRect();
        QTest::newRow("copy inside") << "copy 5 6" << QRect(5, 6, 20, 10);
        QTest::newRow("pixel") << "pixel 7 8" << QRect(7, 8, 1, 1);
        // A drawing whose area the canvas does not tell is compared over the whole picture.
        QTest::newRow("fill, area not told") << "fill 0 0" << QRect(0, 0, 10, 10);
    }
    void imageControlRepaintsWhatWasDrawn() {
        QFETCH(QString, operation);
        QFETCH(QRect, repainted);
        ImageControl img;
        img.resize(200, 100);
        img.EnsureBitmap();
        img.show();
        QVERIFY(QTest::qWaitForWindowExposed(&img));
        QCoreApplication::processEvents();

        PaintLog log(img);

        Bitmap small(20, 10);
        small.GetCanvas().Brush.Color = clRed;
        small.GetCanvas().FillRect(Rect(0, 0, 20, 10));
        const QStringList words = operation.split(' ');
        const int x = words[1].toInt();
        const int y = words[2].toInt();
        Canvas& c = img.GetCanvas();
        if (words[0] == "draw")
            c.Draw(x, y, small);
        else if (words[0] == "copy")
            c.CopyRect(Rect(x, y, x + 20, y + 10), small.GetCanvas(), Rect(0, 0, 20, 10));
        else if (words[0] == "pixel")
            c.SetPixel(x, y, clBlue);
        else {
            c.Brush.Color = clGreen;
            c.FillRect(Rect(x, y, x + 10, y + 10));
        }
        QCoreApplication::processEvents();
        QCOMPARE(log.Painted.boundingRect(), repainted);
        if (!repainted.isEmpty()) // and what was drawn shows
            QCOMPARE(FromQColor(img.grab().toImage().pixelColor(repainted.topLeft())),
                     words[0] == "pixel" ? clBlue : (words[0] == "fill" ? clGreen : clRed));
    }

    // Only pixels that a drawing changed are repainted: drawing what is there already repaints
    // nothing, and a change in two places repaints the rectangle around both. Pixels written
    // to the picture past its canvas show at the next paint all the same.
    void imageControlRepaintsOnlyWhatDiffers() {
        ImageControl img;
        img.resize(200, 100);
        img.EnsureBitmap();
        img.show();
        QVERIFY(QTest::qWaitForWindowExposed(&img));
        QCoreApplication::processEvents();
        PaintLog log(img);
        auto painted = [&] {
            QCoreApplication::processEvents();
            return std::exchange(log.Painted, QRegion());
        };
        auto shown = [&](int x, int y) {
            return FromQColor(img.grab().toImage().pixelColor(x, y));
        };

        Bitmap patch(20, 10);
        patch.GetCanvas().Brush.Color = clRed;
        patch.GetCanvas().FillRect(Rect(0, 0, 20, 10));
        img.GetCanvas().Draw(30, 40, patch);
        QCOMPARE(painted(), QRegion(30, 40, 20, 10));

        img.GetCanvas().Draw(30, 40, patch); // the same pixels again
        QCOMPARE(painted(), QRegion());

        patch.SetPixel(5, 3, clBlue);
        patch.SetPixel(8, 3, clBlue);
        patch.SetPixel(12, 7, clLime);
        patch.SetPixel(13, 8, clLime);
        img.GetCanvas().Draw(30, 40, patch);
        QCOMPARE(painted(), QRegion(35, 43, 9, 6));
        QCOMPARE(shown(35, 43), clBlue);
        QCOMPARE(shown(36, 43), clRed);
        QCOMPARE(shown(43, 48), clLime);

        img.PictureBitmap()->SetPixel(100, 60, clYellow); // not through the canvas
        img.update(QRect(100, 60, 1, 1));
        QCoreApplication::processEvents();
        QCOMPARE(shown(100, 60), clYellow);
        QCOMPARE(shown(43, 48), clLime);
    }

    // The changed pixels are found wherever they lie in a row, whatever the row's length in
    // bytes: at its ends, inside its first or last eight bytes, or far from both.
    void imageControlFindsEveryChangedPixel_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("columns");
        for (const int width : {1, 2, 3, 13, 29, 64}) {
            const QList<QList<int>> candidates{
                {0}, {width - 1}, {width / 2}, {0, width - 1}, {1, 2}, {width - 3, width - 2}};
            QList<QList<int>> cases;
            for (const QList<int>& columns : candidates)
                if (columns.front() >= 0 && columns.back() < width &&
                    columns.front() < columns.back() + (columns.size() == 1) &&
                    !cases.contains(columns))
                    cases << columns;
            for (const QList<int>& columns : cases) {
                QString name = QStringLiteral("%1 wide, at").arg(width);
                for (const int x : columns)
                    name += QStringLiteral(" %1").arg(x);
                QTest::newRow(qPrintable(name)) << width << columns;
            }
        }
    }
    void imageControlFindsEveryChangedPixel() {
        QFETCH(int, width);
        QFETCH(QList<int>, columns);
        ImageControl img;
        img.resize(width, 6);
        img.EnsureBitmap(); // white, 24 bits a pixel: three bytes a pixel, rows of any length
        img.show();
        QVERIFY(QTest::qWaitForWindowExposed(&img));
        QCoreApplication::processEvents();
        PaintLog log(img);
        // Row 2 changes at the given columns, row 4 at the first of them.
        Bitmap patch(width, 3);
        for (const int x : columns)
            patch.SetPixel(x, 0, clRed);
        patch.SetPixel(columns.front(), 2, clBlue);
        img.GetCanvas().Draw(0, 2, patch); // the rest of the patch is white, as the picture
        QCoreApplication::processEvents();
        const auto [left, right] = std::minmax_element(columns.begin(), columns.end());
        QCOMPARE(log.Painted, QRegion(QRect(QPoint(*left, 2), QPoint(*right, 4))));
        const QImage shown = img.grab().toImage();
        for (const int x : columns)
            QCOMPARE(FromQColor(shown.pixelColor(x, 2)), clRed);
        QCOMPARE(FromQColor(shown.pixelColor(columns.front(), 4)), clBlue);
    }

    // The control shows a picture of any pixel format as it is, two parts drawn apart as
    // drawn, and the window colour where the picture does not reach.
    void imageControlShowsEveryFormat_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("24-bit") << int(QImage::Format_RGB888);
        QTest::newRow("32-bit") << int(QImage::Format_RGB32);
        QTest::newRow("with alpha") << int(QImage::Format_ARGB32);
        QTest::newRow("8-bit indexed") << int(QImage::Format_Indexed8);
        QTest::newRow("1-bit") << int(QImage::Format_Mono);
    }
    void imageControlShowsEveryFormat() {
        QFETCH(int, format);
        QImage source(40, 30, QImage::Format_RGB32);
        source.fill(Qt::black);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x / 5 + y / 3) % 2)
                    source.setPixelColor(x, y, Qt::white);
        const QImage converted =
            source.convertToFormat(QImage::Format(format), Qt::ThresholdDither | Qt::AvoidDither);
        Bitmap picture;
        picture.Assign(converted, TPixelFormat::pfCustom);
        ImageControl img;
        img.resize(50, 35); // wider and taller than the picture
        img.SetPictureBitmap(picture);
        QVERIFY(img.testAttribute(Qt::WA_OpaquePaintEvent));
        const QImage shown = img.grab().toImage();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(shown.pixelColor(x, y).rgb(), source.pixelColor(x, y).rgb());
        const QColor window = img.palette().window().color();
        QCOMPARE(shown.pixelColor(45, 10), window);
        QCOMPARE(shown.pixelColor(10, 33), window);
        img.ClearPicture();
        QVERIFY(!img.testAttribute(Qt::WA_OpaquePaintEvent)); // nothing to paint: see through
    }

    void imageControlPaintsPartsApart() {
        ImageControl img;
        img.resize(200, 100);
        img.EnsureBitmap();
        img.show();
        QVERIFY(QTest::qWaitForWindowExposed(&img));
        Bitmap red(10, 10), blue(10, 10);
        red.GetCanvas().Brush.Color = clRed;
        red.GetCanvas().FillRect(Rect(0, 0, 10, 10));
        blue.GetCanvas().Brush.Color = clBlue;
        blue.GetCanvas().FillRect(Rect(0, 0, 10, 10));
        img.GetCanvas().Draw(5, 5, red);
        img.GetCanvas().Draw(180, 85, blue);
        QCoreApplication::processEvents();
        const QImage shown = img.grab().toImage();
        QCOMPARE(FromQColor(shown.pixelColor(9, 9)), clRed);
        QCOMPARE(FromQColor(shown.pixelColor(185, 90)), clBlue);
        QCOMPARE(FromQColor(shown.pixelColor(100, 50)), clWhite);
    }
};

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
