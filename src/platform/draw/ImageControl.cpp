#include "ImageControl.h"

#include "Canvas.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The pixels of image inside area, in the 32-bit format windows paint with.
QImage PartAsRgb32(const QImage& image, const QRect& area) {
    // A picture of whole bytes per pixel and no colour table is read where it lies.
    if (image.depth() >= 8 && image.colorCount() == 0) {
        const QImage part(image.constScanLine(area.top()) + area.left() * (image.depth() / 8),
                          area.width(), area.height(), image.bytesPerLine(), image.format());
        return part.convertToFormat(QImage::Format_RGB32);
    }
    return image.copy(area).convertToFormat(QImage::Format_RGB32);
}

// The offset of the first byte in which a and b differ, of n bytes known to differ. Eight bytes
// at a time first: a gauge's changed row can be hundreds of equal bytes before its change.
std::size_t FirstDifference(const uchar* a, const uchar* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
    }
    while (a[i] == b[i])
        ++i;
    return i;
}

// Past the last byte in which a and b differ, of n bytes known to differ.
std::size_t EndOfDifference(const uchar* a, const uchar* b, std::size_t n) {
    std::size_t end = n;
    for (; end >= 8; end -= 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + end - 8, 8);
        std::memcpy(&y, b + end - 8, 8);
        if (x != y)
            break;
    }
    while (a[end - 1] == b[end - 1])
        --end;
    return end;
}

} // namespace

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageControl::UpdateOpacity() {
    // With a picture the control paints every pixel of itself (the picture, and the window
    // colour where the picture does not reach), so nothing under it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent, bool(Picture));
}

ImageControl::~ImageControl() = default;

void ImageControl::Attach() {
    // Drawing on the picture's canvas repaints the control, as a picture control should, but
    // only where the drawing changed a pixel.
    Picture->GetCanvas().OnChange = [this](const QRect& area) { PictureChanged(area); };
    TakeWholePicture();
    UpdateOpacity();
    update();
}

void ImageControl::TakeWholePicture() {
    const QImage& image = Picture->Image();
    Shown = image.copy();
    ShownKey = image.cacheKey();
}

void ImageControl::PictureChanged(const QRect& area) {
    const QImage& image = Picture->Image();
    const QRect part = (area.isNull() ? image.rect() : area) & image.rect();
    // Pictures of less than a byte a pixel, or with a colour table, are not compared.
    if (Shown.size() != image.size() || Shown.format() != image.format() || image.depth() < 8 ||
        image.colorCount() > 0) {
        TakeWholePicture();
        update(part);
        return;
    }
    ShownKey = image.cacheKey();
    if (part.isEmpty())
        return;
    const int pixelBytes = image.depth() / 8;
    const auto rowBytes = std::size_t(part.width()) * std::size_t(pixelBytes);
    int top = -1, bottom = -1, left = part.right() + 1, right = part.left() - 1;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const uchar* now = image.constScanLine(y) + part.left() * pixelBytes;
        uchar* shown = Shown.scanLine(y) + part.left() * pixelBytes;
        if (std::memcmp(now, shown, rowBytes) == 0)
            continue;
        const std::size_t first = FirstDifference(now, shown, rowBytes);
        const std::size_t end = EndOfDifference(now, shown, rowBytes);
        std::memcpy(shown + first, now + first, end - first);
        left = std::min(left, part.left() + int(first) / pixelBytes);
        right = std::max(right, part.left() + int(end - 1) / pixelBytes);
        if (top < 0)
            top = y;
        bottom = y;
    }
    // One rectangle around everything that differs: every rectangle repainted costs a paint and
    // a request to the display server of its own, more than the unchanged pixels between the
    // changes of one drawing.
    if (top >= 0)
        update(QRect(QPoint(left, top), QPoint(right, bottom)));
}

Bitmap& ImageControl::EnsureBitmap() {
    if (!Picture) {
        Picture = std::make_unique<Bitmap>(width(), height());
        Attach();
    }
    return *Picture;
}

void ImageControl::SetPictureBitmap(const Bitmap& bitmap) {
    Picture = std::make_unique<Bitmap>(bitmap);
    Attach();
}

void ImageControl::ClearPicture() {
    Picture.reset();
    Shown = QImage();
    UpdateOpacity();
    update();
}

void ImageControl::paintEvent(QPaintEvent* event) {
    if (!Picture)
        return;
    const QImage& image = Picture->Image();
    if (image.cacheKey() != ShownKey)
        TakeWholePicture(); // written to past its canvas: compare with it as it is now
    QPainter p(this);
    // Rectangle by rectangle: the gauges on a picture ask for several small ones at a time,
    // and their bounding box can be most of the picture. Each part is turned into the window's
    // own pixel format here, in one pass over its pixels, so that it reaches the window in one
    // copy; drawn as it is, a 24-bit part taller than some 100 rows is blended span by span
    // on Qt's worker threads, which costs more in waking them than in the pixels.
    for (const QRect& r : event->region()) {
        const QRect area = r & image.rect();
        if (area.isEmpty())
            continue;
        p.drawImage(area.topLeft(), PartAsRgb32(image, area));
    }
    const QRegion beyond = event->region() - image.rect();
    for (const QRect& r : beyond)
        p.fillRect(r, palette().window());
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
    TMouseButton button = TMouseButton::mbLeft;
    if (event->button() == Qt::RightButton)
        button = TMouseButton::mbRight;
    else if (event->button() == Qt::MiddleButton)
        button = TMouseButton::mbMiddle;
    TShiftState shift = 0;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ShiftModifier)
        shift |= ssShift;
    if (mods & Qt::AltModifier)
        shift |= ssAlt;
    if (mods & Qt::ControlModifier)
        shift |= ssCtrl;
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    const QPoint pos = event->position().toPoint();
    if (OnMouseDown)
        OnMouseDown(button, shift, pos.x(), pos.y());
    if (button == TMouseButton::mbRight && Popup && AutoPopup)
        Popup->popup(event->globalPosition().toPoint());
}
