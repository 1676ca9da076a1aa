// TLineScope: lamp colour, bar length and composing the gauge in DrawBitmap.

#include "LineScope01.h"

#include "Canvas.h"
#include "ImageControl.h"
#include "TextFormat.h"

#include <cmath>

TColor TLineScope::LampColor(Extended v) const {
    // Positive values in green, yellow and red, negative ones in three blues, with the zones
    // applied to the magnitude. Strict comparisons; an unset zone is a limit of 0, so without
    // zones every positive value is red and every negative one blue.
    const bool negative = v < 0;
    const Extended magnitude = negative ? -v : v;
    TColor colour = negative ? PaleBlueLamp : GreenLamp;
    if (magnitude > YellowZone)
        colour = negative ? MediumBlueLamp : YellowLamp;
    if (magnitude > RedZone)
        colour = negative ? BlueLamp : RedLamp;
    return colour;
}

std::int32_t TLineScope::ValueToPixels(Extended v) const {
    if (ScaleFactor <= 0)
        return 0;
    if (v > MaxValue)
        return std::int32_t(RoundHalfEven(ScaleFactor * (MaxValue - MinValue)));
    if (v < MinValue)
        return 0;
    return std::int32_t(RoundHalfEven(ScaleFactor * (v - MinValue)));
}

void TLineScope::Redraw() {
    if (!Visible || !BitmapsReady())
        return;
    const TColor lamp = LampColor(Value);
    const int w = ClientRect.Width();
    const int h = ClientRect.Height();

    if (Transparent)
        *DrawBitmap = *Background;
    Canvas& d = DrawBitmap->GetCanvas();
    d.Pen.Width = 1;
    d.Pen.Style = TPenStyle::psSolid;
    if (!Transparent) {
        // A panel with a white border and a dark edge at the bottom and on the right.
        d.Pen.Color = clWhite;
        d.Brush.Color = PanelColor;
        d.Brush.Style = TBrushStyle::bsSolid;
        d.Rectangle(ClientRect);
        d.Pen.Color = clBlack;
        d.MoveTo(0, h - 1);
        d.LineTo(w - 1, h - 1);
        d.MoveTo(w - 1, 0);
        d.LineTo(w - 1, h);
    }
    d.Pen.Color = clBlack;
    d.Brush.Color = lamp;
    d.Brush.Style = TBrushStyle::bsSolid;
    d.Ellipse(LampRect);

    d.Brush.Style = TBrushStyle::bsClear;
    d.TextOut(ValueTextRect.Left, ValueTextRect.Top,
              " " + Format(QStringLiteral("%6.3f"), Value) + " " + Units + " ");

    if (Style == 0) {
        d.Brush.Color = PanelColor;
        d.Brush.Style = TBrushStyle::bsSolid;
        d.Rectangle(BarRect);
        // The filled part grows from the left; an empty one draws nothing at all.
        const int filled = ValueToPixels(Value);
        if (filled > 0) {
            d.Brush.Color = lamp;
            d.Rectangle(BarRect.Left, BarRect.Top, BarRect.Left + filled, BarRect.Bottom);
        }
        if (!Caption.isEmpty()) {
            d.Brush.Style = TBrushStyle::bsClear;
            d.TextOut(CaptionRect.Left, CaptionRect.Top, " " + Caption + " ");
        }
    }
    Image->GetCanvas().Draw(BoundsRect.Left, BoundsRect.Top, *DrawBitmap);
}
