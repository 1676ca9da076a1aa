#include "ImageControl.h"

#include "Canvas.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The pixels of image inside area, in the 32-bit format windows paint with, in a buffer of
// their own.
QImage PartAsRgb32(const QImage& image, const QRect& area) {
    // A picture of whole bytes per pixel and no colour table is read where it lies.
    if (image.depth() >= 8 && image.colorCount() == 0) {
        const QImage part(image.constScanLine(area.top()) + area.left() * (image.depth() / 8),
                          area.width(), area.height(), image.bytesPerLine(), image.format());
        if (part.format() == QImage::Format_RGB32)
            return part.copy(); // not the picture's own pixels
        return part.convertToFormat(QImage::Format_RGB32);
    }
    return image.copy(area).convertToFormat(QImage::Format_RGB32);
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
    Shown = PartAsRgb32(image, image.rect());
    ShownKey = image.cacheKey();
}

void ImageControl::PictureChanged(const QRect& area) {
    const QImage& image = Picture->Image();
    if (Shown.size() != image.size()) {
        TakeWholePicture();
        update();
        return;
    }
    const QRect part = (area.isNull() ? image.rect() : area) & image.rect();
    ShownKey = image.cacheKey();
    if (part.isEmpty())
        return;
    const QImage now = PartAsRgb32(image, part);
    const auto rowBytes = std::size_t(part.width()) * sizeof(QRgb);
    // Consecutive rows that differ make one band, as wide as the differing pixels of its rows.
    int bandTop = -1, bandLeft = 0, bandRight = 0;
    auto repaintBand = [&](int bottom) {
        update(QRect(QPoint(bandLeft, bandTop), QPoint(bandRight, bottom)));
        bandTop = -1;
    };
    for (int row = 0; row < part.height(); ++row) {
        const int y = part.top() + row;
        const auto* fresh = reinterpret_cast<const QRgb*>(now.constScanLine(row));
        auto* shown = reinterpret_cast<QRgb*>(Shown.scanLine(y)) + part.left();
        if (std::memcmp(fresh, shown, rowBytes) == 0) {
            if (bandTop >= 0)
                repaintBand(y - 1);
            continue;
        }
        int first = 0;
        while (fresh[first] == shown[first])
            ++first;
        int end = part.width(); // past the last differing pixel
        while (fresh[end - 1] == shown[end - 1])
            --end;
        std::memcpy(shown + first, fresh + first, std::size_t(end - first) * sizeof(QRgb));
        const int left = part.left() + first;
        const int right = part.left() + end - 1;
        if (bandTop < 0) {
            bandTop = y;
            bandLeft = left;
            bandRight = right;
        } else {
            bandLeft = std::min(bandLeft, left);
            bandRight = std::max(bandRight, right);
        }
    }
    if (bandTop >= 0)
        repaintBand(part.bottom());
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
    if (Shown.size() != image.size() || image.cacheKey() != ShownKey)
        TakeWholePicture();
    QPainter p(this);
    // Rectangle by rectangle: the gauges on a picture ask for several small ones at a time,
    // and their bounding box can be most of the picture. The parts come from Shown, which is
    // in the window's own pixel format, so each reaches the window in one copy; drawn from a
    // 24-bit picture, a part taller than some 100 rows is blended span by span on Qt's worker
    // threads, which costs more in waking them than in the pixels.
    for (const QRect& r : event->region()) {
        const QRect area = r & Shown.rect();
        if (!area.isEmpty())
            p.drawImage(area.topLeft(), Shown, area);
    }
    const QRegion beyond = event->region() - Shown.rect();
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
