#pragma once
// GDI-style drawing on a 24-bit bitmap, without antialiasing.
//
// - MoveTo/LineTo leave out the end pixel; the pen position moves to the end point.
// - Rectangle and Ellipse fill with the brush and outline with the pen inside the box
//   (Left, Top)-(Right, Bottom) whose right and bottom edges are excluded.
// - Arc and Pie run counter-clockwise (as seen on screen) from the radial through the
//   start point to the radial through the end point, on the ellipse in the box.
// - TextOut fills the text cell with the brush when the brush is solid.
// - The pixels are the platform's own: an ellipse, an arc and a pie of one box trace the
//   same outline, and a pen wider than one pixel ends in a round cap and joins round, so a
//   wide line or arc reaches half the pen's width past its end points.
// - A box of zero width or height draws nothing; an ellipse 2 pixels or less across is
//   drawn as its rectangle. Shapes are clipped to the bitmap before they are walked, so a
//   far-off or huge shape costs no more than the pixels it can reach.

#include "Colors.h"
#include "Types.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class Bitmap;
class Raster;
class QImage;
class QPainter;
class QFont;

enum class TPenStyle { psSolid, psClear };
enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TFont {
    QString Name = "MS Sans Serif"; // mapped to an installed face with the same metrics role
    int Size = 8;                   // points at 96 dpi; used when PixelHeight is 0
    int PixelHeight = 0;            // character height in pixels, overrides Size when > 0
    bool Bold = false;
    bool Italic = false;
    TColor Color = clWindowText;
    int Escapement = 0; // text angle in tenths of a degree, counter-clockwise

    QFont ToQFont() const;
};

class Canvas {
public:
    explicit Canvas(Bitmap& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    // Called after every drawing operation with the part of the bitmap it may have changed,
    // or with a null rectangle when that part is not known (an image control repaints that
    // part of itself from it). A copy wholly outside the bitmap changes nothing and calls
    // nothing.
    std::function<void(const QRect& area)> OnChange;

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint PenPos() const { return Pos; }

    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
    void Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
    // Fills Left..Right-1 x Top..Bottom-1 with the brush colour, no outline.
    void FillRect(const TRect& r);

    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text);
    int TextHeight(const QString& text);

    // Copies source's pixels in sourceRect onto dest, one to one when the sizes match
    // (scaled otherwise), clipped to both bitmaps.
    void CopyRect(const TRect& dest, Canvas& source, const TRect& sourceRect);
    // Copies a whole bitmap with its top-left corner at (x, y).
    void Draw(int x, int y, const Bitmap& source);

    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);

    Bitmap& Target() { return Owner; }

    // While set, every canvas appends the pen, brush and shape operations it draws to this
    // list, one line each in the reference drawing tool's script language (text, copies and
    // single pixels are not recorded). For tools and tests that compare a drawing routine's
    // pixels with the platform's.
    static QStringList* Recording;

private:
    friend class Bitmap;
    QImage& DrawingPixels();         // the bitmap's pixels, made 24-bit
    QPainter& Painter();             // opened on first use, kept open until the pixels are read
    void Finish();                   // ends painting so the bitmap's pixels can be read or replaced
    void Changed();                  // somewhere in the bitmap
    void Changed(const QRect& area); // only inside area, clipped to the bitmap first
    Raster Pixels();                 // direct access for the canvas's own rasteriser
    void Record(const char* operation, std::initializer_list<int> arguments) const;
    void DrawRectangle(int left, int top, int right, int bottom);
    void ArcOrPie(bool pie, int left, int top, int right, int bottom, int x1, int y1, int x2,
                  int y2);

    Bitmap& Owner;
    std::unique_ptr<QPainter> ActivePainter;
    QPoint Pos;
    unsigned char* CachedBits = nullptr;
};
