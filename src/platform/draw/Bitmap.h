#pragma once
// A bitmap with a pixel format and a GDI-style canvas.
//
// Drawing happens in 24 bits per pixel (QImage::Format_RGB888). A bitmap loaded from a
// file keeps the pixel format the file had until SetPixelFormat(pf24bit) converts it;
// its canvas is usable only in pf24bit.

#include "Colors.h"
#include "Types.h"

#include <QImage>
#include <QString>

#include <memory>

class Canvas;

enum class TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

class Bitmap {
public:
    Bitmap();                      // empty (0 x 0), pf24bit
    Bitmap(int width, int height); // pf24bit, white
    Bitmap(const Bitmap& other);   // deep copy of pixels and format
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap();

    int Width() const;
    int Height() const;
    bool Empty() const { return Width() == 0 || Height() == 0; }

    // New size; the pixels that stay inside are kept, new ones are white.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }

    TPixelFormat PixelFormat() const { return Format; }
    // Converting to pf24bit is the only conversion drawing relies on; others only relabel.
    void SetPixelFormat(TPixelFormat format);

    // Loads a BMP or JPEG file; the pixel format reflects the file (a BMP's bit count).
    // False, with the bitmap unchanged, when the file cannot be read or decoded.
    bool LoadFromFile(const QString& fileName);
    // Saves by extension (".jpg" and ".jpeg" as JPEG, anything else as BMP), or in the format
    // given ("JPEG", "BMP") whatever the name; JPEG with the encoder's default quality.
    // False on failure.
    bool SaveToFile(const QString& fileName, const char* format = nullptr) const;

    TColor Pixel(int x, int y) const; // clBlack outside the bitmap
    void SetPixel(int x, int y, TColor c);

    Canvas& GetCanvas();

    // The pixels. Any pending canvas drawing is finished first.
    const QImage& Image() const;
    QImage& Image();
    // Takes over an image; its format decides the pixel format (24-bit formats become pf24bit).
    void Assign(const QImage& image, TPixelFormat format);

private:
    friend class Canvas;
    void FinishPainting() const;

    mutable QImage Pixels;
    TPixelFormat Format = TPixelFormat::pf24bit;
    int W = 0, H = 0;
    std::unique_ptr<Canvas> TheCanvas;
};
