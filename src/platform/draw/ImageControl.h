#pragma once
// An image control: shows its picture bitmap one to one at its top-left corner,
// reports mouse-down to a hook and can carry a popup menu.
//
// Drawing on the picture's canvas repaints only the pixels that drawing changed: the control
// keeps a copy of the picture as it was last handed to painting, and a drawing repaints the
// smallest rectangle that holds every pixel in which the picture now differs from it. A gauge
// that redraws its whole rectangle on every reading, where only its bar and its digits moved,
// so sends those to the display server, not the rectangle.

#include "Bitmap.h"

#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state bits of a mouse event.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32
};
using TShiftState = unsigned;

class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);
    ~ImageControl() override;

    // The picture's bitmap, or nullptr when the picture holds none.
    Bitmap* PictureBitmap() { return Picture.get(); }
    // The picture's bitmap, created blank (control size, pf24bit) when there is none.
    Bitmap& EnsureBitmap();
    // Replaces the picture by a copy of the bitmap.
    void SetPictureBitmap(const Bitmap& bitmap);
    void ClearPicture();

    // The canvas of the picture's bitmap (created when missing).
    Canvas& GetCanvas() { return EnsureBitmap().GetCanvas(); }

    std::function<void(TMouseButton, TShiftState, int x, int y)> OnMouseDown;

    // A popup menu shown on right click when AutoPopup is set; not owned.
    void SetPopupMenu(QMenu* menu) { Popup = menu; }
    QMenu* PopupMenu() const { return Popup; }
    bool AutoPopup = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Attach();
    void UpdateOpacity();
    // Repaints the pixels of area (the whole picture when null) that differ from Shown.
    void PictureChanged(const QRect& area);
    // Shown made anew from the whole picture.
    void TakeWholePicture();

    std::unique_ptr<Bitmap> Picture;
    // The picture as last handed to painting, in its own pixel format.
    QImage Shown;
    // The picture's serial when Shown last caught up with it; a picture written to other than
    // through its canvas has another, and is then taken whole at the next paint.
    qint64 ShownKey = 0;
    QMenu* Popup = nullptr;
};
