// The scope's drawing: layout, colours and fonts, both scales, the bars, the mode label, the
// status line, and the one copy of each picture onto the image control.

#include "SpectrScopes02.h"

#include "Canvas.h"
#include "Dialogs.h"
#include "SpectrTexts.h"
#include "TextFormat.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace {

// The scope's rectangles include their right and bottom edges; the canvas fills up to them.
TRect Inclusive(const TRect& R) {
    return TRect{R.Left, R.Top, R.Right + 1, R.Bottom + 1};
}

// A value scaled to pixels, as a coordinate the canvas can take: a bar longer than any bitmap
// is clipped there anyway.
int Pixels(Extended v) {
    constexpr Extended Limit = 1 << 20;
    return int(RoundHalfEven(std::clamp(v, -Limit, Limit)));
}

// The pixel size (height of the em) of the face whose character cell, ascent plus descent, is
// CellHeight pixels high, as the system's font mapper sizes a font asked for by its cell.
int EmForCell(const QString& Face, int CellHeight) {
    struct Entry {
        QString Face;
        int Cell;
        int Em;
    };
    static std::vector<Entry> known;
    for (const Entry& e : known)
        if (e.Cell == CellHeight && e.Face == Face)
            return e.Em;
    TFont probe;
    probe.Name = Face;
    probe.PixelHeight = 1000;
    const QFontMetricsF m(probe.ToQFont());
    const qreal cellPerEm = (m.ascent() + m.descent()) / 1000.0;
    const int em = std::max(1, int(std::lround(CellHeight / cellPerEm)));
    known.push_back({Face, CellHeight, em});
    return em;
}

// The font size as the steps that set a point size remember and restore it.
struct TFontSize {
    int Size;
    int PixelHeight;
};

TFontSize SizeOf(const TFont& f) {
    return {f.Size, f.PixelHeight};
}

void SetPointSize(TFont& f, int Points) {
    f.PixelHeight = 0; // a cell height from a rotated font would win over the points
    f.Size = Points;
}

void Restore(TFont& f, const TFontSize& s) {
    f.Size = s.Size;
    f.PixelHeight = s.PixelHeight;
}

} // namespace

void TSpectrScope::ComputeLayout() {
    const int w = ImageRect.Right;
    const int h = ImageRect.Bottom;
    ModeRect = TRect{7, h - 22, 52, h - 2};
    StatusRect = TRect{ModeRect.Right + 1, h - 22, w - 7, h - 2};
    XAxisRect = TRect{ModeRect.Right + 1, StatusRect.Top - 27, w - 7, StatusRect.Top - 1};
    PlotRect = TRect{ModeRect.Right + 1, 10, w - 7, XAxisRect.Top - 1};
    YAxisRect = TRect{7, 10, PlotRect.Left - 1, PlotRect.Bottom};
}

void TSpectrScope::SetColors(TColor FontColor, TColor PenColor, TColor BrushColor) {
    if (BlackWhite) {
        FontColor = clBlack;
        PenColor = clBlack;
        BrushColor = clWhite;
    }
    Canvas& c = DrawBitmap->GetCanvas();
    c.Font.Color = FontColor;
    c.Pen.Color = PenColor;
    c.Brush.Color = BrushColor;
}

void TSpectrScope::FillBackground() {
    if (!DrawBitmap)
        return;
    Canvas& c = DrawBitmap->GetCanvas();
    c.Brush.Style = TBrushStyle::bsSolid;
    SetColors(clWhite, clWhite, BackColor);
    c.FillRect(TRect{0, 0, DrawBitmap->Width(), DrawBitmap->Height()});
}

void TSpectrScope::FillBox(const TRect& R, TColor Color) {
    Canvas& c = DrawBitmap->GetCanvas();
    c.Brush.Style = TBrushStyle::bsSolid;
    SetColors(clWhite, clWhite, Color);
    c.FillRect(Inclusive(R));
}

void TSpectrScope::CopyToImage() {
    if (Image && DrawBitmap)
        Image->GetCanvas().CopyRect(ImageRect, DrawBitmap->GetCanvas(), ImageRect);
}

// One line of "Arial" text at (X, Y) in a box filled with the background first; the text is
// opaque, and the canvas's font size is kept.
void TSpectrScope::BoxText(const TRect& Box, TColor FontColor, int Points, int X, int Y,
                           const QString& Text) {
    FillBox(Box, BackColor);
    SetColors(FontColor, clWhite, BackColor);
    Canvas& c = DrawBitmap->GetCanvas();
    const TFontSize saved = SizeOf(c.Font);
    c.Font.Name = QStringLiteral("Arial");
    SetPointSize(c.Font, Points);
    c.TextOut(X, Y, Text);
    Restore(c.Font, saved);
}

void TSpectrScope::DrawModeLabel() {
    BoxText(ModeRect, clWhite, 10, ModeRect.Left, ModeRect.Top,
            PhaseMode() ? QStringLiteral("PHS") : QStringLiteral("AMP"));
}

void TSpectrScope::DrawStatusText(int XOffset, TColor Color, const QString& Text) {
    if (!DrawBitmap)
        return;
    BoxText(StatusRect, Color, 9, StatusRect.Left + XOffset, StatusRect.Top + 1, Text);
}

void TSpectrScope::ShowMessageText(const QString& Text) {
    FillBackground();
    DrawStatusText(4, RGB(255, 0, 0), Text);
    CopyToImage();
}

// Height is the character cell in pixels; Angle in degrees, counter-clockwise, kept to tenths.
void TSpectrScope::SetRotatedFont(Canvas& Target, int Height, const QString& Face, float Angle) {
    TFont& f = Target.Font;
    f.Name = Face.left(31);
    f.PixelHeight = EmForCell(f.Name, Height);
    f.Bold = false;
    f.Italic = false;
    f.Escapement = int(std::trunc(Angle * 10.0F));
}

// The canvas set for the scales: white one-pixel lines, white text on the background.
Canvas& TSpectrScope::ScalePen() {
    SetColors(clWhite, clWhite, BackColor);
    Canvas& c = DrawBitmap->GetCanvas();
    c.Pen.Style = TPenStyle::psSolid;
    c.Pen.Width = 1;
    return c;
}

void TSpectrScope::DrawYAxis() {
    FillBox(YAxisRect, BackColor);
    Canvas& c = ScalePen();
    c.MoveTo(YAxisRect.Right, YAxisRect.Top);
    c.LineTo(YAxisRect.Right, YAxisRect.Bottom);
    DrawYTicks();
}

void TSpectrScope::DrawYTicks() {
    if (!(MaxValue > 0 && YScale > 0))
        return;
    const Extended step = Extended(PlotRect.Bottom - PlotRect.Top) / 10;
    Canvas& c = ScalePen();
    SetRotatedFont(c, 13, QStringLiteral("Arial"), 0);
    const int halfHeight = c.TextHeight(QStringLiteral("000")) / 2;
    // Eleven ticks from the plot's bottom edge (0) to its top edge (MaxValue).
    for (int i = 0; i <= 10; ++i) {
        const int y = YAxisRect.Bottom - Pixels(i * step);
        c.MoveTo(YAxisRect.Right - 4, y);
        c.LineTo(YAxisRect.Right, y);
        c.TextOut(YAxisRect.Left, y - halfHeight, ValueLabel(i));
    }
}

QString TSpectrScope::ValueLabel(int Tick) const {
    return Format(LabelFormat(MaxValue), Tick * Extended(MaxValue) / 10);
}

std::int32_t TSpectrScope::LabelStep(std::int32_t High) {
    if (High <= 50)
        return 1;
    if (High <= 100)
        return 2;
    if (High <= 500)
        return 5;
    return 10;
}

void TSpectrScope::DrawXAxis() {
    FillBox(XAxisRect, BackColor);
    if (!(XScale > 0))
        return;
    Canvas& c = ScalePen();
    c.MoveTo(XAxisRect.Left, XAxisRect.Top);
    c.LineTo(XAxisRect.Right, XAxisRect.Top);
    DrawXTicks();
}

void TSpectrScope::DrawXTicks() {
    if (!(XScale > 0))
        return;
    const std::int32_t high = Spectrum.High();
    SetColors(clWhite, clWhite, BackColor);
    Canvas& c = DrawBitmap->GetCanvas();
    c.Pen.Width = 1;
    c.Brush.Style = TBrushStyle::bsClear;
    const std::int32_t labelStep = LabelStep(high);
    // Labels read upwards and end at the tick's lower end when they have three digits.
    SetRotatedFont(c, 11, QStringLiteral("Arial"), 90);
    const int labelFoot = XAxisRect.Top + 4 + c.TextWidth(QStringLiteral("000"));
    for (std::int32_t i = 0; i <= high; ++i) {
        if (!BlackWhite)
            c.Font.Color = i == Selected ? CursorColor : clWhite;
        const int x = Pixels(i * Extended(XScale)) + XAxisRect.Left;
        c.MoveTo(x, XAxisRect.Top);
        c.LineTo(x, XAxisRect.Top + 4);
        if (i % labelStep == 0)
            c.TextOut(x, labelFoot, QString::number(i));
    }
    SetRotatedFont(c, 11, QStringLiteral("Arial"), 0);
}

TSpectrScope::TXAxisKey TSpectrScope::CurrentXAxisKey() const {
    const std::int32_t high = Spectrum.High();
    const bool labelled = Selected >= 0 && Selected <= high && Selected % LabelStep(high) == 0;
    return TXAxisKey{Spectrum.Length(), XScale,    labelled ? Selected : -1,
                     BlackWhite,        BackColor, CursorColor};
}

// The harmonic scale's band as DrawXAxis leaves it: the scale itself and, right of it up to the
// picture's edge, the end of the last labels. Labels longer than "000" reach up above the scale
// by as much as they are longer: over the plot, which the bars fill afresh afterwards, and
// beside its right edge, which the band takes in.
TRect TSpectrScope::XAxisBand() {
    Canvas& c = DrawBitmap->GetCanvas();
    SetRotatedFont(c, 11, QStringLiteral("Arial"), 90);
    // Digits are all as wide: the last harmonic's number is as long as the longest label.
    const int above =
        c.TextWidth(QString::number(Spectrum.High())) - c.TextWidth(QStringLiteral("000"));
    SetRotatedFont(c, 11, QStringLiteral("Arial"), 0);
    const int top = std::max(0, XAxisRect.Top - std::max(0, above));
    return TRect{XAxisRect.Left, top, ImageRect.Right, XAxisRect.Bottom + 1};
}

// DrawXAxis, or a copy of what it drew before when nothing it depends on has changed.
void TSpectrScope::DrawXAxisCached() {
    const TXAxisKey key = CurrentXAxisKey();
    const TRect band = XAxisBand();
    const TRect bandPixels{0, 0, band.Width(), band.Height()};
    Canvas& c = DrawBitmap->GetCanvas();
    for (TXAxisPicture& cached : XAxisCache) {
        if (!cached.Band || !(cached.Key == key))
            continue;
        c.CopyRect(band, cached.Band->GetCanvas(), bandPixels);
        // The canvas is left as DrawXAxis leaves it.
        ScalePen();
        c.Brush.Style = TBrushStyle::bsClear;
        SetRotatedFont(c, 11, QStringLiteral("Arial"), 0);
        if (&cached != &XAxisCache[0])
            std::swap(XAxisCache[0], XAxisCache[1]);
        return;
    }
    DrawXAxis();
    std::swap(XAxisCache[0], XAxisCache[1]); // the older one makes room
    XAxisCache[0].Key = key;
    XAxisCache[0].Band = std::make_unique<Bitmap>(band.Width(), band.Height());
    XAxisCache[0].Band->GetCanvas().CopyRect(bandPixels, c, band);
}

void TSpectrScope::DrawBars() {
    if (Spectrum.Empty() || !(XScale > 0) || !(YScale > 0))
        return;
    FillBox(PlotRect, BackColor);
    SetColors(clWhite, clWhite, BackColor);
    Canvas& c = DrawBitmap->GetCanvas();
    c.Pen.Style = TPenStyle::psSolid;
    c.Pen.Width = 2;
    const TColor barColor = PhaseMode() ? PhsColor : AmpColor;
    // One pixel right of the harmonic's tick.
    const auto column = [this](std::int32_t i) {
        return Pixels(i * Extended(XScale)) + PlotRect.Left + 1;
    };
    const auto value = [this](std::int32_t i) {
        return PhaseMode() ? Spectrum[i].Phase : Spectrum[i].Amp;
    };
    const auto color = [&](std::int32_t i) {
        return BlackWhite || i != Selected ? barColor : CursorColor;
    };
    // Harmonics in a row that share a column and a colour draw one shape whatever their number,
    // the longest bar up and the longest down: the shorter ones lie within them. A spectrum of
    // millions of harmonics, read from a file, thus costs a few lines per column.
    const std::int32_t high = Spectrum.High();
    for (std::int32_t i = 0; i <= high;) {
        const int x = column(i);
        const TColor pen = color(i);
        bool drawn = false;
        int highest = PlotRect.Bottom;
        int lowest = PlotRect.Bottom;
        for (; i <= high && column(i) == x && color(i) == pen; ++i) {
            const double v = value(i);
            if (std::isnan(v))
                continue; // what is not a number has no bar
            // A negative value runs down from the plot's bottom edge, over the harmonic scale.
            const int y = PlotRect.Bottom - Pixels(v * Extended(YScale));
            highest = std::min(highest, y);
            lowest = std::max(lowest, y);
            drawn = true;
        }
        if (!drawn)
            continue;
        if (!BlackWhite)
            c.Pen.Color = pen;
        // A zero bar is a line that ends where it starts; the two-pixel pen still leaves its dot
        // on the bottom edge, so every harmonic shows where it stands. A bar up or down from
        // the same column covers that dot.
        if (highest < PlotRect.Bottom || lowest == PlotRect.Bottom) {
            c.MoveTo(x, highest);
            c.LineTo(x, PlotRect.Bottom);
        }
        if (lowest > PlotRect.Bottom) {
            c.MoveTo(x, lowest);
            c.LineTo(x, PlotRect.Bottom);
        }
    }
}

void TSpectrScope::Paint() {
    if (!DrawBitmap)
        return;
    FillBackground();
    if (Spectrum.Empty()) {
        ShowMessageText(spectr_texts::NoSpectrum());
        return;
    }
    try {
        if (MaxValue > 0 && YScale > 0 && XScale > 0) {
            DrawYAxis();
            DrawXAxisCached();
            DrawBars();
            DrawModeLabel();
            DrawStatusText(2, clWhite, ReadoutText());
            CopyToImage();
        } else {
            ShowMessageText(spectr_texts::NoScales());
        }
    } catch (const std::exception&) {
        // What was drawn stays in the bitmap; the image control keeps its last whole picture.
        Messages.Message(TMsgKind::mtError,
                         QStringLiteral("Обнаружены недопустимые для объекта TSpectrScope\r\n"
                                        "параметры методов объекта или внешних связей ...\r\n"
                                        "Если ошибка повторяется, обратитесь к разаботчику."),
                         TMsgButtons::mbOK);
    }
}
