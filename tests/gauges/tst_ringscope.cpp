// The ring gauge on a real picture control: geometry, bands, value arc and sector, texts,
// setters, averaging, alarms, and putting the picture back.

#include "Canvas.h"
#include "GaugeFixture.h"
#include "RingScope01.h"
#include "TextFormat.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr int GX = 100; // where the gauge sits on the picture
constexpr int GY = 50;

// Gauge coordinates of the point at a given angle (degrees) and radius, computed here
// independently of the gauge: nearest integer, halves to even.
QPoint Polar(const TRingScope& g, double degrees, int r) {
    const double a = degrees * M_PI / 180.0;
    return QPoint(g.GetCentreX() + int(std::nearbyint(r * std::cos(a))),
                  g.GetCentreY() - int(std::nearbyint(r * std::sin(a))));
}

// Angle in degrees at which a value lies on the default 1000 scale.
double Degrees(double value, double maxValue = 1000) {
    return 360.0 * value / (1.2 * maxValue);
}

} // namespace

class TestRingScope : public QObject {
    Q_OBJECT

    std::unique_ptr<PictureFixture> Fx;

    TColor At(const TRingScope& g, double degrees, int r) {
        const QPoint p = Polar(g, degrees, r);
        return Fx->Pixel(g.X + p.x(), g.Y + p.y());
    }
    TColor PictureAt(const TRingScope& g, double degrees, int r) {
        const QPoint p = Polar(g, degrees, r);
        return PatternColor(g.X + p.x(), g.Y + p.y());
    }
    // Pixels of one colour inside the gauge's square on the picture.
    int CountInGauge(const TRingScope& g, TColor c) {
        int n = 0;
        for (int y = g.BoundsRect.Top; y < g.BoundsRect.Bottom; ++y)
            for (int x = g.BoundsRect.Left; x < g.BoundsRect.Right; ++x)
                n += Fx->Pixel(x, y) == c;
        return n;
    }
    bool ColourNear(const TRingScope& g, QPoint p, TColor c) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Fx->Pixel(g.X + p.x() + dx, g.Y + p.y() + dy) == c)
                    return true;
        return false;
    }

private slots:
    void init() { Fx = std::make_unique<PictureFixture>(400, 300); }
    void cleanup() { Fx.reset(); }

    void construction_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expectedSize");
        QTest::newRow("below the minimum") << 50 << 110;
        QTest::newRow("the minimum") << 110 << 110;
        QTest::newRow("larger") << 150 << 150;
    }
    void construction() {
        QFETCH(int, size);
        QFETCH(int, expectedSize);
        TRingScope g(Fx->Image(), GX, GY, size);
        QCOMPARE(g.Size, expectedSize);
        QCOMPARE(g.BoundsRect, Rect(GX, GY, GX + expectedSize, GY + expectedSize));
        QCOMPARE(g.GetCentreX(), expectedSize / 2);
        QCOMPARE(g.GetCentreY(), expectedSize / 2);
        QCOMPARE(g.GetRadius(), expectedSize / 2);
        QCOMPARE(g.GetTickRadius(), expectedSize / 2 - 6);
        QCOMPARE(g.GetValueRadius(), expectedSize / 2 - 12);
        QCOMPARE(g.GetInnerRadius(), expectedSize / 2 - 20);
        QCOMPARE(g.GetBackground()->Width(), expectedSize);
        QCOMPARE(g.GetBackground()->Height(), expectedSize);
        QCOMPARE(g.GetDrawBitmap()->Width(), expectedSize);
        QCOMPARE(g.GetDrawBitmap()->PixelFormat(), TPixelFormat::pf24bit);
        QVERIFY(g.Visible);
        QVERIFY(g.Transparent);
        QCOMPARE(g.Style, 0);
        QCOMPARE(g.Caption, QStringLiteral("Тахометр"));
        QCOMPARE(g.Units, QStringLiteral("об./сек."));
        QCOMPARE(g.MaxValue, 1000.0L);
        QCOMPARE(g.YellowZone, 600.0L);
        QCOMPARE(g.RedZone, 800.0L);
        QCOMPARE(g.Value, 0.0L);
        QVERIFY(!g.OnAlarm);
        QCOMPARE_COLOR(g.ValueColor, RGB(0, 128, 0));
        // The outer outline touches the square's edges: top centre and left centre.
        QCOMPARE_COLOR(Fx->Pixel(GX + g.GetCentreX(), GY), clBlack);
        QCOMPARE_COLOR(Fx->Pixel(GX, GY + g.GetCentreY()), clBlack);
        // Nothing is drawn outside the square.
        QCOMPARE_COLOR(Fx->Pixel(GX - 1, GY + g.GetCentreY()),
                       PatternColor(GX - 1, GY + g.GetCentreY()));
        QCOMPARE_COLOR(Fx->Pixel(GX + expectedSize, GY + g.GetCentreY()),
                       PatternColor(GX + expectedSize, GY + g.GetCentreY()));
    }

    void pictureMadeTwentyFourBit() {
        Fx->Picture().SetPixelFormat(TPixelFormat::pf32bit);
        TRingScope g(Fx->Image(), GX, GY, 110);
        QCOMPARE(Fx->Picture().PixelFormat(), TPixelFormat::pf24bit);
        QCOMPARE_COLOR(Fx->Pixel(GX - 1, GY), PatternColor(GX - 1, GY));
    }

    // Points across the band (radii 38 to 52) at angles away from the scale marks.
    void bandColours_data() {
        QTest::addColumn<double>("yellow");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<int>("zone"); // 0 green, 1 yellow, 2 red, -1 empty sector
        QTest::newRow("green") << 600.0 << 800.0 << Degrees(310) << 0;
        QTest::newRow("green near its end") << 600.0 << 800.0 << Degrees(590) << 0;
        QTest::newRow("yellow") << 600.0 << 800.0 << Degrees(710) << 1;
        QTest::newRow("red") << 600.0 << 800.0 << Degrees(910) << 2;
        QTest::newRow("red near the top") << 600.0 << 800.0 << Degrees(990) << 2;
        QTest::newRow("empty sector") << 600.0 << 800.0 << 330.0 << -1;
        // The red band's round cap reaches 10 pixels (13 degrees) past the top of the scale.
        QTest::newRow("empty sector start") << 600.0 << 800.0 << 315.0 << -1;
        QTest::newRow("no yellow: green below red") << 900.0 << 800.0 << Degrees(710) << 0;
        QTest::newRow("no yellow: red above red") << 900.0 << 800.0 << Degrees(850) << 2;
        QTest::newRow("no yellow: red above yellow") << 900.0 << 800.0 << Degrees(950) << 2;
        QTest::newRow("yellow = red") << 700.0 << 700.0 << Degrees(750) << 2;
    }
    void bandColours() {
        QFETCH(double, yellow);
        QFETCH(double, red);
        QFETCH(double, degrees);
        QFETCH(int, zone);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetYellowZone(yellow);
        g.SetRedZone(red);
        QCOMPARE(g.YellowZone, Extended(yellow));
        QCOMPARE(g.RedZone, Extended(red));
        const TColor expected[] = {g.GreenColor, g.YellowColor, g.RedColor};
        for (int r : {38, 45, 52}) {
            if (zone < 0)
                QCOMPARE_COLOR(At(g, degrees, r), PictureAt(g, degrees, r));
            else
                QCOMPARE_COLOR(At(g, degrees, r), expected[zone]);
        }
    }

    void scaleMarks() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        // Black at every tenth degree up to 300 on the mark radius, nothing at 310..350.
        for (int i = 0; i <= 300; i += 10)
            QVERIFY2(ColourNear(g, Polar(g, i, g.GetTickRadius()), clBlack),
                     qPrintable(QString("no mark at %1 degrees").arg(i)));
        for (int i = 310; i < 360; i += 10)
            QVERIFY2(!ColourNear(g, Polar(g, i, g.GetTickRadius()), clBlack),
                     qPrintable(QString("a mark at %1 degrees").arg(i)));
    }

    void valueArcEnd_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("mid scale") << 500.0;
        QTest::newRow("in the red") << 850.0;
        QTest::newRow("the top") << 1000.0;
    }
    void valueArcEnd() {
        QFETCH(double, value);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetValue(value);
        QCOMPARE(g.Value, Extended(value));
        const double end = Degrees(value);
        // The 3-pixel pen may sit half a pixel off the nominal radius: look around it.
        QVERIFY(ColourNear(g, Polar(g, 5, g.GetValueRadius()), g.ValueColor));
        QVERIFY(ColourNear(g, Polar(g, end - 4, g.GetValueRadius()), g.ValueColor));
        // Well past the end, around the rest of the circle, no value colour at all.
        for (int step = 0; end + 8 + step < 355; ++step) {
            const double a = end + 8 + step;
            for (int r = g.GetValueRadius() - 2; r <= g.GetValueRadius() + 2; ++r)
                QVERIFY2(
                    At(g, a, r) != g.ValueColor,
                    qPrintable(QString("value colour at %1 degrees, radius %2").arg(a).arg(r)));
        }
    }

    void valueZeroDrawsNothing_data() {
        QTest::addColumn<int>("style");
        QTest::newRow("arc") << 0;
        QTest::newRow("sector and pointer") << 1;
    }
    void valueZeroDrawsNothing() {
        QFETCH(int, style);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetStyle(std::uint8_t(style));
        g.SetValue(400);
        QVERIFY(CountInGauge(g, g.ValueColor) > 0);
        g.SetValue(0);
        QCOMPARE(g.Value, 0.0L);
        QCOMPARE(CountInGauge(g, g.ValueColor), 0);
        QCOMPARE(CountInGauge(g, clBlue), 0);
    }

    void sectorByZone_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("zone");
        QTest::newRow("green") << 500.0 << 0;
        QTest::newRow("yellow at its start") << 600.0 << 1;
        QTest::newRow("yellow") << 700.0 << 1;
        QTest::newRow("red at its start") << 800.0 << 2;
        QTest::newRow("red") << 900.0 << 2;
    }
    void sectorByZone() {
        QFETCH(double, value);
        QFETCH(int, zone);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetStyle(1);
        g.SetValue(value);
        const TColor expected[] = {g.GreenColor, g.YellowColor, g.RedColor};
        // Inside the sector, above the texts.
        QCOMPARE_COLOR(At(g, 100, 30), expected[zone]);
        QCOMPARE_COLOR(At(g, 80, 25), expected[zone]);
        // Past the sector's end the transparent disc shows the picture.
        QCOMPARE_COLOR(At(g, Degrees(value) + 15, 30), PictureAt(g, Degrees(value) + 15, 30));
        // The plain band replaces the zone band.
        QCOMPARE_COLOR(At(g, Degrees(100), 45), RGB(200, 255, 255));
        QCOMPARE_COLOR(At(g, Degrees(950), 45), RGB(200, 255, 255));
        QCOMPARE_COLOR(At(g, 330, 45), PictureAt(g, 330, 45));
        // The blue pointer reaches out to the value radius, across the band.
        const double end = Degrees(value);
        for (int r : {20, 38, 41})
            QVERIFY2(ColourNear(g, Polar(g, end, r), clBlue),
                     qPrintable(QString("no pointer at radius %1").arg(r)));
        QVERIFY(!ColourNear(g, Polar(g, end, g.GetRadius() - 4), clBlue));
        QCOMPARE(CountInGauge(g, g.ValueColor) > 0, true); // the sector's outline
    }

    void innerDisc_data() {
        QTest::addColumn<bool>("transparent");
        QTest::newRow("opaque") << false;
        QTest::newRow("transparent") << true;
    }
    void innerDisc() {
        QFETCH(bool, transparent);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetTransparent(!transparent);
        g.SetTransparent(transparent);
        QCOMPARE(g.Transparent, transparent);
        for (QPoint p : {QPoint(55, 25), QPoint(55, 85), QPoint(30, 55), QPoint(40, 40)}) {
            const TColor expected = transparent ? PatternColor(GX + p.x(), GY + p.y()) : clWhite;
            QCOMPARE_COLOR(Fx->Pixel(GX + p.x(), GY + p.y()), expected);
        }
        // The corners outside the outer circle always show the picture.
        QCOMPARE_COLOR(Fx->Pixel(GX + 2, GY + 2), PatternColor(GX + 2, GY + 2));
    }

    void caption_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12 characters")
            << QStringLiteral("Скорость над") << QStringLiteral("Скорость");
        QTest::newRow("exactly 8") << QStringLiteral("Скорость") << QStringLiteral("Скорость");
        QTest::newRow("short") << QStringLiteral("m") << QStringLiteral("m");
        QTest::newRow("empty") << QString() << QString();
    }
    void caption() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetCaption(text);
        g.SetUnits(text);
        QCOMPARE(g.Caption, expected);
        QCOMPARE(g.Units, expected);
    }

    void textsDrawn() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetTransparent(false);
        const QImage withTexts = Fx->Snapshot();
        g.SetCaption(QString());
        g.SetUnits(QString());
        const QImage noTexts = Fx->Snapshot();
        QVERIFY(withTexts != noTexts);
        // Black text pixels in the caption's line only while there is a caption.
        auto blackInRows = [&](const QImage& img, int top, int bottom) {
            int n = 0;
            for (int y = GY + top; y < GY + bottom; ++y)
                for (int x = GX + 31; x < GX + 80; ++x)
                    n += img.pixelColor(x, y) == QColor(0, 0, 0);
            return n;
        };
        QVERIFY(blackInRows(withTexts, 35, 48) > 0);
        QCOMPARE(blackInRows(noTexts, 36, 48), 0);
        // The value line ("0") is there in both.
        QVERIFY(blackInRows(noTexts, 51, 62) > 0);
    }

    // The value line is the general float text in bold, with the user's separator: compared
    // with the same text drawn on the white disc of an opaque gauge.
    void valueTextReads_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << QChar(',') << 450.0 << QStringLiteral("450");
        QTest::newRow("comma") << QChar(',') << 12.5 << QStringLiteral("12,5");
        QTest::newRow("point") << QChar('.') << 12.5 << QStringLiteral("12.5");
        QTest::newRow("zero") << QChar('.') << 0.0 << QStringLiteral("0");
    }
    void valueTextReads() {
        QFETCH(QChar, separator);
        QFETCH(double, value);
        QFETCH(QString, text);
        SetDecimalSeparator(separator);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetTransparent(false);
        g.SetValue(value);
        ResetDecimalSeparator();

        Bitmap expected(110, 110); // white
        Canvas& c = expected.GetCanvas();
        c.Brush.Style = TBrushStyle::bsClear;
        c.Font.Bold = true;
        c.TextOut(g.GetCentreX() - 24, g.GetCentreY() - 5, text);
        const int h = c.TextHeight(QStringLiteral("0"));
        int differing = 0, ink = 0;
        for (int y = g.GetCentreY() - 5; y < g.GetCentreY() - 5 + std::min(h, 13); ++y)
            for (int x = g.GetCentreX() - 24; x < g.GetCentreX() + 25; ++x) {
                differing += Fx->Pixel(GX + x, GY + y) != expected.Pixel(x, y);
                ink += expected.Pixel(x, y) == clBlack;
            }
        QVERIFY(ink > 0);
        QCOMPARE(differing, 0);
    }

    // Caption in the regular font 20 pixels above the centre, units in bold 8 below it,
    // both from 24 pixels left of the centre: compared with the same text drawn on white.
    void captionAndUnitsLines_data() {
        QTest::addColumn<bool>("units");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("bold");
        QTest::newRow("caption, regular") << false << -20 << false;
        QTest::newRow("units, bold") << true << 8 << true;
    }
    void captionAndUnitsLines() {
        QFETCH(bool, units);
        QFETCH(int, dy);
        QFETCH(bool, bold);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetTransparent(false);
        const QString text = units ? g.Units : g.Caption;

        Bitmap expected(110, 110); // white
        Canvas& c = expected.GetCanvas();
        c.Brush.Style = TBrushStyle::bsClear;
        c.Font.Bold = bold;
        c.TextOut(g.GetCentreX() - 24, g.GetCentreY() + dy, text);
        Bitmap other(110, 110); // the same text in the other weight must not pass
        Canvas& o = other.GetCanvas();
        o.Brush.Style = TBrushStyle::bsClear;
        o.Font.Bold = !bold;
        o.TextOut(g.GetCentreX() - 24, g.GetCentreY() + dy, text);
        const int h = std::min(c.TextHeight(QStringLiteral("0")), 13);
        int differing = 0, differingOther = 0;
        for (int y = g.GetCentreY() + dy; y < g.GetCentreY() + dy + h; ++y)
            for (int x = g.GetCentreX() - 24; x < g.GetCentreX() + 25; ++x) {
                differing += Fx->Pixel(GX + x, GY + y) != expected.Pixel(x, y);
                differingOther += Fx->Pixel(GX + x, GY + y) != other.Pixel(x, y);
            }
        QCOMPARE(differing, 0);
        QVERIFY(differingOther > 0);
    }

    void refusedSetters_data() {
        QTest::addColumn<int>("call");
        QTest::newRow("SetMaxValue(0)") << 0;
        QTest::newRow("SetMaxValue(-5)") << 1;
        QTest::newRow("SetYellowZone(MaxValue)") << 2;
        QTest::newRow("SetRedZone(0)") << 3;
        QTest::newRow("SetYellowZone(-1)") << 4;
        QTest::newRow("SetRedZone(above MaxValue)") << 5;
        QTest::newRow("SetMaxValue(+inf)") << 6;
        QTest::newRow("SetMaxValue(NaN)") << 7;
    }
    void refusedSetters() {
        QFETCH(int, call);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetValue(450);
        const QImage before = Fx->Snapshot();
        const QImage composedBefore = g.GetDrawBitmap()->Image().copy();
        switch (call) {
        case 0:
            g.SetMaxValue(0);
            break;
        case 1:
            g.SetMaxValue(-5);
            break;
        case 2:
            g.SetYellowZone(g.MaxValue);
            break;
        case 3:
            g.SetRedZone(0);
            break;
        case 4:
            g.SetYellowZone(-1);
            break;
        case 5:
            g.SetRedZone(1200);
            break;
        case 6:
            g.SetMaxValue(std::numeric_limits<Extended>::infinity());
            break;
        case 7:
            g.SetMaxValue(std::numeric_limits<Extended>::quiet_NaN());
            break;
        }
        QCOMPARE(g.MaxValue, 1000.0L);
        QCOMPARE(g.YellowZone, 600.0L);
        QCOMPARE(g.RedZone, 800.0L);
        QCOMPARE(g.Value, 450.0L);
        QVERIFY(Fx->Snapshot() == before);
        QVERIFY(g.GetDrawBitmap()->Image() == composedBefore);
    }

    void acceptedMaxValueRedraws() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetValue(500);
        const QImage before = Fx->Snapshot();
        g.SetMaxValue(2000);
        QCOMPARE(g.MaxValue, 2000.0L);
        QCOMPARE(g.YellowZone, 600.0L); // the zones keep their values
        QCOMPARE(g.RedZone, 800.0L);
        QVERIFY(Fx->Snapshot() != before);
        // 500 of 2000 now lies at 75 degrees.
        QVERIFY(ColourNear(g, Polar(g, 70, g.GetValueRadius()), g.ValueColor));
        QVERIFY(!ColourNear(g, Polar(g, 85, g.GetValueRadius()), g.ValueColor));
    }

    void loweredMaxValueStopsAtTheTop() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetValue(900);
        g.SetMaxValue(500); // value and zones now lie above the top of the scale
        QCOMPARE(g.Value, 900.0L);
        QVERIFY(ColourNear(g, Polar(g, 295, g.GetValueRadius()), g.ValueColor));
        // Between the bands' round caps (13 degrees past the top of the scale, and as much
        // before its start at three o'clock) the empty sector stays empty.
        for (int a = 315; a < 346; ++a) {
            QVERIFY(At(g, a, g.GetValueRadius()) != g.ValueColor);
            QCOMPARE_COLOR(At(g, a, 45), PictureAt(g, a, 45)); // the empty sector stays empty
        }
        // Every zone start is above 500: the whole scale reads green.
        for (double a : {93.0, 213.0, 273.0, 297.0})
            QCOMPARE_COLOR(At(g, a, 45), g.GreenColor);
    }

    void averaging_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<double>>("samples");
        QTest::addColumn<QList<double>>("shown"); // Value after each sample
        QTest::newRow("three of four")
            << 3 << QList<double>{10, 20, 30, 40} << QList<double>{0, 0, 20, 20};
        QTest::newRow("window restarts")
            << 3 << QList<double>{10, 20, 30, 40, 50, 90} << QList<double>{0, 0, 20, 20, 20, 60};
        QTest::newRow("above MaxValue not counted")
            << 3 << QList<double>{10, 5000, 20, 30} << QList<double>{0, 0, 0, 20};
        QTest::newRow("negative not counted")
            << 2 << QList<double>{-100, 10, 30} << QList<double>{0, 0, 20};
        QTest::newRow("count 1 shows each") << 1 << QList<double>{10, 20} << QList<double>{10, 20};
    }
    void averaging() {
        QFETCH(int, count);
        QFETCH(QList<double>, samples);
        QFETCH(QList<double>, shown);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.AverageCount = count;
        for (int i = 0; i < samples.size(); ++i) {
            g.SetValue(samples[i]);
            QCOMPARE(g.Value, Extended(shown[i]));
        }
    }

    void averageCountLoweredInsideAWindow() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.AverageCount = 4;
        for (double v : {10.0, 10.0, 10.0})
            g.SetValue(v);
        g.AverageCount = 2; // three samples already gathered
        g.SetValue(10);
        QCOMPARE(g.Value, 10.0L); // the mean of four tens, not 40 / 2
    }

    void averagedValueIsDrawn() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.AverageCount = 3;
        const QImage start = Fx->Snapshot();
        g.SetValue(100);
        g.SetValue(500);
        QVERIFY(Fx->Snapshot() == start); // no redraw inside a window
        g.SetValue(900);
        QCOMPARE(g.Value, 500.0L);
        QVERIFY(ColourNear(g, Polar(g, Degrees(500) - 4, g.GetValueRadius()), g.ValueColor));
        QVERIFY(!ColourNear(g, Polar(g, Degrees(500) + 10, g.GetValueRadius()), g.ValueColor));
        QCOMPARE(g.SampleCount, 0);
        QCOMPARE(g.SampleSum, 0.0L);
    }

    void alarm_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("sample");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<double>("shown"); // Value afterwards; it starts at 123
        QTest::newRow("negative") << 0 << -1.0 << true << 123.0;
        QTest::newRow("zero") << 0 << 0.0 << false << 0.0;
        QTest::newRow("below yellow") << 0 << 599.0 << false << 599.0;
        QTest::newRow("yellow start") << 0 << 600.0 << true << 600.0;
        QTest::newRow("red") << 0 << 850.0 << true << 850.0;
        QTest::newRow("MaxValue") << 0 << 1000.0 << true << 1000.0;
        QTest::newRow("above MaxValue") << 0 << 1001.0 << true << 123.0;
        QTest::newRow("raw sample while averaging") << 3 << 700.0 << true << 123.0;
        QTest::newRow("quiet sample while averaging") << 3 << 100.0 << false << 123.0;
    }
    void alarm() {
        QFETCH(int, count);
        QFETCH(double, sample);
        QFETCH(bool, alarm);
        QFETCH(double, shown);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetValue(123);
        g.AverageCount = count;
        std::vector<std::pair<TRingScope*, Extended>> calls;
        g.OnAlarm = [&](TRingScope* sender, Extended v) { calls.emplace_back(sender, v); };
        g.SetValue(sample);
        QCOMPARE(calls.size(), size_t(alarm ? 1 : 0));
        if (alarm) {
            QCOMPARE(calls[0].first, &g);
            QCOMPARE(calls[0].second, Extended(sample));
        }
        QCOMPARE(g.Value, Extended(shown));
    }

    void alarmWithoutZones() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.YellowZone = 0; // no zones: only out-of-range samples alarm
        g.RedZone = 0;
        int calls = 0;
        g.OnAlarm = [&](TRingScope*, Extended) { ++calls; };
        g.SetValue(999);
        QCOMPARE(calls, 0);
        g.SetValue(1000);
        QCOMPARE(calls, 1);
    }

    void hideAndShow() {
        const QImage original = Fx->Snapshot();
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetValue(700);
        const QImage shown = Fx->Snapshot();
        QVERIFY(shown != original);
        g.SetVisible(false);
        QVERIFY(!g.Visible);
        QVERIFY(Fx->Snapshot() == original);
        g.SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
        g.SetVisible(true);
        QVERIFY(g.Visible);
        QVERIFY(Fx->Snapshot() == shown);
        g.SetVisible(true);
        QVERIFY(Fx->Snapshot() == shown);
        g.SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
    }

    void hiddenGaugeKeepsItsSamples() {
        const QImage original = Fx->Snapshot();
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetVisible(false);
        g.SetValue(300);
        g.SetCaption("Высота");
        g.SetTransparent(false);
        QCOMPARE(g.Value, 300.0L);
        QVERIFY(Fx->Snapshot() == original);
        g.SetVisible(true);
        QVERIFY(ColourNear(g, Polar(g, Degrees(300) - 4, g.GetValueRadius()), g.ValueColor));
    }

    void showingTakesAFreshCopy() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetVisible(false);
        Fx->Picture().SetPixel(GX + 3, GY + 3, clFuchsia); // the picture changes meanwhile
        const QImage changed = Fx->Snapshot();
        g.SetVisible(true);
        QCOMPARE_COLOR(Fx->Pixel(GX + 3, GY + 3), clFuchsia);
        g.SetVisible(false);
        QVERIFY(Fx->Snapshot() == changed);
    }

    void freeRestoresThePicture_data() {
        QTest::addColumn<bool>("hiddenFirst");
        QTest::newRow("visible") << false;
        QTest::newRow("hidden") << true;
    }
    void freeRestoresThePicture() {
        QFETCH(bool, hiddenFirst);
        const QImage original = Fx->Snapshot();
        auto g = std::make_unique<TRingScope>(Fx->Image(), GX, GY, 150);
        g->SetStyle(1);
        g->SetValue(850);
        if (hiddenFirst)
            g->SetVisible(false);
        g.reset();
        QVERIFY(Fx->Snapshot() == original);
    }

    void coloursWrittenDirectlyShowOnRedraw() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.GreenColor = RGB(0, 255, 255);
        g.Redraw();
        QCOMPARE_COLOR(At(g, Degrees(310), 45), RGB(0, 255, 255));
        g.RedColor = RGB(255, 0, 255);
        g.SetValue(100);
        QCOMPARE_COLOR(At(g, Degrees(910), 45), RGB(255, 0, 255));
    }

    // After any history of samples and settings the gauge looks exactly like a new one
    // given the same settings and value.
    void redrawMatchesAFreshGauge_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("arc, transparent") << 0 << true;
        QTest::newRow("arc, opaque") << 0 << false;
        QTest::newRow("sector, transparent") << 1 << true;
        QTest::newRow("sector, opaque") << 1 << false;
    }
    void redrawMatchesAFreshGauge() {
        QFETCH(int, style);
        QFETCH(bool, transparent);
        TRingScope g(Fx->Image(), GX, GY, 110);
        for (double v : {100.0, 950.0, 0.0, 640.0})
            g.SetValue(v);
        g.SetStyle(std::uint8_t(1 - style));
        g.SetTransparent(!transparent);
        g.SetMaxValue(900);
        g.SetYellowZone(300);
        g.SetRedZone(600);
        g.SetStyle(std::uint8_t(style));
        g.SetTransparent(transparent);
        g.SetValue(450);

        PictureFixture other(400, 300);
        TRingScope fresh(other.Image(), GX, GY, 110);
        fresh.SetMaxValue(900);
        fresh.SetYellowZone(300);
        fresh.SetRedZone(600);
        fresh.SetStyle(std::uint8_t(style));
        fresh.SetTransparent(transparent);
        fresh.SetValue(450);
        QVERIFY(Fx->Snapshot() == other.Snapshot());
    }

    // Where r x cos or r x sin is exactly a half, the point goes to the even neighbour even
    // though the long double sine and cosine miss the half by an ulp or two.
    void pointsOnExactHalves_data() {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QPoint>("expected");
        // Size 110: centre (55, 55), mark radius 49; 49 x 0.5 = 24.5 goes to 24.
        QTest::newRow("30") << 30 << 49 << QPoint(55 + 42, 55 - 24);
        QTest::newRow("60") << 60 << 49 << QPoint(55 + 24, 55 - 42);
        QTest::newRow("90") << 90 << 49 << QPoint(55, 55 - 49);
        QTest::newRow("120") << 120 << 49 << QPoint(55 - 24, 55 - 42);
        QTest::newRow("150") << 150 << 49 << QPoint(55 - 42, 55 - 24);
        QTest::newRow("180") << 180 << 49 << QPoint(55 - 49, 55);
        QTest::newRow("210") << 210 << 49 << QPoint(55 - 42, 55 + 24);
        QTest::newRow("240") << 240 << 49 << QPoint(55 - 24, 55 + 42);
        QTest::newRow("300") << 300 << 49 << QPoint(55 + 24, 55 + 42);
        // Value radius 43: 43 x 0.5 = 21.5 goes to 22.
        QTest::newRow("30, radius 43") << 30 << 43 << QPoint(55 + 37, 55 - 22);
        QTest::newRow("120, radius 43") << 120 << 43 << QPoint(55 - 22, 55 - 37);
    }
    void pointsOnExactHalves() {
        QFETCH(int, degrees);
        QFETCH(int, radius);
        QFETCH(QPoint, expected);
        TRingScope g(Fx->Image(), GX, GY, 110);
        const long double pi = std::numbers::pi_v<long double>;
        QCOMPARE(g.PointAt(degrees * pi / 180, radius), expected);
        // The same point reached through a value: 30 degrees per 100 of the 1200 turn.
        QCOMPARE(g.PointAt(g.ValueAngle(Extended(degrees) * 1200 / 360), radius), expected);
    }

    // A value or zone whose end point falls on the start point is shorter than a pixel:
    // it must not come out as the whole circle that equal radials give an arc.
    void tinyValueDrawsNoRing_data() {
        QTest::addColumn<int>("style");
        QTest::newRow("arc") << 0;
        QTest::newRow("sector") << 1;
    }
    void tinyValueDrawsNoRing() {
        QFETCH(int, style);
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetStyle(std::uint8_t(style));
        g.SetValue(1); // 0.3 degrees
        QCOMPARE(g.Value, 1.0L);
        QCOMPARE(g.PointAt(g.ValueAngle(1), g.GetValueRadius()), QPoint(55 + 43, 55));
        for (double a : {90.0, 180.0, 270.0}) {
            for (int r = g.GetValueRadius() - 2; r <= g.GetValueRadius() + 2; ++r)
                QVERIFY2(At(g, a, r) != g.ValueColor,
                         qPrintable(QString("value colour at %1 degrees").arg(a)));
            QCOMPARE_COLOR(At(g, a, 25), PictureAt(g, a, 25)); // no sector fill either
        }
    }

    void tinyZoneDrawsNoRing() {
        TRingScope g(Fx->Image(), GX, GY, 110);
        g.SetYellowZone(1); // the green part is shorter than a pixel
        QCOMPARE(g.YellowZone, 1.0L);
        QCOMPARE_COLOR(At(g, Degrees(300), 45), g.YellowColor);
        QCOMPARE_COLOR(At(g, Degrees(700), 45), g.YellowColor);
        QCOMPARE_COLOR(At(g, Degrees(900), 45), g.RedColor);
        QCOMPARE_COLOR(At(g, 330, 45), PictureAt(g, 330, 45));
    }

    // A size near the end of the integer range: the square cannot be held in memory, so the
    // gauge has no bitmaps and draws nothing, its far edges stop at the end of the range, and
    // nothing hangs on rows that lie far outside any picture.
    void sizeNearTheIntegerLimit() {
        const QImage original = Fx->Snapshot();
        auto g = std::make_unique<TRingScope>(Fx->Image(), GX, GY, INT32_MAX - 1);
        QCOMPARE(g->Size, INT32_MAX - 1);
        QCOMPARE(g->BoundsRect, Rect(GX, GY, INT32_MAX, INT32_MAX));
        QCOMPARE(g->GetRadius(), (INT32_MAX - 1) / 2);
        g->SetValue(500);
        g->SetStyle(1);
        g->SetVisible(true);
        g->Redraw();
        QCOMPARE(g->Value, 500.0L); // samples are still taken
        QVERIFY(Fx->Snapshot() == original);
        g.reset();
        QVERIFY(Fx->Snapshot() == original);
    }

    void partlyOutsideThePicture() {
        const QImage original = Fx->Snapshot();
        TRingScope g(Fx->Image(), 350, 250, 110); // the picture is 400 x 300
        g.SetValue(500);
        QCOMPARE(Fx->Picture().Width(), 400);
        g.SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
    }
};

QTEST_MAIN(TestRingScope)
#include "tst_ringscope.moc"
