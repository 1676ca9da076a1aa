// The canvas keeps GDI's geometry: these cases pin where Qt's painter differs.

#include "Bitmap.h"
#include "Canvas.h"
#include "ImageControl.h"

#include <QtTest>

#include <cmath>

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

    void wideLineHasFlatCaps() {
        Bitmap b = White();
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clBlue;
        c.Pen.Width = 4;
        c.MoveTo(10, 20);
        c.LineTo(30, 20);
        QCOMPARE(b.Pixel(20, 19), clBlue);
        QCOMPARE(b.Pixel(20, 20), clBlue);
        QCOMPARE(b.Pixel(8, 20), clWhite);  // no square cap before the start
        QCOMPARE(b.Pixel(31, 20), clWhite); // nor after the end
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
        QCOMPARE(b.Pixel(2, 2), clGreen);
        QCOMPARE(b.Pixel(5, 5), clGreen);
        QCOMPARE(b.Pixel(6, 5), clWhite);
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
            if (rel >= 3 && rel <= span - 3)
                QVERIFY2(b.Pixel(p.x(), p.y()) == clRed,
                         qPrintable(QString("inside at %1").arg(d)));
            else if (rel >= span + 3 && rel <= 357)
                QVERIFY2(b.Pixel(p.x(), p.y()) == clWhite,
                         qPrintable(QString("outside at %1").arg(d)));
        }
        // The band is 20 pixels wide around the radius.
        const QPoint mid = OnCircle(cx, cy, r + 8, startDeg + span / 2);
        const QPoint inner = OnCircle(cx, cy, r - 8, startDeg + span / 2);
        QCOMPARE(b.Pixel(mid.x(), mid.y()), clRed);
        QCOMPARE(b.Pixel(inner.x(), inner.y()), clRed);
        QCOMPARE(b.Pixel(cx, cy), clWhite);
    }

    // A start point level with the box's centre is three o'clock exactly: nothing of the
    // band may show below the horizontal through the centre.
    void arcStartsLevelWithTheCentre() {
        Bitmap b = White(110, 110);
        Canvas& c = b.GetCanvas();
        c.Pen.Color = clRed;
        c.Pen.Width = 20;
        c.Arc(10, 10, 100, 100, 100, 55, 55, 10); // three o'clock to twelve
        // The circle's pixels are centred on 54.5: rows 0..54 lie above its centre, 55.. below.
        for (int x = 60; x < 110; ++x)
            QVERIFY2(b.Pixel(x, 55) == clWhite, qPrintable(QString("x %1").arg(x)));
        QCOMPARE(b.Pixel(95, 54), clRed);
        QCOMPARE(b.Pixel(55, 15), clRed); // up to the vertical through the centre
        QCOMPARE(b.Pixel(54, 15), clWhite);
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
};

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
