#pragma once
// A picture control holding a non-uniform picture for the gauge tests.
//
// Every picture component lies in 60..199, so no gauge colour (each has a 0 or a 255
// component, or is one of the pale zone colours with 255 in it) can occur in the picture by
// chance, and a pixel that shows a gauge colour was drawn by the gauge.

#include "Bitmap.h"
#include "ImageControl.h"

#include <QImage>

#include <memory>

inline TColor PatternColor(int x, int y) {
    return RGB(60 + (x * 3) % 140, 60 + (y * 5) % 140, 60 + ((x + 2 * y) * 7) % 140);
}

struct PictureFixture {
    explicit PictureFixture(int width = 800, int height = 560)
        : Control(std::make_unique<ImageControl>()) {
        Control->resize(width, height);
        Bitmap picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.SetPixel(x, y, PatternColor(x, y));
        Control->SetPictureBitmap(picture);
    }

    ImageControl* Image() { return Control.get(); }
    Bitmap& Picture() { return *Control->PictureBitmap(); }
    TColor Pixel(int x, int y) { return Picture().Pixel(x, y); }
    QImage Snapshot() { return Picture().Image().copy(); }

    std::unique_ptr<ImageControl> Control;
};

// Colours as text, so that a failed comparison says what it saw.
inline QByteArray ColorText(TColor c) {
    return QByteArray("RGB(") + QByteArray::number(GetRValue(c)) + ", " +
           QByteArray::number(GetGValue(c)) + ", " + QByteArray::number(GetBValue(c)) + ")";
}

#define QCOMPARE_COLOR(actual, expected) QCOMPARE(ColorText(actual), ColorText(expected))
