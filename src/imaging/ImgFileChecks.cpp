#include "ImgFileChecks.h"

#include "JpegDecode.h"

#include <QString>
#include <QtEndian>

#include <climits>
#include <cstdint>

namespace {

enum BmpCompression : quint32 {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitFields = 3,
    BiAlphaBitFields = 6
};

// Walks a run-length stream from `pos` and tells whether it brings every row of the picture.
// An end-of-bitmap mark ends the picture early by the format's own rule (the rest is the
// background), and so does a delta past the last row; a stream that just stops is cut.
TPictureVerdict WalkRunLengths(const uchar* p, qsizetype n, qsizetype pos, bool fourBits,
                               std::int64_t width, std::int64_t rows) {
    std::int64_t x = 0;
    std::int64_t y = 0; // rows done, from the bottom
    for (;;) {
        if (y >= rows)
            return TPictureVerdict::Whole;
        if (pos + 2 > n)
            return y == rows - 1 && x >= width ? TPictureVerdict::Whole
                                               : TPictureVerdict::Incomplete;
        const unsigned count = p[pos];
        const unsigned code = p[pos + 1];
        pos += 2;
        if (count > 0) { // a run of one value (two alternating values in four bits)
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of line
            ++y;
            x = 0;
            break;
        case 1: // end of bitmap
            return TPictureVerdict::Whole;
        case 2: // delta: move right and up
            if (pos + 2 > n)
                return TPictureVerdict::Incomplete;
            x += p[pos];
            y += p[pos + 1];
            pos += 2;
            break;
        default: { // `code` pixels as they are, padded to a whole word
            const qsizetype pixelBytes = fourBits ? (code + 1) / 2 : code;
            if (pos + pixelBytes > n)
                return TPictureVerdict::Incomplete;
            x += code;
            pos += (pixelBytes + 1) & ~qsizetype(1);
            break;
        }
        }
    }
}

// The fields of a bitmap's headers that tell its size and coding, or the verdict on headers
// that cannot be read (Whole when they could).
struct TBmpHeader {
    TPictureVerdict Verdict = TPictureVerdict::Whole;
    quint32 OffBits = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0; // negative for a picture stored top-down
    unsigned Planes = 0;
    unsigned Bits = 0;
    quint32 Compression = BiRgb;
};

// The file header and the info header: the old 12-byte core header or one of 40 bytes or more.
TBmpHeader ReadBmpHeader(const uchar* p, qsizetype n) {
    TBmpHeader h;
    h.OffBits = qFromLittleEndian<quint32>(p + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    if (headerSize != 12 && headerSize < 40) {
        h.Verdict = TPictureVerdict::Damaged;
        return h;
    }
    if (14 + qsizetype(headerSize) > n) {
        h.Verdict = TPictureVerdict::Incomplete;
        return h;
    }
    if (headerSize == 12) {
        h.Width = qFromLittleEndian<quint16>(p + 18);
        h.Height = qFromLittleEndian<quint16>(p + 20);
        h.Planes = qFromLittleEndian<quint16>(p + 22);
        h.Bits = qFromLittleEndian<quint16>(p + 24);
    } else {
        h.Width = qFromLittleEndian<qint32>(p + 18);
        h.Height = qFromLittleEndian<qint32>(p + 22);
        h.Planes = qFromLittleEndian<quint16>(p + 26);
        h.Bits = qFromLittleEndian<quint16>(p + 28);
        h.Compression = qFromLittleEndian<quint32>(p + 30);
    }
    return h;
}

// Whether the headers describe a picture of an allowed size, which goes into the check.
TPictureVerdict SizeVerdict(const TBmpHeader& h, QSize& size) {
    const std::int64_t rows = h.Height < 0 ? -h.Height : h.Height;
    if (h.Width <= 0 || rows == 0 || h.Planes != 1 || h.Bits == 0)
        return TPictureVerdict::Damaged;
    if (rows > INT_MAX)
        return TPictureVerdict::TooLarge;
    size = QSize(int(h.Width), int(rows));
    return PictureSizeAllowed(size) ? TPictureVerdict::Whole : TPictureVerdict::TooLarge;
}

// Whether the file holds every pixel the headers promise.
TPictureVerdict PixelDataVerdict(const uchar* p, qsizetype n, const TBmpHeader& h) {
    const std::int64_t rows = h.Height < 0 ? -h.Height : h.Height;
    if (qsizetype(h.OffBits) > n)
        return TPictureVerdict::Incomplete;
    switch (h.Compression) {
    case BiRgb:
    case BiBitFields:
    case BiAlphaBitFields: {
        // Qt's reader takes whole padded rows; a row cut short comes out as stale memory.
        const std::int64_t rowBytes = (h.Width * h.Bits + 31) / 32 * 4;
        const std::int64_t available = std::int64_t(n) - std::int64_t(h.OffBits);
        return rows <= available / rowBytes ? TPictureVerdict::Whole : TPictureVerdict::Incomplete;
    }
    case BiRle8:
    case BiRle4: {
        // Run-length pictures are stored bottom-up only, in the bit count of their coding.
        const bool fourBits = h.Compression == BiRle4;
        if (h.Height < 0 || h.Bits != (fourBits ? 4u : 8u))
            return TPictureVerdict::Damaged;
        return WalkRunLengths(p, n, qsizetype(h.OffBits), fourBits, h.Width, rows);
    }
    default:
        // Codings Qt's reader does not know; it refuses them itself.
        return TPictureVerdict::Whole;
    }
}

TPictureCheck CheckBmpBytes(const QByteArray& bytes) {
    TPictureCheck check;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 18 || !bytes.startsWith("BM"))
        return check; // not this format
    const TBmpHeader header = ReadBmpHeader(p, n);
    check.Verdict = header.Verdict;
    if (check.Verdict == TPictureVerdict::Whole)
        check.Verdict = SizeVerdict(header, check.Size);
    if (check.Verdict == TPictureVerdict::Whole)
        check.Verdict = PixelDataVerdict(p, n, header);
    return check;
}

QString SizeText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// Why a picture was refused, in the words of the error box's last line.
QString VerdictReason(const TPictureCheck& check, const char* kind) {
    switch (check.Verdict) {
    case TPictureVerdict::Whole:
        break;
    case TPictureVerdict::NotThisFormat:
        return QStringLiteral("Файл не содержит изображения ") + QLatin1String(kind);
    case TPictureVerdict::Damaged:
        return QStringLiteral("Данные изображения повреждены");
    case TPictureVerdict::Incomplete:
        return QStringLiteral("Данные изображения неполны");
    case TPictureVerdict::TooLarge:
        return (check.Size.isEmpty()
                    ? QStringLiteral("Изображение слишком велико")
                    : QStringLiteral("Изображение слишком велико : ") + SizeText(check.Size)) +
               QStringLiteral(" (не более %1 пикселей по стороне и %2 млн пикселей всего)")
                   .arg(MaxPictureSide)
                   .arg(MaxPicturePixels / 1'000'000);
    case TPictureVerdict::DecoderTooLarge:
        return QStringLiteral("Декодеру JPEG нужно более %1 МБ памяти для изображения ")
                   .arg(MaxJpegDecoderBytes / (1024 * 1024)) +
               SizeText(check.Size);
    case TPictureVerdict::NoMemory:
        return QStringLiteral("Недостаточно памяти для изображения ") + SizeText(check.Size);
    }
    return QString();
}

} // namespace

bool PictureSizeAllowed(QSize size) {
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxPictureSide &&
           size.height() <= MaxPictureSide &&
           qint64(size.width()) * size.height() <= MaxPicturePixels;
}

TStatus PictureStatus(const TPictureCheck& check, const char* kind) {
    if (check.Verdict == TPictureVerdict::Whole)
        return TStatus::Success();
    return TStatus::Failure(VerdictReason(check, kind));
}

TStatus CheckBmpFile(const QByteArray& bytes) {
    return PictureStatus(CheckBmpBytes(bytes), "BMP");
}
