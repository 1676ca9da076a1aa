#pragma once
// TLineScope: a small bar indicator with a status lamp that paints itself into an image
// control's picture.
//
// The lamp's colour tells the zone of the value (green, yellow, red; shades of blue for
// negative values, by magnitude). The full style adds a bar filled in proportion to the
// value and a caption line; the compact style shows the lamp and the value text only. The
// gauge sizes itself from its texts and bar length, keeps the picture pixels it covers and
// reaches the picture in one block copy. A refused zone is reported in a message box.

#include "Bitmap.h"
#include "Colors.h"
#include "Types.h"

#include <QString>

#include <cstdint>
#include <memory>

class Dialogs;
class ImageControl;

class TLineScope {
public:
    // Create: prepares the picture bitmap and lays the gauge out at (0, 0), hidden. The zone
    // setters' boxes go to Messages, which must outlive the gauge.
    TLineScope(ImageControl* Image, Dialogs& Messages);
    // Free: puts the saved picture back if the gauge is visible.
    ~TLineScope();
    TLineScope(const TLineScope&) = delete;
    TLineScope& operator=(const TLineScope&) = delete;

    static constexpr TColor PanelColor = RGB(200, 220, 240);
    static constexpr TColor GreenLamp = RGB(0, 255, 0);
    static constexpr TColor YellowLamp = RGB(255, 255, 0);
    static constexpr TColor RedLamp = RGB(255, 0, 0);
    static constexpr TColor PaleBlueLamp = RGB(180, 180, 255);
    static constexpr TColor MediumBlueLamp = RGB(100, 100, 255);
    static constexpr TColor BlueLamp = RGB(0, 0, 255);

    // The gauge's place, settings and shown value: the owner reads BoundsRect for hit-testing,
    // MinValue and MaxValue, writes AverageCount; everything else goes through the setters.
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    TRect BoundsRect;
    std::uint8_t Style = 0; // 0 full; anything else compact
    bool Transparent = false;
    std::int32_t Length = 100;
    // The caption's first letter is the Latin capital K, the rest Cyrillic.
    QString Caption = QStringLiteral("Kонтрольная точка");
    std::int32_t AverageCount = 0;
    std::int32_t SampleCount = 0;
    Extended SampleSum = 0;
    QString Units = QStringLiteral(" ед. ");
    Extended MinValue = 20;
    Extended MaxValue = 80;
    Extended YellowZone = 0;
    Extended RedZone = 0;
    Extended Value = MinValue;
    bool Visible = false;

    void SetCaption(const QString& Text);
    void SetUnits(const QString& Text);
    void SetStyle(std::uint8_t S);
    void SetLeft(std::int32_t N);
    void SetTop(std::int32_t N);
    void SetLength(std::int32_t N);
    void SetTransparent(bool B);
    void SetMinValue(Extended V);
    void SetMaxValue(Extended V);
    void SetYellowZone(Extended V);
    void SetRedZone(Extended V);
    void SetValue(Extended V);
    void SetVisible(bool B);
    void Redraw();

    // The lamp and bar colour for a value under the current zones.
    TColor LampColor(Extended V) const;
    // The filled bar length in pixels for a value.
    std::int32_t ValueToPixels(Extended V) const;
    bool BitmapsReady() const;

    // The layout and the bitmaps, for readers that look inside: the picture control the gauge
    // paints into, the picture pixels under the gauge from the last layout, the bitmap where it
    // is composed, the fixed bar height, the rectangles of the lamp, the value text, the bar,
    // the caption and the whole gauge in gauge coordinates, and the pixels per value unit (0
    // without a scale).
    ImageControl* GetImage() const { return Image; }
    const Bitmap* GetBackground() const { return Background.get(); }
    const Bitmap* GetDrawBitmap() const { return DrawBitmap.get(); }
    std::int32_t GetBarHeight() const { return BarHeight; }
    const TRect& GetLampRect() const { return LampRect; }
    const TRect& GetValueTextRect() const { return ValueTextRect; }
    const TRect& GetBarRect() const { return BarRect; }
    const TRect& GetCaptionRect() const { return CaptionRect; }
    const TRect& GetClientRect() const { return ClientRect; }
    Extended GetScaleFactor() const { return ScaleFactor; }

private:
    ImageControl* Image; // not owned
    Dialogs& Messages;
    std::unique_ptr<Bitmap> Background;
    std::unique_ptr<Bitmap> DrawBitmap;
    std::int32_t BarHeight = 8;
    TRect LampRect;
    TRect ValueTextRect;
    TRect BarRect;
    TRect CaptionRect;
    TRect ClientRect;
    Extended ScaleFactor = 0;

    void Layout();
    void SaveBackground();
    void RestoreBackground();
    void UpdateScale();
    // Takes the gauge off the picture, applies a change of place or size, saves the new
    // background and draws again.
    template <typename Change> void Relayout(Change change);
};
