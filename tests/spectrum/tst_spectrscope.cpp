// The spectrum scope: layout, scales, bars, labels, messages, hooks, the shared array, and the
// harmonic cursor with its readout, checked on the pictures the scope shows.

#include "ScopePixels.h"
#include "SpectrumFixture.h"

#include "Dialogs.h"
#include "TextFormat.h"

#include "Canvas.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr TColor Back = RGB(64, 64, 64);
constexpr TColor Amp = RGB(0, 255, 0);
constexpr TColor Phs = RGB(100, 255, 255);
constexpr TColor Cursor = RGB(255, 50, 50);

// The picture of a scope of the console's size that shows nothing but the message.
QImage MessagePicture(const QString& text) {
    ScopeFixture other;
    other.Scope->ShowMessageText(text);
    return other.ShownImage();
}

QString NoSpectrum() {
    return QStringLiteral("НЕ ЗАГРУЖЕН МАССИВ ГАРМОНИК");
}
QString NoScales() {
    return QStringLiteral("НЕ ИЗВЕСТНЫ МАСШТАБЫ ПО X или Y");
}
QString Refused() {
    return QStringLiteral("ОШИБКА ПОДКЛЮЧЕНИЯ МАССИВА ГАРМОНИК");
}

// What a hook saw.
struct HookLog {
    int Calls = 0;
    TSpectrScope* Sender = nullptr;
    std::int32_t Index = -100;
    TArrSpectr Spectrum;
};

void Follow(TSpectrScope& scope, HookLog& log) {
    scope.OnHarmonicSelected = [&log](TSpectrScope* sender, std::int32_t index,
                                      const TArrSpectr& spectrum) {
        ++log.Calls;
        log.Sender = sender;
        log.Index = index;
        log.Spectrum = spectrum;
    };
}

// The console's plot as drawing every amplitude bar on its own with the scope's scales shows
// it: one two-pixel line per harmonic, in index order, on the plot's background.
QImage BarsOneByOne(const TSpectrScope& scope, const TArrSpectr& s, int selected, bool blackWhite) {
    Bitmap expected(797, 301);
    Canvas& c = expected.GetCanvas();
    c.Brush.Color = blackWhite ? clWhite : Back;
    c.FillRect(Rect(53, 10, 791, 252));
    c.Pen.Width = 2;
    for (int i = 0; i < s.Length(); ++i) {
        c.Pen.Color = blackWhite ? clBlack : i == selected ? Cursor : Amp;
        const int x = int(RoundHalfEven(i * Extended(scope.GetXScale()))) + 54;
        c.MoveTo(x, 251 - int(RoundHalfEven(s[i].Amp * Extended(scope.GetYScale()))));
        c.LineTo(x, 251);
    }
    return expected.Image().copy(QRect(QPoint(53, 10), QPoint(790, 251)));
}

// Whether any pixel in the label cell right of harmonic i's tick has the colour.
bool LabelInk(const QImage& image, int i, int count, TColor c) {
    const int x = TickX(i, count);
    const int right = std::min(x + LabelWidth - 1, image.width() - 1);
    return CountColor(image, QRect(QPoint(x, LabelTop), QPoint(right, LabelBottom)), c) > 0;
}

} // namespace

class TestSpectrScope : public QObject {
    Q_OBJECT

private slots:
    void init() { SetDecimalSeparator(QLatin1Char('.')); }
    void cleanup() { ResetDecimalSeparator(); }

    void layout_data() {
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QSize>("grown");
        QTest::newRow("too small both ways") << QSize(600, 200) << QSize(800, 300);
        QTest::newRow("too narrow") << QSize(500, 400) << QSize(800, 400);
        QTest::newRow("too low") << QSize(900, 120) << QSize(900, 300);
        QTest::newRow("console panel") << QSize(801, 305) << QSize(801, 305);
    }
    void layout() {
        QFETCH(QSize, panel);
        QFETCH(QSize, grown);
        ScopeFixture f(panel.width(), panel.height());
        TSpectrScope& s = *f.Scope;
        QCOMPARE(f.Panel->size(), grown);
        const int w = grown.width() - 4;
        const int h = grown.height() - 4;
        QCOMPARE(s.Image->geometry(), QRect(2, 2, w, h));
        QCOMPARE(s.GetImageRect(), Rect(0, 0, w, h));
        QCOMPARE(s.GetDrawBitmap()->Width(), w);
        QCOMPARE(s.GetDrawBitmap()->Height(), h);
        QCOMPARE(s.GetDrawBitmap()->PixelFormat(), TPixelFormat::pf24bit);
        QCOMPARE(s.GetModeRect(), Rect(7, h - 22, 52, h - 2));
        QCOMPARE(s.GetStatusRect(), Rect(53, h - 22, w - 7, h - 2));
        QCOMPARE(s.GetXAxisRect(), Rect(53, h - 49, w - 7, h - 23));
        QCOMPARE(s.GetPlotRect(), Rect(53, 10, w - 7, h - 50));
        QCOMPARE(s.GetYAxisRect(), Rect(7, 10, 52, h - 50));
    }

    void consoleRectangles() {
        ScopeFixture f;
        const TSpectrScope& s = *f.Scope;
        QCOMPARE(s.Image->size(), QSize(797, 301));
        QCOMPARE(s.GetPlotRect(), Rect(53, 10, 790, 251));
        QCOMPARE(s.GetXAxisRect(), Rect(53, 252, 790, 278));
        QCOMPARE(s.GetStatusRect(), Rect(53, 279, 790, 299));
        QCOMPARE(s.GetModeRect(), Rect(7, 279, 52, 299));
        QCOMPARE(s.GetYAxisRect(), Rect(7, 10, 52, 251));
        // The layout stays with the image's first size.
        f.Panel->resize(1200, 600);
        QCOMPARE(s.GetPlotRect(), Rect(53, 10, 790, 251));
        QCOMPARE(s.Image->size(), QSize(797, 301));
    }

    void afterCreate() {
        ScopeFixture f;
        const TSpectrScope& s = *f.Scope;
        QVERIFY(s.Spectrum.Empty());
        QVERIFY(s.GetLoadBuffer().Empty());
        QCOMPARE(s.Mode, TSpectrMode::Amplitude);
        QCOMPARE(s.Selected, -1);
        QCOMPARE(s.GetMaxValue(), 0.0);
        QCOMPARE(s.GetYScale(), 0.0);
        QCOMPARE(s.GetXScale(), 0.0);
        QCOMPARE(s.XB, 0.0);
        QCOMPARE(s.XE, 0.0);
        QVERIFY(!s.BlackWhite);
        QCOMPARE_COLOR(s.BackColor, Back);
        QCOMPARE_COLOR(s.AmpColor, Amp);
        QCOMPARE_COLOR(s.PhsColor, Phs);
        QCOMPARE_COLOR(s.CursorColor, Cursor);
        QVERIFY(!s.OnSpectrumSet && !s.OnHarmonicSelected && !s.OnFree);
        QVERIFY(s.Menu);
        QCOMPARE(s.Image->PopupMenu(), s.Menu.get());
        const QImage shown = f.ShownImage();
        // The grey title in the status line, "AMP" in white in the mode box, nothing else.
        QVERIFY(CountColor(shown, QRect(QPoint(57, 279), QPoint(790, 299)), clGray) > 20);
        QVERIFY(CountColor(shown, QRect(QPoint(7, 279), QPoint(52, 299)), clWhite) > 10);
        QCOMPARE(CountOther(shown, QRect(QPoint(0, 0), QPoint(796, 277)), Back), 0);
        QCOMPARE(shown, f.Scope->GetDrawBitmap()->Image()); // composed, then copied whole
    }

    // The scope's rectangles include their right and bottom edges, unlike the canvas's.
    void boxesIncludeRightAndBottomEdges() {
        ScopeFixture f;
        TSpectrScope& s = *f.Scope;
        const TColor fresh = RGB(10, 20, 200);
        s.BackColor = fresh;
        s.DrawStatusText(4, clWhite, QString());
        s.CopyToImage();
        const QImage shown = f.ShownImage();
        QCOMPARE_COLOR(ImagePixel(shown, 53, 279), fresh);
        QCOMPARE_COLOR(ImagePixel(shown, 790, 299), fresh);
        QCOMPARE_COLOR(ImagePixel(shown, 790, 279), fresh);
        QCOMPARE_COLOR(ImagePixel(shown, 53, 299), fresh);
        QCOMPARE_COLOR(ImagePixel(shown, 791, 299), Back);
        QCOMPARE_COLOR(ImagePixel(shown, 790, 300), Back);
        QCOMPARE_COLOR(ImagePixel(shown, 53, 278), Back);
        QCOMPARE(CountColor(shown, QRect(QPoint(0, 0), QPoint(796, 300)), fresh), 738 * 21);
    }

    void axesAndTicks() {
        ScopeFixture f;
        f.Scope->SetSpectrum(FlatSpectrum(101, 10));
        const QImage shown = f.ShownImage();
        // The value axis runs down column 52 and stops one pixel short of the plot's bottom.
        QCOMPARE(CountColor(shown, QRect(QPoint(52, 10), QPoint(52, 250)), clWhite), 241);
        QCOMPARE_COLOR(ImagePixel(shown, 52, 251), Back);
        QCOMPARE_COLOR(ImagePixel(shown, 52, 9), Back);
        // Value ticks: four pixels left of the axis at the bottom, one tenth up and the top.
        for (int y : {251, 227, 10}) {
            QCOMPARE(CountColor(shown, QRect(QPoint(48, y), QPoint(51, y)), clWhite), 4);
            QCOMPARE_COLOR(ImagePixel(shown, 47, y), Back);
        }
        // The harmonic axis runs along row 252 from the plot's left edge to one short of its
        // right edge; every harmonic has a four-pixel tick below it.
        QCOMPARE(CountColor(shown, QRect(QPoint(53, 252), QPoint(789, 252)), clWhite), 737);
        QCOMPARE_COLOR(ImagePixel(shown, 790, 252), Back);
        for (int i = 0; i <= 100; ++i) {
            const int x = TickX(i, 101);
            QCOMPARE(CountColor(shown, QRect(QPoint(x, 252), QPoint(x, 255)), clWhite), 4);
            QCOMPARE_COLOR(ImagePixel(shown, x, 256), Back);
        }
        // The mode label and the empty readout.
        QVERIFY(CountColor(shown, QRect(QPoint(7, 279), QPoint(52, 299)), clWhite) > 10);
        QCOMPARE(CountOther(shown, QRect(QPoint(53, 279), QPoint(790, 299)), Back), 0);
    }

    void labelSteps_data() {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("step");
        QTest::newRow("50") << 50 << 1;
        QTest::newRow("51") << 51 << 2;
        QTest::newRow("100") << 100 << 2;
        QTest::newRow("101") << 101 << 5;
        QTest::newRow("500") << 500 << 5;
        QTest::newRow("501") << 501 << 10;
        QTest::newRow("one harmonic") << 0 << 1;
    }
    void labelSteps() {
        QFETCH(int, high);
        QFETCH(int, step);
        QCOMPARE(TSpectrScope::LabelStep(high), step);
    }

    // Where labels stand apart on the picture, a label right of exactly every step-th tick.
    void labelsOnThePicture_data() {
        QTest::addColumn<int>("high");
        QTest::newRow("50: every one") << 50;
        QTest::newRow("51: every second") << 51;
        QTest::newRow("101: every fifth") << 101;
        QTest::newRow("501: every tenth") << 501;
    }
    void labelsOnThePicture() {
        QFETCH(int, high);
        const int count = high + 1;
        const int step = TSpectrScope::LabelStep(high);
        ScopeFixture f;
        f.Scope->SetSpectrum(FlatSpectrum(count, 1));
        const QImage shown = f.ShownImage();
        std::vector<bool> nearLabel(797, false);
        for (int i = 0; i <= high; i += step) {
            QVERIFY2(LabelInk(shown, i, count, clWhite), qPrintable(QString::number(i)));
            for (int x = TickX(i, count) - 1; x <= TickX(i, count) + LabelWidth + 1; ++x)
                nearLabel[std::size_t(std::min(x, 796))] = true;
        }
        for (int x = 53; x < 797; ++x)
            if (!nearLabel[std::size_t(x)])
                QVERIFY2(CountColor(shown, QRect(QPoint(x, LabelTop), QPoint(x, LabelBottom)),
                                    clWhite) == 0,
                         qPrintable(QStringLiteral("ink at x = %1").arg(x)));
    }

    // Labels turned to read upwards: a three-digit label is tall and narrow, right of its tick,
    // and ends at the tick's lower end.
    void labelsReadUpwards() {
        ScopeFixture f;
        f.Scope->SetSpectrum(FlatSpectrum(101, 1));
        const QImage shown = f.ShownImage();
        const int x = TickX(100, 101);
        const QRect ink = ColorBox(shown, QRect(QPoint(x, 256), QPoint(796, 278)), clWhite);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.height() > 2 * ink.width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(ink.width()).arg(ink.height())));
        QVERIFY(ink.left() >= x && ink.right() <= x + LabelWidth);
        QVERIFY(ink.top() >= 256 && ink.top() <= 259);
    }

    void valueLabels_data() {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("bottom");
        for (const auto& [sep, tag] : SeparatorCases) {
            const QString s(sep);
            QTest::addRow("10000 %s", tag) << sep << 10000.0 << "10000" + s + "0"
                                           << "5000" + s + "0"
                                           << "  0" + s + "0";
            QTest::addRow("above 10000 %s", tag) << sep << 12346.0 << "12346"
                                                 << " 6173"
                                                 << "    0";
            QTest::addRow("0.05 %s", tag) << sep << 0.05 << "0" + s + "05000"
                                          << "0" + s + "02500"
                                          << "0" + s + "00000";
            QTest::addRow("12.5 %s", tag) << sep << 12.5 << "12" + s + "500"
                                          << "6" + s + "250"
                                          << "0" + s + "000";
        }
    }
    void valueLabels() {
        QFETCH(QChar, sep);
        QFETCH(double, maxValue);
        QFETCH(QString, top);
        QFETCH(QString, middle);
        QFETCH(QString, bottom);
        SetDecimalSeparator(sep);
        ScopeFixture f;
        f.Scope->SetSpectrum(TArrSpectr({{maxValue / 2, 0}, {-maxValue, 1}, {0, 0}}));
        QCOMPARE(f.Scope->GetMaxValue(), maxValue);
        QCOMPARE(f.Scope->ValueLabel(10), top);
        QCOMPARE(f.Scope->ValueLabel(5), middle);
        QCOMPARE(f.Scope->ValueLabel(0), bottom);
        // The labels stand left of the axis, the top one about the plot's top edge.
        const QImage shown = f.ShownImage();
        QVERIFY(CountColor(shown, QRect(QPoint(7, 0), QPoint(51, 20)), clWhite) > 10);
    }

    void oneElement() {
        ScopeFixture f;
        f.Scope->SetSpectrum(TArrSpectr({{2.0, 1.0}}));
        QCOMPARE(f.Scope->GetXScale(), 737.0);
        const QImage shown = f.ShownImage();
        // One bar, from the plot's top edge down, at the plot's left edge + 1.
        QCOMPARE(CountColor(shown, QRect(QPoint(54, 10), QPoint(54, 250)), Amp), 241);
        QCOMPARE(CountColor(shown, QRect(QPoint(56, 10), QPoint(790, 251)), Amp), 0);
        // One label, "0", and one tick.
        QVERIFY(LabelInk(shown, 0, 1, clWhite));
        QCOMPARE(CountColor(shown, QRect(QPoint(66, LabelTop), QPoint(796, LabelBottom)), clWhite),
                 0);
        QCOMPARE(CountColor(shown, QRect(QPoint(54, 253), QPoint(796, 255)), clWhite), 0);
    }

    void barsFollowValues() {
        ScopeFixture f;
        TArrSpectr s = FlatSpectrum(101, 0);
        s[0] = {4, 0};
        s[10] = {2, 0};
        s[50] = {-1, 0};
        s[100] = {1, 0};
        f.Scope->SetSpectrum(s);
        QCOMPARE(f.Scope->GetMaxValue(), 4.0);
        QCOMPARE(f.Scope->GetYScale(), 241.0 / 4);
        const QImage shown = f.ShownImage();
        // The largest reaches the plot's top edge; half of it half the plot (120.5 rounds to
        // 120, the even neighbour).
        QCOMPARE_COLOR(ImagePixel(shown, BarX(0, 101), 10), Amp);
        QCOMPARE_COLOR(ImagePixel(shown, BarX(0, 101), 8), Back);
        QCOMPARE_COLOR(ImagePixel(shown, BarX(10, 101), 131), Amp);
        QCOMPARE_COLOR(ImagePixel(shown, BarX(10, 101), 129), Back);
        QCOMPARE_COLOR(ImagePixel(shown, BarX(100, 101), 191), Amp);
        QCOMPARE_COLOR(ImagePixel(shown, BarX(100, 101), 189), Back);
        // A negative value hangs below the plot, over the harmonic scale, under the status line.
        QCOMPARE_COLOR(ImagePixel(shown, BarX(50, 101), 240), Back);
        QCOMPARE(
            CountColor(shown, QRect(QPoint(BarX(50, 101), 253), QPoint(BarX(50, 101), 277)), Amp),
            25);
        QCOMPARE(CountColor(shown, QRect(QPoint(53, 279), QPoint(790, 299)), Amp), 0);
        // A zero value draws no bar, only the pen's dot on the plot's bottom edge.
        QCOMPARE(CountColor(shown, QRect(QPoint(BarX(5, 101), 10), QPoint(BarX(5, 101), 249)), Amp),
                 0);
        QCOMPARE(
            CountColor(shown, QRect(QPoint(BarX(5, 101), 250), QPoint(BarX(5, 101), 251)), Amp), 2);
    }

    // Harmonics closer than a pixel, and bars of zero or too short for a pixel: the plot shows
    // what drawing every bar on its own shows. A line that ends where it starts still leaves
    // the two-pixel pen's dot on the plot's bottom edge.
    void denseBars_data() {
        QTest::addColumn<TArrSpectr>("spectrum");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("blackWhite");
        const auto randomBars = [](int count) {
            QRandomGenerator random(7);
            TArrSpectr s(count);
            for (int i = 0; i < count; ++i)
                s[i].Amp = random.bounded(2.0) - 0.5; // a quarter of them negative
            s[count / 3].Amp = 0;
            return s;
        };
        QTest::newRow("5000, one selected") << randomBars(5000) << 2500 << false;
        QTest::newRow("5000, first selected") << randomBars(5000) << 0 << false;
        QTest::newRow("20000, black and white") << randomBars(20000) << 7000 << true;
        QTest::newRow("1500") << randomBars(1500) << -1 << false;
        TArrSpectr everyFourth = FlatSpectrum(101, 1);
        for (int i = 0; i < 101; i += 4)
            everyFourth[i].Amp = 0;
        QTest::newRow("every fourth zero") << everyFourth << -1 << false;
        QTest::newRow("a selected zero") << everyFourth << 8 << false;
        QTest::newRow("zeros, black and white") << everyFourth << 8 << true;
        TArrSpectr tiny = FlatSpectrum(101, 0.1); // a quarter of a pixel each
        tiny[50].Amp = 100;
        QTest::newRow("below half a pixel") << tiny << -1 << false;
        TArrSpectr dense = FlatSpectrum(5000, 1);
        for (int i = 1000; i < 1700; ++i) // columns of zeros, and of zeros and negatives
            dense[i].Amp = i < 1350 || i % 3 != 0 ? 0 : -0.5;
        QTest::newRow("zeros sharing columns") << dense << 1200 << false;
    }
    void denseBars() {
        QFETCH(TArrSpectr, spectrum);
        QFETCH(int, selected);
        QFETCH(bool, blackWhite);
        ScopeFixture f;
        f.Scope->BlackWhite = blackWhite;
        f.Scope->SetSpectrum(spectrum);
        f.Scope->SelectHarmonic(selected);
        const QRect plot(QPoint(53, 10), QPoint(790, 251));
        QCOMPARE(f.ShownImage().copy(plot), BarsOneByOne(*f.Scope, spectrum, selected, blackWhite));
    }

    void negativePhaseRunsDown() {
        ScopeFixture f;
        f.Scope->Mode = TSpectrMode::Phase;
        TArrSpectr s = FlatSpectrum(101, 1, 0);
        s[20].Phase = -std::numbers::pi;
        s[30].Phase = std::numbers::pi;
        f.Scope->SetSpectrum(s);
        QCOMPARE(f.Scope->GetMaxValue(), std::numbers::pi);
        const QImage shown = f.ShownImage();
        const int x = BarX(20, 101);
        QCOMPARE(CountColor(shown, QRect(QPoint(x, 12), QPoint(x, 249)), Phs), 0);
        QCOMPARE(CountColor(shown, QRect(QPoint(x, 253), QPoint(x, 277)), Phs), 25);
        QCOMPARE(CountColor(shown, QRect(QPoint(x, 279), QPoint(x, 299)), Phs), 0);
        QCOMPARE(
            CountColor(shown, QRect(QPoint(BarX(30, 101), 10), QPoint(BarX(30, 101), 250)), Phs),
            241);
        // Mode 1 says "PHS": its label differs from the amplitude mode's "AMP".
        ScopeFixture amp;
        amp.Scope->SetSpectrum(s);
        const QRect mode(QPoint(7, 279), QPoint(52, 299));
        QVERIFY(shown.copy(mode) != amp.ShownImage().copy(mode));
    }

    void zeroAmplitudes() {
        ScopeFixture f;
        TArrSpectr s = FlatSpectrum(101, 0, 0.5);
        f.Scope->SetSpectrum(s);
        QCOMPARE(f.Scope->GetMaxValue(), 0.0);
        QCOMPARE(f.Scope->GetYScale(), 0.0);
        QVERIFY(f.Scope->GetXScale() > 0);
        QCOMPARE(f.ShownImage(), MessagePicture(NoScales()));
        QVERIFY(MessagePicture(NoScales()) != MessagePicture(NoSpectrum()));
        // The phases are there to be drawn.
        f.Scope->Mode = TSpectrMode::Phase;
        f.Scope->Redraw();
        QCOMPARE(f.Scope->GetMaxValue(), 0.5);
        QCOMPARE(CountColor(f.ShownImage(),
                            QRect(QPoint(BarX(7, 101), 10), QPoint(BarX(7, 101), 250)), Phs),
                 241);
    }

    // A largest value so small that its scale would be infinite is a scale that is not known.
    void scaleBeyondRange_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("1e-310") << 1e-310;
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }
    void scaleBeyondRange() {
        QFETCH(double, value);
        ScopeFixture f;
        f.Scope->SetSpectrum(TArrSpectr({{value, 0}, {value / 2, 0}}));
        QCOMPARE(f.Scope->GetYScale(), 0.0);
        QCOMPARE(f.ShownImage(), MessagePicture(NoScales()));
    }

    void notANumberDrawsNoBar() {
        ScopeFixture f;
        TArrSpectr s = FlatSpectrum(101, 1);
        s[0].Amp = std::numeric_limits<double>::quiet_NaN();
        s[1].Amp = 2;
        f.Scope->SetSpectrum(s);
        QCOMPARE(f.Scope->GetMaxValue(), 2.0);
        const QImage shown = f.ShownImage();
        QCOMPARE(CountColor(shown, QRect(QPoint(BarX(0, 101), 10), QPoint(BarX(0, 101), 250)), Amp),
                 0);
        QCOMPARE_COLOR(ImagePixel(shown, BarX(1, 101), 10), Amp);
    }

    void refusedSpectrum_data() {
        QTest::addColumn<TArrSpectr>("array");
        QTest::newRow("absent") << TArrSpectr();
        QTest::newRow("no element") << TArrSpectr(0);
        QTest::newRow("released") << [] {
            TArrSpectr a = FlatSpectrum(3, 1);
            a.SetLength(0);
            return a;
        }();
    }
    void refusedSpectrum() {
        QFETCH(TArrSpectr, array);
        ScopeFixture f;
        int set = 0;
        f.Scope->OnSpectrumSet = [&set](TSpectrScope*, const TArrSpectr&) { ++set; };
        f.Scope->SetSpectrum(PeakSpectrum());
        QCOMPARE(set, 1);
        f.Scope->SelectHarmonic(5);
        const double max = f.Scope->GetMaxValue();
        const double yscale = f.Scope->GetYScale();
        const double xscale = f.Scope->GetXScale();
        f.Scope->SetSpectrum(array);
        QCOMPARE(set, 1);
        QVERIFY(f.Scope->Spectrum.Empty());
        QCOMPARE(f.Scope->Selected, -1);
        QCOMPARE(f.Scope->GetMaxValue(), max);
        QCOMPARE(f.Scope->GetYScale(), yscale);
        QCOMPARE(f.Scope->GetXScale(), xscale);
        QCOMPARE(f.ShownImage(), MessagePicture(Refused()));
        f.Scope->Redraw();
        QCOMPARE(f.ShownImage(), MessagePicture(NoSpectrum()));
        QCOMPARE(f.Scope->GetXScale(), xscale);
        f.Scope->Paint();
        QCOMPARE(f.ShownImage(), MessagePicture(NoSpectrum()));
    }

    void clearKeepsTheModel() {
        ScopeFixture f;
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SelectHarmonic(7);
        const QImage before = f.ShownImage();
        f.Scope->Clear();
        QCOMPARE(CountOther(f.ShownImage(), QRect(0, 0, 797, 301), Back), 0);
        QCOMPARE(f.Scope->Selected, 7);
        QCOMPARE(f.Scope->Spectrum.Length(), 101);
        QVERIFY(f.Scope->GetXScale() > 0 && f.Scope->GetYScale() > 0);
        f.Scope->Paint(); // as a colour choice repaints
        QCOMPARE(f.ShownImage(), before);
    }

    // Whatever was shown before, a picture is the one a fresh scope draws in the same state.
    void picturesDoNotDependOnThePast_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("blackWhite");
        QTest::addColumn<TColor>("back");
        QTest::addColumn<TColor>("cursor");
        QTest::newRow("as the console goes on") << 101 << 8 << false << Back << Cursor;
        QTest::newRow("cursor cleared") << 101 << -1 << false << Back << Cursor;
        QTest::newRow("unlabelled cursor") << 101 << 9 << false << Back << Cursor;
        QTest::newRow("other length") << 60 << 8 << false << Back << Cursor;
        QTest::newRow("black and white") << 101 << 8 << true << Back << Cursor;
        QTest::newRow("other background") << 101 << 8 << false << RGB(0, 0, 90) << Cursor;
        QTest::newRow("other cursor colour") << 101 << 8 << false << Back << RGB(255, 255, 0);
        // Labels longer than three digits reach up beside the plot's right edge.
        QTest::newRow("four-digit labels") << 1001 << 10 << false << Back << Cursor;
        QTest::newRow("five-digit labels") << 10001 << 20 << false << Back << Cursor;
    }
    void picturesDoNotDependOnThePast() {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(bool, blackWhite);
        QFETCH(TColor, back);
        QFETCH(TColor, cursor);
        // Shown before: other cursors, then this very state in the default look.
        ScopeFixture seasoned;
        seasoned.Scope->SetSpectrum(PeakSpectrum(101));
        seasoned.Scope->SelectHarmonic(10);
        seasoned.Scope->SelectHarmonic(8);
        seasoned.Scope->SetSpectrum(PeakSpectrum(count));
        seasoned.Scope->SelectHarmonic(selected);
        seasoned.Scope->BlackWhite = blackWhite;
        seasoned.Scope->BackColor = back;
        seasoned.Scope->CursorColor = cursor;
        seasoned.Scope->SetSpectrum(PeakSpectrum(count));
        seasoned.Scope->SelectHarmonic(selected);

        ScopeFixture fresh;
        fresh.Scope->BlackWhite = blackWhite;
        fresh.Scope->BackColor = back;
        fresh.Scope->CursorColor = cursor;
        fresh.Scope->SetSpectrum(PeakSpectrum(count));
        fresh.Scope->SelectHarmonic(selected);
        QCOMPARE(seasoned.ShownImage(), fresh.ShownImage());
    }

    void blackAndWhite() {
        ScopeFixture f;
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SelectHarmonic(6);
        f.Scope->BlackWhite = true;
        f.Scope->Paint();
        const QImage shown = f.ShownImage();
        QPoint coloured(-1, -1);
        for (int y = 0; y < shown.height() && coloured.x() < 0; ++y)
            for (int x = 0; x < shown.width() && coloured.x() < 0; ++x) {
                const TColor c = ImagePixel(shown, x, y);
                if (GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c))
                    coloured = QPoint(x, y);
            }
        QCOMPARE(coloured, QPoint(-1, -1));
        QCOMPARE_COLOR(ImagePixel(shown, 3, 3), clWhite);
        // The selected harmonic's bar and label are black like the others; the readout names it.
        QCOMPARE_COLOR(ImagePixel(shown, BarX(6, 101), 250), clBlack);
        QCOMPARE_COLOR(ImagePixel(shown, BarX(3, 101), 20), clBlack);
        QVERIFY(LabelInk(shown, 6, 101, clBlack));
        QVERIFY(CountColor(shown, QRect(QPoint(53, 279), QPoint(790, 299)), clBlack) > 50);
        // Message pictures too: black on white.
        f.Scope->ShowMessageText(NoSpectrum());
        const QImage message = f.ShownImage();
        QVERIFY(CountColor(message, QRect(QPoint(53, 279), QPoint(790, 299)), clBlack) > 20);
        QCOMPARE(CountOther(message, QRect(QPoint(0, 0), QPoint(796, 277)), clWhite), 0);
    }

    void hooks() {
        ScopeFixture f;
        TSpectrScope* const scope = f.Scope.get();
        const TArrSpectr given = PeakSpectrum();
        int calls = 0;
        bool drawnFirst = false;
        bool sameArray = false;
        scope->OnSpectrumSet = [&](TSpectrScope* sender, const TArrSpectr& spectrum) {
            ++calls;
            QCOMPARE(sender, scope);
            sameArray = spectrum.SameArray(given);
            drawnFirst = f.Shown(BarX(3, 101), 20) == Amp;
        };
        scope->SetSpectrum(given);
        QCOMPARE(calls, 1);
        QVERIFY(sameArray);
        QVERIFY(drawnFirst);

        bool whole = false;
        int freed = 0;
        scope->OnFree = [&](TSpectrScope* sender) {
            ++freed;
            whole = sender == scope && sender->Image && sender->GetDrawBitmap() &&
                    sender->Spectrum.Length() == 101;
        };
        f.Scope.reset();
        QCOMPARE(freed, 1);
        QVERIFY(whole);
        QVERIFY(f.Panel->findChildren<ImageControl*>().isEmpty());
        QCOMPARE(given.UseCount(), 1L); // the scope let go of its reference
    }

    void sharedArray() {
        ScopeFixture f;
        TArrSpectr mine = FlatSpectrum(101, 1);
        f.Scope->SetSpectrum(mine);
        QVERIFY(f.Scope->Spectrum.SameArray(mine));
        QCOMPARE(mine.UseCount(), 2L);
        // Refilling, the console resizes first: it gets a fresh copy, the scope keeps its own.
        mine.SetLength(101);
        QVERIFY(!f.Scope->Spectrum.SameArray(mine));
        mine[3].Amp = 99;
        QCOMPARE(f.Scope->Spectrum[3].Amp, 1.0);
        QCOMPARE(mine[4].Amp, 1.0); // the copy carried the elements over
        // Copies share their elements: a write through one is seen through the other.
        const TArrSpectr alone = FlatSpectrum(3, 2);
        TArrSpectr other = alone;
        other[0].Amp = 5;
        QCOMPARE(alone[0].Amp, 5.0);
        // An array held by one only is resized in place, keeping its elements.
        TArrSpectr solo = FlatSpectrum(3, 2);
        solo.SetLength(5);
        QCOMPARE(solo.Length(), 5);
        QCOMPARE(solo[2].Amp, 2.0);
        QCOMPARE(solo[4].Amp, 0.0);
    }

    void setTheShownSpectrumAgain() {
        ScopeFixture f;
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SetSpectrum(f.Scope->Spectrum);
        QCOMPARE(f.Scope->Spectrum.Length(), 101);
        QCOMPARE_COLOR(f.Shown(BarX(3, 101), 20), Amp);
    }

    void paintFailure() {
        ScriptedDialogs dialogs;
        ScopeFixture f(dialogs);
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->Clear();
        const QImage before = f.ShownImage();
        f.Scope->Selected = 101; // an owner's write past the spectrum
        f.Scope->Paint();
        QCOMPARE(dialogs.Calls.size(), std::size_t(1));
        QCOMPARE(dialogs.Calls[0].MsgKind, TMsgKind::mtError);
        QCOMPARE(dialogs.Calls[0].Buttons, TMsgButtons::mbOK);
        QCOMPARE(dialogs.Calls[0].Text,
                 QStringLiteral("Обнаружены недопустимые для объекта TSpectrScope\r\n"
                                "параметры методов объекта или внешних связей ...\r\n"
                                "Если ошибка повторяется, обратитесь к разаботчику."));
        // The bars reached the bitmap but not the image control; the model is as it was.
        QCOMPARE(f.ShownImage(), before);
        QCOMPARE_COLOR(f.Drawn(BarX(3, 101), 20), Amp);
        QCOMPARE(f.Scope->Selected, 101);
        QCOMPARE(f.Scope->Spectrum.Length(), 101);
    }

    void withoutPanel() {
        ScriptedDialogs dialogs;
        TSpectrScope scope(nullptr, dialogs);
        QVERIFY(!scope.Image);
        QVERIFY(!scope.GetDrawBitmap());
        int set = 0;
        scope.OnSpectrumSet = [&set](TSpectrScope*, const TArrSpectr&) { ++set; };
        scope.SetSpectrum(PeakSpectrum());
        QCOMPARE(set, 1);
        scope.SelectHarmonic(0);
        scope.Clear();
        scope.ShowMessageText(NoSpectrum());
        scope.PickHarmonic(nullptr, TMouseButton::mbLeft, 0, 100, 100);
        QCOMPARE(scope.GetXScale(), 0.0); // no plot to scale for
    }

    void panelGoesFirst() {
        auto panel = std::make_unique<QWidget>();
        panel->resize(801, 305);
        ScriptedDialogs dialogs;
        auto scope = std::make_unique<TSpectrScope>(panel.get(), dialogs);
        scope->SetSpectrum(PeakSpectrum());
        panel.reset();
        QVERIFY(!scope->Image);
        int freed = 0;
        scope->OnFree = [&freed](TSpectrScope*) { ++freed; };
        scope.reset();
        QCOMPARE(freed, 1);
    }

    // --- The harmonic cursor ---

    void pick_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("selected");
        QTest::newRow("60 is harmonic 0") << 101 << 60 << 150 << 0;
        QTest::newRow("61 is harmonic 1") << 101 << 61 << 150 << 1;
        QTest::newRow("left edge") << 101 << 53 << 150 << 0;
        QTest::newRow("789 is harmonic 100") << 101 << 789 << 150 << 100;
        QTest::newRow("790 is harmonic 100 too") << 101 << 790 << 150 << 100;
        QTest::newRow("52 is left of the scale") << 101 << 52 << 150 << -1;
        QTest::newRow("791 is right of the scale") << 101 << 791 << 150 << -1;
        QTest::newRow("51 harmonics: 790 is past the last") << 51 << 790 << 150 << -1;
        QTest::newRow("51 harmonics: 789") << 51 << 789 << 150 << 50;
        // The product is kept in extended precision: rounded to 64 bits it would reach the
        // next whole number at these points.
        QTest::newRow("9 harmonics: 790 is the last") << 9 << 790 << 150 << 8;
        QTest::newRow("11 harmonics: 120 is still harmonic 0") << 11 << 120 << 150 << 0;
        QTest::newRow("in the status line") << 101 << 400 << 290 << 47;
        QTest::newRow("above the plot") << 101 << 400 << 2 << 47;
    }
    void pick() {
        QFETCH(int, count);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, selected);
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        const TArrSpectr spectrum = PeakSpectrum(count);
        f.Scope->SetSpectrum(spectrum);
        f.Scope->PickHarmonic(f.Scope->Image, TMouseButton::mbLeft, ssLeft, x, y);
        QCOMPARE(f.Scope->Selected, selected);
        QCOMPARE(log.Calls, selected >= 0 ? 1 : 0);
        if (selected >= 0) {
            QCOMPARE(log.Sender, f.Scope.get());
            QCOMPARE(log.Index, selected);
            QVERIFY(log.Spectrum.SameArray(spectrum));
            QCOMPARE_COLOR(f.Shown(BarX(selected, count), 250), Cursor);
        }
    }

    void clickOnTheImage() {
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Panel->show();
        QTest::mouseClick(f.Scope->Image, Qt::LeftButton, {}, QPoint(61, 100));
        QCOMPARE(f.Scope->Selected, 1);
        QCOMPARE(log.Calls, 1);
    }

    void otherButtonsNeverSelect_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("right") << int(TMouseButton::mbRight);
        QTest::newRow("middle") << int(TMouseButton::mbMiddle);
    }
    void otherButtonsNeverSelect() {
        QFETCH(int, button);
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SelectHarmonic(9);
        log.Calls = 0;
        f.Scope->PickHarmonic(f.Scope->Image, TMouseButton(button), ssRight, 100, 100);
        QCOMPARE(f.Scope->Selected, 9);
        QCOMPARE(log.Calls, 0);
    }

    void nothingToPick() {
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        // Before any spectrum.
        f.Scope->PickHarmonic(f.Scope->Image, TMouseButton::mbLeft, ssLeft, 100, 100);
        QCOMPARE(f.Scope->Selected, -1);
        // After a refused one, over where the bars were.
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SetSpectrum(TArrSpectr());
        const QImage refused = f.ShownImage();
        f.Scope->PickHarmonic(f.Scope->Image, TMouseButton::mbLeft, ssLeft, 100, 100);
        QCOMPARE(f.Scope->Selected, -1);
        QCOMPARE(log.Calls, 0);
        QCOMPARE(f.ShownImage(), refused);
    }

    void selectHarmonic() {
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SelectHarmonic(8);
        QCOMPARE(f.Scope->Selected, 8);
        QCOMPARE(log.Calls, 1);
        QCOMPARE(log.Index, 8);
        QImage shown = f.ShownImage();
        // The bar and the label of harmonic 8 in the cursor colour, the others not.
        QCOMPARE_COLOR(ImagePixel(shown, BarX(8, 101), 250), Cursor);
        QCOMPARE_COLOR(ImagePixel(shown, BarX(7, 101), 250), Amp);
        QVERIFY(LabelInk(shown, 8, 101, Cursor));
        QVERIFY(!LabelInk(shown, 8, 101, clWhite));
        QVERIFY(LabelInk(shown, 6, 101, clWhite));
        QVERIFY(CountColor(shown, QRect(QPoint(53, 10), QPoint(790, 278)), Cursor) > 0);
        // A harmonic between two labels is marked by its bar alone.
        f.Scope->SelectHarmonic(7);
        shown = f.ShownImage();
        QCOMPARE_COLOR(ImagePixel(shown, BarX(7, 101), 250), Cursor);
        QCOMPARE(CountColor(shown, QRect(QPoint(53, LabelTop), QPoint(796, LabelBottom)), Cursor),
                 0);
        // The same harmonic again repaints and tells the owner again.
        f.Scope->SelectHarmonic(7);
        QCOMPARE(log.Calls, 3);
    }

    void clearTheCursor() {
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SelectHarmonic(8);
        f.Scope->SelectHarmonic(-1);
        QCOMPARE(f.Scope->Selected, -1);
        QCOMPARE(log.Calls, 2);
        QCOMPARE(log.Index, -1);
        const QImage shown = f.ShownImage();
        QCOMPARE(CountColor(shown, QRect(0, 0, 797, 301), Cursor), 0);
        QCOMPARE(CountOther(shown, QRect(QPoint(53, 279), QPoint(790, 299)), Back), 0);
    }

    void selectionRefused_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("-2") << -2;
        QTest::newRow("one past the last") << 101;
        QTest::newRow("far off") << std::numeric_limits<int>::max();
    }
    void selectionRefused() {
        QFETCH(int, index);
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SelectHarmonic(5);
        f.Scope->Clear();
        f.Scope->SelectHarmonic(index);
        QCOMPARE(f.Scope->Selected, 5);
        QCOMPARE(log.Calls, 1);
        QCOMPARE(CountOther(f.ShownImage(), QRect(0, 0, 797, 301), Back), 0); // not repainted
    }

    void selectBeforeAnySpectrum() {
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        const QImage title = f.ShownImage();
        for (int index : {0, -1}) {
            f.Scope->SelectHarmonic(index);
            QCOMPARE(f.Scope->Selected, -1);
        }
        QCOMPARE(log.Calls, 0);
        QCOMPARE(f.ShownImage(), title);
    }

    void newSpectrumClearsTheCursor() {
        ScopeFixture f;
        HookLog log;
        Follow(*f.Scope, log);
        f.Scope->SetSpectrum(PeakSpectrum());
        f.Scope->SelectHarmonic(8);
        f.Scope->SetSpectrum(PeakSpectrum());
        QCOMPARE(f.Scope->Selected, -1);
        f.Scope->SelectHarmonic(8);
        f.Scope->Redraw();
        QCOMPARE(f.Scope->Selected, -1);
        QCOMPARE(log.Calls, 2); // neither reset called the hook
        QCOMPARE(CountColor(f.ShownImage(), QRect(0, 0, 797, 301), Cursor), 0);
    }

    void readout_data() {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("phase");
        QTest::addColumn<QString>("text");
        QTest::newRow("harmonic 3, point")
            << QChar('.') << 3 << 0.25 << 1.5
            << QStringLiteral("Гармоника Num = 3;  Amp = 0.25;  Phase = 1.5 рад. "
                              "(85.9436692696235 град.)");
        QTest::newRow("harmonic 3, comma")
            << QChar(',') << 3 << 0.25 << 1.5
            << QStringLiteral("Гармоника Num = 3;  Amp = 0,25;  Phase = 1,5 рад. "
                              "(85,9436692696235 град.)");
        QTest::newRow("harmonic 0")
            << QChar('.') << 0 << 1.0 << 0.0
            << QStringLiteral("Гармоника Num = 0;  Amp = 1;  Phase = 0 рад. (0 град.)");
        QTest::newRow("pi, tiny amplitude")
            << QChar('.') << 2 << 1.5e-7 << std::numbers::pi
            << QStringLiteral("Гармоника Num = 2;  Amp = 1.5E-7;  Phase = 3.14159265358979 рад. "
                              "(180 град.)");
    }
    void readout() {
        QFETCH(QChar, sep);
        QFETCH(int, index);
        QFETCH(double, amp);
        QFETCH(double, phase);
        QFETCH(QString, text);
        SetDecimalSeparator(sep);
        ScopeFixture f;
        TArrSpectr s = FlatSpectrum(5, 0.125, 0.5);
        s[index] = {amp, phase};
        f.Scope->SetSpectrum(s);
        QCOMPARE(f.Scope->ReadoutText(), QString());
        f.Scope->SelectHarmonic(index);
        QCOMPARE(f.Scope->ReadoutText(), text);
        // The picture carries it in white, 2 pixels into the status line.
        ScopeFixture plain;
        plain.Scope->SetSpectrum(s);
        plain.Scope->DrawStatusText(2, clWhite, text);
        plain.Scope->CopyToImage();
        const QRect status(QPoint(53, 279), QPoint(790, 299));
        QCOMPARE(f.ShownImage().copy(status), plain.ShownImage().copy(status));
        QVERIFY(CountColor(f.ShownImage(), status, clWhite) > 50);
    }

    void hookSeesTheNewPicture() {
        ScopeFixture f;
        f.Scope->SetSpectrum(PeakSpectrum());
        bool cursorShown = false;
        f.Scope->OnHarmonicSelected = [&](TSpectrScope*, std::int32_t index, const TArrSpectr&) {
            cursorShown = f.Shown(BarX(index, 101), 250) == Cursor;
        };
        f.Scope->PickHarmonic(f.Scope->Image, TMouseButton::mbLeft, ssLeft, 200, 100);
        QVERIFY(f.Scope->Selected > 0);
        QVERIFY(cursorShown);
    }
};

QTEST_MAIN(TestSpectrScope)
#include "tst_spectrscope.moc"
