#include "Bitmap.h"

#include "Canvas.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>

namespace {

QImage BlankImage(int width, int height) {
    QImage image(qMax(width, 0), qMax(height, 0), QImage::Format_RGB888);
    image.fill(Qt::white);
    return image;
}

// The bit count a BMP file declares, as a pixel format; pfCustom when unknown.
TPixelFormat BmpPixelFormat(const QByteArray& bytes) {
    if (bytes.size() < 30 || !bytes.startsWith("BM"))
        return TPixelFormat::pfCustom;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    const quint16 bits =
        headerSize == 12 ? qFromLittleEndian<quint16>(p + 24) : qFromLittleEndian<quint16>(p + 28);
    switch (bits) {
    case 1:
        return TPixelFormat::pf1bit;
    case 4:
        return TPixelFormat::pf4bit;
    case 8:
        return TPixelFormat::pf8bit;
    case 16: {
        // 5-6-5 only with explicit bit fields whose green mask is six bits wide.
        const quint32 compression = bytes.size() >= 34 ? qFromLittleEndian<quint32>(p + 30) : 0;
        if (compression == 3 && bytes.size() >= 14 + 40 + 8) {
            const quint32 greenMask = qFromLittleEndian<quint32>(p + 14 + 40 + 4);
            if (greenMask == 0x07E0)
                return TPixelFormat::pf16bit;
        }
        return TPixelFormat::pf15bit;
    }
    case 24:
        return TPixelFormat::pf24bit;
    case 32:
        return TPixelFormat::pf32bit;
    default:
        return TPixelFormat::pfCustom;
    }
}

TPixelFormat FormatOfImage(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return TPixelFormat::pf1bit;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        return TPixelFormat::pf8bit;
    case QImage::Format_RGB555:
        return TPixelFormat::pf15bit;
    case QImage::Format_RGB16:
        return TPixelFormat::pf16bit;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        return TPixelFormat::pf24bit;
    default:
        return TPixelFormat::pf32bit;
    }
}

} // namespace

Bitmap::Bitmap() : Pixels(BlankImage(0, 0)) {}

Bitmap::Bitmap(int width, int height)
    : Pixels(BlankImage(width, height)), W(qMax(width, 0)), H(qMax(height, 0)) {}

Bitmap::Bitmap(const Bitmap& other)
    : Pixels(other.Image()), Format(other.Format), W(other.W), H(other.H) {}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) {
        FinishPainting();
        Pixels = other.Image();
        Format = other.Format;
        W = other.W;
        H = other.H;
    }
    return *this;
}

Bitmap::~Bitmap() {
    FinishPainting();
}

// The size is kept apart from the pixels: an image with one side 0 has no pixels at all,
// yet setting the width and then the height must end with both.
int Bitmap::Width() const {
    return W;
}
int Bitmap::Height() const {
    return H;
}

void Bitmap::FinishPainting() const {
    if (TheCanvas)
        TheCanvas->Finish();
}

void Bitmap::SetSize(int width, int height) {
    width = qMax(width, 0);
    height = qMax(height, 0);
    if (width == Width() && height == Height())
        return;
    FinishPainting();
    QImage resized = BlankImage(width, height);
    if (resized.isNull() && width > 0 && height > 0) {
        // No memory for a picture that large: the bitmap becomes empty rather than
        // pretending to a size it holds no pixels for.
        Pixels = QImage();
        Format = TPixelFormat::pf24bit;
        W = H = 0;
        return;
    }
    if (Format != TPixelFormat::pf24bit)
        Pixels = Pixels.convertToFormat(QImage::Format_RGB888);
    const int w = qMin(width, int(Pixels.width()));
    const int h = qMin(height, int(Pixels.height()));
    for (int y = 0; y < h; ++y)
        memcpy(resized.scanLine(y), Pixels.constScanLine(y), size_t(w) * 3);
    Pixels = resized;
    Format = TPixelFormat::pf24bit;
    W = width;
    H = height;
}

void Bitmap::SetPixelFormat(TPixelFormat format) {
    FinishPainting();
    switch (format) {
    case TPixelFormat::pf24bit:
        Pixels = Pixels.convertToFormat(QImage::Format_RGB888);
        break;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice:
        Pixels = Pixels.convertToFormat(QImage::Format_RGB32);
        break;
    case TPixelFormat::pf16bit:
        Pixels = Pixels.convertToFormat(QImage::Format_RGB16);
        break;
    case TPixelFormat::pf15bit:
        Pixels = Pixels.convertToFormat(QImage::Format_RGB555);
        break;
    case TPixelFormat::pf8bit:
    case TPixelFormat::pf4bit:
        Pixels = Pixels.convertToFormat(QImage::Format_Indexed8);
        break;
    case TPixelFormat::pf1bit:
        Pixels = Pixels.convertToFormat(QImage::Format_Mono);
        break;
    case TPixelFormat::pfCustom:
        break;
    }
    Format = format;
}

bool Bitmap::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer); // by content; Qt's reader refuses absurd sizes
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    FinishPainting();
    const QByteArray kind = reader.format().toLower();
    if (kind == "bmp")
        Format = BmpPixelFormat(bytes);
    else if (kind == "jpeg" || kind == "jpg")
        Format = image.isGrayscale() ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
    else
        Format = FormatOfImage(image);
    if (Format == TPixelFormat::pf24bit)
        image = image.convertToFormat(QImage::Format_RGB888);
    Pixels = image;
    W = image.width();
    H = image.height();
    return true;
}

bool Bitmap::SaveToFile(const QString& fileName, const char* format) const {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const char* kind = format ? format : (ext == "jpg" || ext == "jpeg") ? "JPEG" : "BMP";
    // Written beside the file and put in its place only once whole: a disk that fills up on
    // the way leaves the old file, or none, never a cut picture.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, kind);
    // The encoder's last bytes may still wait in the file's buffer, and commit() does not
    // report a buffer that fails to reach the disk: only a flush that succeeds shows it whole.
    if (!writer.write(Image()) || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

TColor Bitmap::Pixel(int x, int y) const {
    FinishPainting();
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return clBlack;
    if (Pixels.format() == QImage::Format_RGB888) {
        const uchar* p = Pixels.constScanLine(y) + x * 3;
        return RGB(p[0], p[1], p[2]);
    }
    return FromQColor(Pixels.pixelColor(x, y));
}

void Bitmap::SetPixel(int x, int y, TColor c) {
    FinishPainting();
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    if (Pixels.format() == QImage::Format_RGB888) {
        uchar* p = Pixels.scanLine(y) + x * 3;
        p[0] = uchar(GetRValue(c));
        p[1] = uchar(GetGValue(c));
        p[2] = uchar(GetBValue(c));
    } else {
        Pixels.setPixelColor(x, y, ToQColor(c));
    }
}

Canvas& Bitmap::GetCanvas() {
    if (!TheCanvas)
        TheCanvas = std::make_unique<Canvas>(*this);
    return *TheCanvas;
}

const QImage& Bitmap::Image() const {
    FinishPainting();
    return Pixels;
}

QImage& Bitmap::Image() {
    FinishPainting();
    return Pixels;
}

void Bitmap::Assign(const QImage& image, TPixelFormat format) {
    FinishPainting();
    Format = format;
    Pixels = format == TPixelFormat::pf24bit ? image.convertToFormat(QImage::Format_RGB888) : image;
    W = Pixels.width();
    H = Pixels.height();
}
