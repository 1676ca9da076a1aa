// TLineScope: construction, settings, layout, averaging, show and hide.

#include "LineScope01.h"

#include "GaugeAverage.h"

#include "Canvas.h"
#include "Dialogs.h"
#include "ImageControl.h"
#include "TextFormat.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::int32_t MinLength = 14;
// The value text is measured on a fixed sample so that the gauge keeps its size as values
// change; the comma is part of the sample whatever the locale.
const QString SampleValueText = QStringLiteral(" 123,123  ");
} // namespace

TLineScope::TLineScope(ImageControl* image, Dialogs& messages) : Image(image), Messages(messages) {
    // The gauge draws on the picture one to one, so the picture must be a 24-bit bitmap of
    // the control's size.
    Bitmap& picture = Image->EnsureBitmap();
    if (picture.Width() != Image->width() || picture.Height() != Image->height())
        picture.SetSize(Image->width(), Image->height());
    if (picture.PixelFormat() != TPixelFormat::pf24bit)
        picture.SetPixelFormat(TPixelFormat::pf24bit);

    Background = std::make_unique<Bitmap>();
    DrawBitmap = std::make_unique<Bitmap>();
    Layout();
    SaveBackground();
    UpdateScale();
}

TLineScope::~TLineScope() {
    RestoreBackground();
    Background.reset();
    DrawBitmap.reset();
}

bool TLineScope::BitmapsReady() const {
    return Background && Background->Width() == BoundsRect.Width() &&
           Background->Height() == BoundsRect.Height();
}

void TLineScope::Layout() {
    Canvas& c = Image->GetCanvas();
    const int h = c.TextHeight(QStringLiteral("0"));
    LampRect = Rect(4, 4, 18, 18);
    ValueTextRect = Rect(26, 4, 26 + c.TextWidth(SampleValueText + Units + " "), 4 + h);
    int y = std::max(18, 4 + h) + 4;
    int w = ValueTextRect.Right + 4;
    if (Style == 0) {
        BarRect = Rect(4, y, 4 + Length, y + BarHeight);
        w = std::max(w, 4 + Length + 4);
        y += BarHeight + 4;
        if (!Caption.isEmpty()) {
            CaptionRect = Rect(4, y, 4 + c.TextWidth(" " + Caption + " "), y + h);
            w = std::max(w, CaptionRect.Right + 4);
            y += h + 4;
        }
    }
    ClientRect = Rect(0, 0, w, y);
    BoundsRect = Rect(Left, Top, Left + w, Top + y);
}

void TLineScope::SaveBackground() {
    const int w = BoundsRect.Width();
    const int h = BoundsRect.Height();
    Background->SetSize(w, h);
    Background->GetCanvas().CopyRect(Rect(0, 0, w, h), Image->GetCanvas(), BoundsRect);
    DrawBitmap->SetSize(w, h);
}

void TLineScope::RestoreBackground() {
    if (!BitmapsReady() || !Visible)
        return;
    Image->GetCanvas().Draw(BoundsRect.Left, BoundsRect.Top, *Background);
}

void TLineScope::UpdateScale() {
    ScaleFactor = 0;
    if (MaxValue > MinValue)
        ScaleFactor = Length / (MaxValue - MinValue);
}

template <typename Change> void TLineScope::Relayout(Change change) {
    if (Visible)
        RestoreBackground();
    change();
    Layout();
    SaveBackground();
    if (Visible)
        Redraw();
}

void TLineScope::SetCaption(const QString& text) {
    Relayout([&] { Caption = text; });
}

void TLineScope::SetUnits(const QString& text) {
    Relayout([&] { Units = text; });
}

void TLineScope::SetStyle(std::uint8_t s) {
    Relayout([&] { Style = s; });
}

void TLineScope::SetLeft(std::int32_t n) {
    if (n < 0 || n > Image->width())
        return;
    Relayout([&] { Left = n; });
}

void TLineScope::SetTop(std::int32_t n) {
    if (n < 0 || n > Image->height())
        return;
    Relayout([&] { Top = n; });
}

void TLineScope::SetLength(std::int32_t n) {
    Relayout([&] {
        Length = std::max(n, MinLength);
        UpdateScale();
    });
}

void TLineScope::SetTransparent(bool b) {
    if (Visible)
        RestoreBackground();
    Transparent = b;
    if (Visible)
        Redraw();
}

// An infinite or undefined limit would leave no scale to draw on: refused like a limit on the
// wrong side of the other one.
void TLineScope::SetMinValue(Extended v) {
    if (!(v < MaxValue) || !std::isfinite(v))
        return;
    MinValue = v;
    YellowZone = 0;
    RedZone = 0;
    UpdateScale();
}

void TLineScope::SetMaxValue(Extended v) {
    if (!(v > MinValue) || !std::isfinite(v))
        return;
    MaxValue = v;
    YellowZone = 0;
    RedZone = 0;
    UpdateScale();
}

void TLineScope::SetYellowZone(Extended v) {
    YellowZone = 0;
    if (v >= MinValue && v <= MaxValue)
        YellowZone = v;
    else
        Messages.Message(TMsgKind::mtPlain,
                         QStringLiteral("Начало желтой зоны должно быть вутри диапазона "
                                        "индикатора"));
}

void TLineScope::SetRedZone(Extended v) {
    RedZone = 0;
    if (YellowZone == 0)
        Messages.Message(TMsgKind::mtPlain,
                         QStringLiteral("Красная зона может быть задано только после желтой"));
    else if (!(v > YellowZone && v <= MaxValue))
        Messages.Message(TMsgKind::mtPlain,
                         QStringLiteral("Начало красной зоны должно быть больше начала желтой"));
    else
        RedZone = v;
}

void TLineScope::SetValue(Extended v) {
    if (AverageSample(v, AverageCount, SampleCount, SampleSum, Value) && Visible)
        Redraw();
}

void TLineScope::SetVisible(bool b) {
    if (!BitmapsReady())
        return;
    if (b && !Visible) {
        // The background was saved at the last layout change; no fresh copy here.
        Visible = true;
        Redraw();
    } else if (!b && Visible) {
        RestoreBackground();
        Visible = false;
    }
}
