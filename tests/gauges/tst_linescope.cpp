// The line gauge on a real picture control: layout, lamp and bar, panel, zone messages,
// averaging, and putting the picture back.

#include "Canvas.h"
#include "Dialogs.h"
#include "GaugeFixture.h"
#include "LineScope01.h"
#include "TextFormat.h"

#include <QtTest>

#include <algorithm>

class TestLineScope : public QObject {
    Q_OBJECT

    std::unique_ptr<PictureFixture> Fx;
    std::unique_ptr<ScriptedDialogs> Dlg;

    // A vibrometer gauge set up the way the console sets one up, in the full style.
    std::unique_ptr<TLineScope> Vibrometer(int left, int top, std::uint8_t style = 0,
                                           bool transparent = false) {
        auto g = std::make_unique<TLineScope>(Fx->Image(), *Dlg);
        g->SetCaption(QStringLiteral("Виброметр 0"));
        g->SetUnits(QStringLiteral("ньют."));
        g->SetMinValue(-10);
        g->SetMaxValue(10);
        g->SetValue((g->MaxValue - g->MinValue) / 2 + g->MinValue);
        g->SetYellowZone(6);
        g->SetRedZone(8);
        g->SetLeft(left);
        g->SetTop(top);
        g->SetLength(180);
        g->SetTransparent(transparent);
        g->SetStyle(style);
        g->SetVisible(true);
        return g;
    }
    TColor At(const TLineScope& g, int x, int y) {
        return Fx->Pixel(g.BoundsRect.Left + x, g.BoundsRect.Top + y);
    }
    TColor PictureAt(const TLineScope& g, int x, int y) {
        return PatternColor(g.BoundsRect.Left + x, g.BoundsRect.Top + y);
    }
    int FontHeight() { return Fx->Image()->GetCanvas().TextHeight(QStringLiteral("0")); }
    int Width(const QString& text) { return Fx->Image()->GetCanvas().TextWidth(text); }

private slots:
    void init() {
        Fx = std::make_unique<PictureFixture>();
        Dlg = std::make_unique<ScriptedDialogs>();
    }
    void cleanup() {
        Dlg.reset();
        Fx.reset();
    }

    void defaults() {
        const QImage original = Fx->Snapshot();
        TLineScope g(Fx->Image(), *Dlg);
        QCOMPARE(g.Left, 0);
        QCOMPARE(g.Top, 0);
        QCOMPARE(g.Caption, QStringLiteral("Kонтрольная точка"));
        QCOMPARE(g.Caption.at(0), QChar(u'K')); // a Latin K in front of the Cyrillic
        QCOMPARE(g.Length, 100);
        QCOMPARE(g.GetBarHeight(), 8);
        QCOMPARE(g.Style, 0);
        QVERIFY(!g.Transparent);
        QCOMPARE(g.AverageCount, 0);
        QCOMPARE(g.Units, QStringLiteral(" ед. "));
        QCOMPARE(g.MinValue, 20.0L);
        QCOMPARE(g.MaxValue, 80.0L);
        QCOMPARE(g.Value, 20.0L);
        QCOMPARE(g.YellowZone, 0.0L);
        QCOMPARE(g.RedZone, 0.0L);
        QCOMPARE(g.GetScaleFactor(), 100.0L / 60.0L);
        QVERIFY(!g.Visible);
        QVERIFY(g.BitmapsReady());
        QCOMPARE(g.BoundsRect.Left, 0);
        QCOMPARE(g.BoundsRect.Top, 0);
        QCOMPARE(g.GetValueTextRect().Right, 26 + Width(QStringLiteral(" 123,123   ед.  ")));
        QCOMPARE(g.GetDrawBitmap()->Width(), g.BoundsRect.Width());
        QCOMPARE(g.GetDrawBitmap()->Height(), g.BoundsRect.Height());
        QVERIFY(Fx->Snapshot() == original);
    }

    void nothingDrawnBeforeShowing() {
        const QImage original = Fx->Snapshot();
        TLineScope g(Fx->Image(), *Dlg);
        g.SetCaption(QStringLiteral("Виброметр 1"));
        g.SetMinValue(-100);
        g.SetMaxValue(100);
        g.SetValue(50);
        g.SetLeft(310);
        g.SetTop(84);
        g.SetLength(180);
        g.SetStyle(1);
        g.SetTransparent(true);
        QVERIFY(Fx->Snapshot() == original);
        g.SetVisible(true);
        QVERIFY(Fx->Snapshot() != original);
    }

    void pictureFitsTheControl() {
        ImageControl control;
        control.resize(300, 200);
        Bitmap small(100, 50);
        small.SetPixel(10, 10, clFuchsia);
        small.SetPixelFormat(TPixelFormat::pf32bit);
        control.SetPictureBitmap(small);
        TLineScope g(&control, *Dlg);
        QCOMPARE(control.PictureBitmap()->Width(), 300);
        QCOMPARE(control.PictureBitmap()->Height(), 200);
        QCOMPARE(control.PictureBitmap()->PixelFormat(), TPixelFormat::pf24bit);
        QCOMPARE_COLOR(control.PictureBitmap()->Pixel(10, 10), clFuchsia);
    }

    void pictureCreatedWhenMissing() {
        ImageControl control;
        control.resize(120, 90);
        TLineScope g(&control, *Dlg);
        QVERIFY(control.PictureBitmap() != nullptr);
        QCOMPARE(control.PictureBitmap()->Width(), 120);
        QVERIFY(g.BitmapsReady());
    }

    void layout_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("length");
        QTest::newRow("full with caption") << 0 << QStringLiteral("Виброметр 0") << 180;
        QTest::newRow("full, long caption")
            << 0 << QStringLiteral("Очень длинная подпись контрольной точки крыла") << 60;
        QTest::newRow("full without caption") << 0 << QString() << 180;
        QTest::newRow("compact") << 1 << QStringLiteral("Виброметр 0") << 180;
        QTest::newRow("compact, any other style") << 7 << QStringLiteral("Виброметр 0") << 180;
    }
    void layout() {
        QFETCH(int, style);
        QFETCH(QString, caption);
        QFETCH(int, length);
        TLineScope g(Fx->Image(), *Dlg);
        g.SetCaption(caption);
        g.SetUnits(QStringLiteral("ньют."));
        g.SetLength(length);
        g.SetStyle(std::uint8_t(style));
        g.SetLeft(40);
        g.SetTop(30);

        const int h = FontHeight();
        QVERIFY(h > 0);
        const int valueRight = 26 + Width(QStringLiteral(" 123,123  ньют. "));
        QCOMPARE(g.GetLampRect(), Rect(4, 4, 18, 18));
        QCOMPARE(g.GetValueTextRect(), Rect(26, 4, valueRight, 4 + h));
        const int barTop = std::max(18, 4 + h) + 4;
        int width = valueRight + 4;
        int height = barTop;
        if (style == 0) {
            QCOMPARE(g.GetBarRect(), Rect(4, barTop, 4 + length, barTop + 8));
            width = std::max(width, length + 8);
            height = barTop + 8 + 4;
            if (!caption.isEmpty()) {
                const int captionRight = 4 + Width(" " + caption + " ");
                QCOMPARE(g.GetCaptionRect(), Rect(4, barTop + 12, captionRight, barTop + 12 + h));
                width = std::max(width, captionRight + 4);
                height += h + 4;
            }
        }
        QCOMPARE(g.GetClientRect(), Rect(0, 0, width, height));
        QCOMPARE(g.BoundsRect, Rect(40, 30, 40 + width, 30 + height));
        QCOMPARE(g.GetBackground()->Width(), width);
        QCOMPARE(g.GetBackground()->Height(), height);
        QCOMPARE(g.GetDrawBitmap()->Width(), width);
        QCOMPARE(g.GetDrawBitmap()->Height(), height);
        if (h == 13 && style == 0 && !caption.isEmpty())
            QCOMPARE(height, 51); // the worked example for a 13-pixel font
    }

    void setLength_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("below the minimum") << 5 << 14;
        QTest::newRow("negative") << -20 << 14;
        QTest::newRow("the minimum") << 14 << 14;
        QTest::newRow("console length") << 180 << 180;
    }
    void setLength() {
        QFETCH(int, length);
        QFETCH(int, expected);
        auto g = Vibrometer(100, 100);
        g->SetLength(length);
        QCOMPARE(g->Length, expected);
        QCOMPARE(g->GetBarRect().Width(), expected);
        QCOMPARE(g->GetScaleFactor(), Extended(expected) / 20);
        QVERIFY(g->BoundsRect.Width() >= expected + 8);
        // The bar's frame ends at its right edge.
        const int midY = g->GetBarRect().Top + 4;
        QCOMPARE_COLOR(At(*g, g->GetBarRect().Right - 1, midY), clBlack);
    }

    void lampAndBarColours_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<TColor>("colour");
        QTest::newRow("6: green, the zone start itself") << 6.0 << TLineScope::GreenLamp;
        QTest::newRow("0: green") << 0.0 << TLineScope::GreenLamp;
        QTest::newRow("6.5: yellow") << 6.5 << TLineScope::YellowLamp;
        QTest::newRow("8: yellow, the zone start itself") << 8.0 << TLineScope::YellowLamp;
        QTest::newRow("8.5: red") << 8.5 << TLineScope::RedLamp;
        QTest::newRow("-3: pale blue") << -3.0 << TLineScope::PaleBlueLamp;
        QTest::newRow("-6: pale blue") << -6.0 << TLineScope::PaleBlueLamp;
        QTest::newRow("-6.5: medium blue") << -6.5 << TLineScope::MediumBlueLamp;
        QTest::newRow("-9: blue") << -9.0 << TLineScope::BlueLamp;
    }
    void lampAndBarColours() {
        QFETCH(double, value);
        QFETCH(TColor, colour);
        auto g = Vibrometer(100, 100);
        g->SetValue(value);
        QCOMPARE_COLOR(g->LampColor(value), colour);
        QCOMPARE_COLOR(At(*g, 11, 11), colour); // the lamp's centre
        QCOMPARE_COLOR(At(*g, 4, 11), clBlack); // its outline
        QCOMPARE_COLOR(At(*g, g->GetBarRect().Left + 2, g->GetBarRect().Top + 4), colour);
    }

    void noZonesLightRedAndBlue() {
        auto g = Vibrometer(100, 100);
        g->SetMaxValue(20); // clears both zones
        QCOMPARE(g->YellowZone, 0.0L);
        QCOMPARE(g->RedZone, 0.0L);
        for (double v : {0.001, 5.0, 19.0}) {
            g->SetValue(v);
            QCOMPARE_COLOR(At(*g, 11, 11), TLineScope::RedLamp);
        }
        g->SetValue(-0.5);
        QCOMPARE_COLOR(At(*g, 11, 11), TLineScope::BlueLamp);
        g->SetValue(0);
        QCOMPARE_COLOR(At(*g, 11, 11), TLineScope::GreenLamp);
    }

    void limitsClearZones_data() {
        QTest::addColumn<bool>("minimum");
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("SetMinValue(-20)") << true << -20.0 << true;
        QTest::newRow("SetMaxValue(20)") << false << 20.0 << true;
        QTest::newRow("SetMinValue(MaxValue) refused") << true << 10.0 << false;
        QTest::newRow("SetMaxValue(MinValue) refused") << false << -10.0 << false;
        QTest::newRow("SetMaxValue(below MinValue) refused") << false << -50.0 << false;
        QTest::newRow("SetMinValue(-inf) refused") << true << -qInf() << false;
        QTest::newRow("SetMaxValue(+inf) refused") << false << qInf() << false;
        QTest::newRow("SetMaxValue(NaN) refused") << false << qQNaN() << false;
    }
    void limitsClearZones() {
        QFETCH(bool, minimum);
        QFETCH(double, limit);
        QFETCH(bool, accepted);
        auto g = Vibrometer(100, 100);
        g->SetValue(3);
        const QImage before = Fx->Snapshot();
        if (minimum)
            g->SetMinValue(limit);
        else
            g->SetMaxValue(limit);
        QVERIFY(Fx->Snapshot() == before); // limits never redraw
        QCOMPARE(g->MinValue, Extended(accepted && minimum ? limit : -10));
        QCOMPARE(g->MaxValue, Extended(accepted && !minimum ? limit : 10));
        QCOMPARE(g->YellowZone, Extended(accepted ? 0 : 6));
        QCOMPARE(g->RedZone, Extended(accepted ? 0 : 8));
        QCOMPARE(g->GetScaleFactor(), 180 / (g->MaxValue - g->MinValue));
        g->SetValue(3);
        QCOMPARE_COLOR(At(*g, 11, 11), accepted ? TLineScope::RedLamp : TLineScope::GreenLamp);
    }

    void barLength_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("filled");
        QTest::newRow("0 fills half") << 0.0 << 90;
        QTest::newRow("5") << 5.0 << 135;
        QTest::newRow("10 fills all") << 10.0 << 180;
        QTest::newRow("25 fills all") << 25.0 << 180;
        QTest::newRow("-10 fills none") << -10.0 << 0;
        QTest::newRow("-30 fills none") << -30.0 << 0;
        QTest::newRow("-9.9 fills one") << -9.9 << 1; // 0.9 pixels
        QTest::newRow("4.5 pixels round down to even") << -9.5 << 4;
        QTest::newRow("13.5 pixels round up to even") << -8.5 << 14;
    }
    void barLength() {
        QFETCH(double, value);
        QFETCH(int, filled);
        auto g = Vibrometer(100, 100);
        g->SetValue(value);
        QCOMPARE(g->ValueToPixels(value), filled);
        const TColor lamp = g->LampColor(value);
        const int midY = g->GetBarRect().Top + 4;
        // The filled box has a black 1-pixel outline, so its colour spans filled - 2 pixels.
        int lit = 0;
        for (int x = g->GetBarRect().Left; x < g->GetBarRect().Right; ++x)
            lit += At(*g, x, midY) == lamp;
        QCOMPARE(lit, std::max(filled - 2, 0));
        if (filled > 0)
            QCOMPARE_COLOR(At(*g, g->GetBarRect().Left + filled - 1, midY), clBlack);
        if (filled < g->Length - 1)
            QCOMPARE_COLOR(At(*g, g->GetBarRect().Left + std::max(filled, 1), midY),
                           TLineScope::PanelColor);
    }

    void valueToPixelsWithoutScale() {
        TLineScope g(Fx->Image(), *Dlg);
        // Limits written directly, past the setters' checks: the next rescale finds no scale.
        g.MaxValue = g.MinValue;
        g.SetLength(g.Length);
        QCOMPARE(g.GetScaleFactor(), 0.0L);
        QCOMPARE(g.ValueToPixels(50), 0);
        QCOMPARE(g.ValueToPixels(100), 0);
    }

    void panel_data() {
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<int>("style");
        QTest::newRow("opaque") << false << 0;
        QTest::newRow("transparent") << true << 0;
        QTest::newRow("opaque compact") << false << 1;
        QTest::newRow("transparent compact") << true << 1;
    }
    void panel() {
        QFETCH(bool, transparent);
        QFETCH(int, style);
        auto g = Vibrometer(100, 100, std::uint8_t(style), transparent);
        QCOMPARE(g->Transparent, transparent);
        const int w = g->BoundsRect.Width();
        const int h = g->BoundsRect.Height();
        struct Probe {
            int X, Y;
            TColor Opaque;
        };
        const Probe probes[] = {
            {0, 0, clWhite},
            {w / 2, 0, clWhite},
            {0, h / 2, clWhite},
            {0, h - 2, clWhite},
            {w / 2, h - 1, clBlack},
            {0, h - 1, clBlack},
            {w - 1, h / 2, clBlack},
            {w - 1, 0, clBlack},
            {w - 1, h - 1, clBlack},
            {w - 3, 2, TLineScope::PanelColor},
            {21, 11, TLineScope::PanelColor},
        };
        for (const Probe& p : probes) {
            const TColor expected = transparent ? PictureAt(*g, p.X, p.Y) : p.Opaque;
            QVERIFY2(At(*g, p.X, p.Y) == expected,
                     qPrintable(QString("at (%1, %2): %3")
                                    .arg(p.X)
                                    .arg(p.Y)
                                    .arg(QString::fromLatin1(ColorText(At(*g, p.X, p.Y))))));
        }
        // The lamp is drawn either way, and nothing outside the gauge.
        QCOMPARE_COLOR(At(*g, 11, 11), TLineScope::GreenLamp);
        QCOMPARE_COLOR(At(*g, w, h / 2), PictureAt(*g, w, h / 2));
        QCOMPARE_COLOR(At(*g, w / 2, h), PictureAt(*g, w / 2, h));
        if (style == 0) // the bar keeps its own background
            QCOMPARE_COLOR(At(*g, g->GetBarRect().Right - 3, g->GetBarRect().Top + 4),
                           TLineScope::PanelColor);
    }

    void valueText() {
        auto g = Vibrometer(100, 100, 1);
        // Black text pixels only inside the value text's line.
        auto blackIn = [&](const TRect& r) {
            int n = 0;
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    n += At(*g, x, y) == clBlack;
            return n;
        };
        const TRect text = g->GetValueTextRect();
        QVERIFY(blackIn(text) > 0);
        const QImage zero = g->GetDrawBitmap()->Image().copy();
        g->SetValue(-7.25);
        QVERIFY(g->GetDrawBitmap()->Image() != zero);
        // Between the lamp and the text there is only panel.
        QCOMPARE(blackIn(Rect(19, 4, 26, text.Bottom)), 0);
    }

    // The value line reads " " + the value in "%6.3f" + " " + Units + " ", with the user's
    // decimal separator: compared with the same text drawn on a plain panel.
    void valueTextReads_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("comma, padded") << QChar(',') << 3.0 << QStringLiteral("  3,000 ньют. ");
        QTest::newRow("point, padded") << QChar('.') << 3.0 << QStringLiteral("  3.000 ньют. ");
        QTest::newRow("negative") << QChar(',') << -7.25 << QStringLiteral(" -7,250 ньют. ");
        QTest::newRow("wider than six")
            << QChar('.') << -123.4567 << QStringLiteral(" -123.457 ньют. ");
    }
    void valueTextReads() {
        QFETCH(QChar, separator);
        QFETCH(double, value);
        QFETCH(QString, text);
        SetDecimalSeparator(separator);
        auto g = Vibrometer(100, 100, 1);
        g->SetValue(value);
        ResetDecimalSeparator();

        const int w = g->GetClientRect().Width();
        Bitmap expected(w, g->GetClientRect().Height());
        Canvas& c = expected.GetCanvas();
        c.Brush.Color = TLineScope::PanelColor;
        c.FillRect(g->GetClientRect());
        c.Brush.Style = TBrushStyle::bsClear;
        c.TextOut(26, 4, text);
        int differing = 0;
        for (int y = g->GetValueTextRect().Top; y < g->GetValueTextRect().Bottom; ++y)
            for (int x = 19; x < w - 1; ++x) // from past the lamp to the dark right edge
                differing += At(*g, x, y) != expected.Pixel(x, y);
        QCOMPARE(differing, 0);
    }

    void zoneMessages_data() {
        const QString yellowMsg =
            QStringLiteral("Начало желтой зоны должно быть вутри диапазона индикатора");
        const QString orderMsg =
            QStringLiteral("Красная зона может быть задано только после желтой");
        const QString redMsg =
            QStringLiteral("Начало красной зоны должно быть больше начала желтой");
        QTest::addColumn<double>("yellow");
        QTest::addColumn<double>("red");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<double>("yellowAfter");
        QTest::addColumn<double>("redAfter");
        QTest::newRow("both inside") << 6.0 << 8.0 << QStringList{} << 6.0 << 8.0;
        QTest::newRow("yellow at MinValue") << -10.0 << 8.0 << QStringList{} << -10.0 << 8.0;
        QTest::newRow("yellow at MaxValue") << 10.0 << 10.0 << QStringList{redMsg} << 10.0 << 0.0;
        QTest::newRow("red at MaxValue") << 6.0 << 10.0 << QStringList{} << 6.0 << 10.0;
        QTest::newRow("yellow above the scale")
            << 11.0 << 8.0 << QStringList{yellowMsg, orderMsg} << 0.0 << 0.0;
        QTest::newRow("yellow below the scale")
            << -11.0 << 8.0 << QStringList{yellowMsg, orderMsg} << 0.0 << 0.0;
        QTest::newRow("red before yellow") << 0.0 << 8.0 << QStringList{orderMsg} << 0.0 << 0.0;
        QTest::newRow("red equal to yellow") << 6.0 << 6.0 << QStringList{redMsg} << 6.0 << 0.0;
        QTest::newRow("red below yellow") << 6.0 << 2.0 << QStringList{redMsg} << 6.0 << 0.0;
        QTest::newRow("red above the scale") << 6.0 << 10.5 << QStringList{redMsg} << 6.0 << 0.0;
    }
    void zoneMessages() {
        QFETCH(double, yellow);
        QFETCH(double, red);
        QFETCH(QStringList, messages);
        QFETCH(double, yellowAfter);
        QFETCH(double, redAfter);
        ScriptedDialogs& dialogs = *Dlg;
        TLineScope g(Fx->Image(), *Dlg);
        g.SetMinValue(-10);
        g.SetMaxValue(10);
        const QImage before = Fx->Snapshot();
        g.SetYellowZone(yellow);
        g.SetRedZone(red);
        QCOMPARE(dialogs.MessageTexts(), messages);
        for (const ScriptedDialogs::Call& c : dialogs.Calls) {
            QVERIFY(c.MsgKind == TMsgKind::mtPlain || c.MsgKind == TMsgKind::mtInformation);
            QVERIFY(c.Buttons == TMsgButtons::mbOK);
        }
        QCOMPARE(g.YellowZone, Extended(yellowAfter));
        QCOMPARE(g.RedZone, Extended(redAfter));
        QVERIFY(Fx->Snapshot() == before);
    }

    void refusedZoneClearsTheOldOne() {
        ScriptedDialogs& dialogs = *Dlg;
        auto g = Vibrometer(100, 100);
        QVERIFY(dialogs.Calls.empty()); // the console's rows raise no messages
        g->SetRedZone(20);
        QCOMPARE(g->RedZone, 0.0L);
        g->SetYellowZone(30);
        QCOMPARE(g->YellowZone, 0.0L);
        QCOMPARE(dialogs.Calls.size(), size_t(2));
    }

    void averaging() {
        auto g = Vibrometer(100, 100);
        g->AverageCount = 4;
        const QImage start = Fx->Snapshot();
        QList<Extended> shown;
        QList<bool> changed;
        QImage last = start;
        for (double v : {1.0, 2.0, 3.0, 6.0}) {
            g->SetValue(v);
            shown << g->Value;
            const QImage now = Fx->Snapshot();
            changed << (now != last);
            last = now;
        }
        QCOMPARE(shown, (QList<Extended>{0, 0, 0, 3}));
        QCOMPARE(changed, (QList<bool>{false, false, false, true}));
        QCOMPARE(g->SampleCount, 0);
        QCOMPARE(g->SampleSum, 0.0L);
        g->SetValue(-8);
        QCOMPARE(g->SampleCount, 1);
        QCOMPARE(g->SampleSum, -8.0L);
    }

    void averageCountLoweredInsideAWindow() {
        auto g = Vibrometer(100, 100);
        g->AverageCount = 5;
        for (double v : {-4.0, -4.0, -4.0})
            g->SetValue(v);
        g->AverageCount = 3;
        g->SetValue(-4);
        QCOMPARE(g->Value, -4.0L); // the mean of four samples, not their sum over three
        QCOMPARE_COLOR(At(*g, 11, 11), TLineScope::PaleBlueLamp);
    }

    void hideAndShow() {
        const QImage original = Fx->Snapshot();
        auto g = Vibrometer(285, 26);
        const QImage shown = Fx->Snapshot();
        QVERIFY(shown != original);
        g->SetVisible(false);
        QVERIFY(!g->Visible);
        QVERIFY(Fx->Snapshot() == original);
        g->SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
        g->SetVisible(true);
        QVERIFY(Fx->Snapshot() == shown);
        g->SetVisible(true);
        QVERIFY(Fx->Snapshot() == shown);
        g->SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
    }

    // Showing again does not take a new copy of the picture: the background is the one
    // saved at the last layout change, and hiding puts that one back.
    void showingKeepsTheSavedBackground() {
        auto g = Vibrometer(100, 100);
        g->SetVisible(false);
        const QImage saved = Fx->Snapshot();
        const int x = g->BoundsRect.Right - 3, y = g->BoundsRect.Top + 2;
        Fx->Picture().SetPixel(x, y, clFuchsia); // the picture changes while hidden
        g->SetVisible(true);
        QVERIFY(Fx->Pixel(x, y) != clFuchsia);
        g->SetVisible(false);
        QVERIFY(Fx->Snapshot() == saved);
    }

    // A value text wider than the measured sample is cut at the gauge's edge: the gauge
    // keeps its size and nothing is drawn beside it.
    void longValueTextIsCut() {
        auto g = Vibrometer(100, 100, 1, true);
        const TRect bounds = g->BoundsRect;
        g->SetValue(-123456789.125);
        QCOMPARE(g->BoundsRect, bounds);
        for (int y = bounds.Top; y < bounds.Bottom; ++y)
            for (int x = bounds.Right; x < bounds.Right + 150; ++x)
                QVERIFY(Fx->Pixel(x, y) == PatternColor(x, y));
        int ink = 0; // the text runs on up to the edge
        for (int y = bounds.Top + g->GetValueTextRect().Top;
             y < bounds.Top + g->GetValueTextRect().Bottom; ++y)
            for (int x = bounds.Right - 12; x < bounds.Right; ++x)
                ink += Fx->Pixel(x, y) != PatternColor(x, y);
        QVERIFY(ink > 0);
    }

    void refusedPlaces_data() {
        QTest::addColumn<bool>("left");
        QTest::addColumn<int>("place");
        QTest::newRow("SetLeft(-1)") << true << -1;
        QTest::newRow("SetLeft(width + 1)") << true << 801;
        QTest::newRow("SetTop(-1)") << false << -1;
        QTest::newRow("SetTop(height + 1)") << false << 561;
    }
    void refusedPlaces() {
        QFETCH(bool, left);
        QFETCH(int, place);
        const QImage original = Fx->Snapshot();
        auto g = Vibrometer(310, 84);
        const QImage shown = Fx->Snapshot();
        const TRect bounds = g->BoundsRect;
        if (left)
            g->SetLeft(place);
        else
            g->SetTop(place);
        QCOMPARE(g->Left, 310);
        QCOMPARE(g->Top, 84);
        QCOMPARE(g->BoundsRect, bounds);
        QVERIFY(g->Visible);
        QVERIFY(Fx->Snapshot() == shown);
        g->SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
    }

    void movingPutsThePictureBack() {
        const QImage original = Fx->Snapshot();
        auto g = Vibrometer(100, 100);
        g->SetLeft(800); // the edge itself is accepted; the gauge hangs off the picture
        QCOMPARE(g->BoundsRect.Left, 800);
        QVERIFY(Fx->Snapshot() == original);
        g->SetLeft(250);
        g->SetTop(560);
        g->SetTop(300);
        QCOMPARE(g->BoundsRect.Left, 250);
        QCOMPARE(g->BoundsRect.Top, 300);
        QCOMPARE_COLOR(At(*g, 11, 11), TLineScope::GreenLamp);
        QCOMPARE_COLOR(Fx->Pixel(111, 111), PatternColor(111, 111));
        g->SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
    }

    void styleSwitchSavesTheNewArea() {
        const QImage original = Fx->Snapshot();
        auto g = Vibrometer(346, 142);
        g->SetValue(7);
        const QImage full = Fx->Snapshot();
        const TRect fullBounds = g->BoundsRect;
        g->SetStyle(1);
        QVERIFY(g->BoundsRect.Height() < fullBounds.Height());
        QCOMPARE(g->BoundsRect.Top, fullBounds.Top);
        // Where the bar and caption were, the picture is back.
        for (int y = g->BoundsRect.Bottom; y < fullBounds.Bottom; ++y)
            for (int x = fullBounds.Left; x < fullBounds.Right; ++x)
                QVERIFY(Fx->Pixel(x, y) == PatternColor(x, y));
        g->SetStyle(0);
        QCOMPARE(g->BoundsRect, fullBounds);
        QVERIFY(Fx->Snapshot() == full);
        g->SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
    }

    void settersWhileVisibleKeepThePicture() {
        const QImage original = Fx->Snapshot();
        auto g = Vibrometer(574, 243);
        g->SetTransparent(true);
        g->SetCaption(QStringLiteral("Очень длинная подпись, шире полосы"));
        g->SetUnits(QStringLiteral("ньютонов на квадратный метр"));
        g->SetLength(60);
        g->SetTransparent(false);
        g->SetCaption(QString());
        g->SetVisible(false);
        QVERIFY(Fx->Snapshot() == original);
    }

    void layoutWhileHiddenSavesTheNewPlace() {
        const QImage original = Fx->Snapshot();
        auto g = Vibrometer(100, 100);
        g->SetVisible(false);
        Fx->Picture().SetPixel(400 + 30, 400 + 2, clFuchsia);
        const QImage changed = Fx->Snapshot();
        g->SetLeft(400);
        g->SetTop(400);
        QVERIFY(Fx->Snapshot() == changed);
        g->SetVisible(true);
        QVERIFY(Fx->Snapshot() != changed);
        g->SetVisible(false);
        QVERIFY(Fx->Snapshot() == changed);
        QVERIFY(changed != original);
    }

    void freeRestoresThePicture_data() {
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible") << true;
        QTest::newRow("hidden") << false;
    }
    void freeRestoresThePicture() {
        QFETCH(bool, visible);
        const QImage original = Fx->Snapshot();
        auto g = Vibrometer(613, 299, 1);
        g->SetValue(-9);
        g->SetVisible(visible);
        g.reset();
        QVERIFY(Fx->Snapshot() == original);
    }
};

QTEST_MAIN(TestLineScope)
#include "tst_linescope.moc"
