#pragma once
// TRingScope: a round dial that paints itself into an image control's picture.
//
// The dial shows a zone band (or a plain band), 31 scale marks, the value as an arc or as a
// sector with a pointer, and caption, value and units in its centre. It keeps the picture
// pixels it covers so that hiding it leaves no trace, and it can average samples before it
// shows a new value. Every look is composed in DrawBitmap and reaches the picture in one copy.

#include "Bitmap.h"
#include "Colors.h"
#include "Types.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ImageControl;

class TRingScope {
public:
    // Create: shows the gauge at once. A Size below 110 is raised to 110.
    TRingScope(ImageControl* Image, std::int32_t X, std::int32_t Y, std::int32_t Size);
    // Free: puts the picture under the gauge back, then releases both bitmaps.
    ~TRingScope();
    TRingScope(const TRingScope&) = delete;
    TRingScope& operator=(const TRingScope&) = delete;

    // The gauge's place, settings and shown value: the owner reads BoundsRect for hit-testing,
    // writes AverageCount and may assign OnAlarm; the texts, scale and zones go through their
    // setters.
    std::int32_t X;
    std::int32_t Y;
    std::int32_t Size;
    TRect BoundsRect;
    QString Caption = QStringLiteral("Тахометр");
    QString Units = QStringLiteral("об./сек.");
    Extended MaxValue = 1000;
    Extended YellowZone; // 0.6 x MaxValue, computed in the constructor
    Extended RedZone;    // 0.8 x MaxValue, computed in the constructor
    std::int32_t AverageCount = 0;
    std::int32_t SampleCount = 0;
    Extended SampleSum = 0;
    Extended Value = 0;
    // Called for a sample out of range or inside a zone; empty by default.
    std::function<void(TRingScope* Sender, Extended Value)> OnAlarm;
    std::uint8_t Style = 0;
    bool Transparent = true;
    bool Visible = false;
    TColor ValueColor = clGreen;
    TColor GreenColor = RGB(180, 255, 180);
    TColor YellowColor = RGB(255, 255, 180);
    TColor RedColor = RGB(255, 180, 180);

    void SetCaption(const QString& Text);
    void SetUnits(const QString& Text);
    void SetMaxValue(Extended V);
    void SetYellowZone(Extended V);
    void SetRedZone(Extended V);
    void SetValue(Extended V);
    void SetStyle(std::uint8_t S);
    void SetTransparent(bool B);
    void SetVisible(bool B);
    void Redraw();

    // Gauge coordinates of the point at angle Theta (radians, counter-clockwise from three
    // o'clock) and radius R.
    QPoint PointAt(long double Theta, int R) const;
    // The angle at which a value lies: a full turn stands for 1.2 x MaxValue.
    long double ValueAngle(Extended V) const;

    // What the gauge paints into and with, for readers that look inside: the picture control,
    // the picture pixels under BoundsRect when it was last shown, the bitmap where each new look
    // is composed (either bitmap none when the square did not fit in memory), and the centre
    // and radii in gauge coordinates.
    ImageControl* GetImage() const { return Image; }
    const Bitmap* GetBackground() const { return Background.get(); }
    const Bitmap* GetDrawBitmap() const { return DrawBitmap.get(); }
    std::int32_t GetCentreX() const { return CentreX; }
    std::int32_t GetCentreY() const { return CentreY; }
    std::int32_t GetRadius() const { return Radius; }
    std::int32_t GetTickRadius() const { return TickRadius; }
    std::int32_t GetValueRadius() const { return ValueRadius; }
    std::int32_t GetInnerRadius() const { return InnerRadius; }

private:
    ImageControl* Image; // not owned
    std::unique_ptr<Bitmap> Background;
    std::unique_ptr<Bitmap> DrawBitmap;
    std::int32_t CentreX;
    std::int32_t CentreY;
    std::int32_t Radius;
    std::int32_t TickRadius;
    std::int32_t ValueRadius;
    std::int32_t InnerRadius;

    // What the face (background, band and scale marks) depends on. The face does not change
    // with the value, so it is composed once and reused until one of these changes.
    struct FaceKey {
        Extended MaxValue;
        Extended YellowZone;
        Extended RedZone;
        std::uint8_t Style;
        bool Transparent;
        TColor GreenColor;
        TColor YellowColor;
        TColor RedColor;
        friend bool operator==(const FaceKey&, const FaceKey&) = default;
    };
    FaceKey CurrentFaceKey() const;

    std::unique_ptr<Bitmap> FaceBitmap;
    FaceKey FaceFor{};
    bool FaceValid = false;

    void SaveBackground();
    void RestoreBackground();
    void DrawZoneArc(Canvas& C, TColor Colour, Extended V);
    void DrawZones(Canvas& C);
    void DrawScale(Canvas& C);
    void DrawValue(Canvas& C);
};
