// TRingScope: construction, settings, averaging and alarm, show and hide.

#include "RingScope01.h"

#include "GaugeAverage.h"
#include "GaugeGeometry.h"

#include "Canvas.h"
#include "ImageControl.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::int32_t MinSize = 110;
constexpr int MaxTextLength = 8;
} // namespace

TRingScope::TRingScope(ImageControl* image, std::int32_t x, std::int32_t y, std::int32_t size)
    : X(x), Y(y), Size(std::max(size, MinSize)), Image(image) {
    BoundsRect = Rect(X, Y, SaturatedSum(X, Size), SaturatedSum(Y, Size));
    // The loader hands over a 24-bit picture; make sure of it, since the picture's canvas
    // only draws in 24 bits and a control without a picture would leave nothing to save.
    Bitmap& picture = Image->EnsureBitmap();
    if (picture.PixelFormat() != TPixelFormat::pf24bit)
        picture.SetPixelFormat(TPixelFormat::pf24bit);

    Background = std::make_unique<Bitmap>(Size, Size);
    CentreX = Size / 2;
    CentreY = Size / 2;
    DrawBitmap = std::make_unique<Bitmap>(Size, Size);
    // A square too large to hold in memory leaves the gauge without its bitmaps: it keeps
    // its settings and samples but draws nothing, as a gauge whose bitmaps are missing does.
    if (Background->Image().isNull() || DrawBitmap->Image().isNull()) {
        Background.reset();
        DrawBitmap.reset();
    } else {
        SaveBackground();
    }
    Radius = Size / 2;
    TickRadius = Radius - 6;
    ValueRadius = Radius - 12;
    InnerRadius = Radius - 20;

    RedZone = 0.8L * MaxValue;
    YellowZone = 0.6L * MaxValue;

    SetVisible(true);
}

TRingScope::~TRingScope() {
    SetVisible(false);
    Background.reset();
    DrawBitmap.reset();
    FaceBitmap.reset();
}

void TRingScope::SetCaption(const QString& text) {
    Caption = text.left(MaxTextLength);
    Redraw();
}

void TRingScope::SetUnits(const QString& text) {
    Units = text.left(MaxTextLength);
    Redraw();
}

void TRingScope::SetMaxValue(Extended v) {
    // An infinite or undefined top would put every value at three o'clock: refused like
    // a top that is not above 0.
    if (!(v > 0) || !std::isfinite(v))
        return;
    MaxValue = v;
    Redraw();
}

void TRingScope::SetYellowZone(Extended v) {
    if (!(v > 0 && v < MaxValue))
        return;
    YellowZone = v;
    Redraw();
}

void TRingScope::SetRedZone(Extended v) {
    if (!(v > 0 && v < MaxValue))
        return;
    RedZone = v;
    Redraw();
}

void TRingScope::SetValue(Extended v) {
    // A sample outside the scale changes neither the shown value nor the running sum.
    const bool accepted = v >= 0 && v <= MaxValue;
    if (accepted && AverageSample(v, AverageCount, SampleCount, SampleSum, Value) && Visible)
        Redraw();
    // The alarm looks at the raw sample, accepted or not.
    if (OnAlarm && (v >= MaxValue || v < 0 || (YellowZone > 0 && v >= YellowZone) ||
                    (RedZone > 0 && v >= RedZone)))
        OnAlarm(this, v);
}

void TRingScope::SetStyle(std::uint8_t s) {
    Style = s;
    Redraw();
}

void TRingScope::SetTransparent(bool b) {
    Transparent = b;
    Redraw();
}

void TRingScope::SetVisible(bool b) {
    if (!DrawBitmap)
        return;
    if (b && !Visible) {
        SaveBackground();
        Visible = true;
        Redraw();
    } else if (!b && Visible) {
        RestoreBackground();
        Visible = false;
    }
}

void TRingScope::SaveBackground() {
    FaceValid = false;
    Background->GetCanvas().CopyRect(Rect(0, 0, Size, Size), Image->GetCanvas(), BoundsRect);
}

void TRingScope::RestoreBackground() {
    if (!Background)
        return;
    Image->GetCanvas().Draw(X, Y, *Background);
}
