#include "ImgFileChecks.h"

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

} // namespace

bool PictureSizeAllowed(QSize size) {
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxPictureSide &&
           size.height() <= MaxPictureSide &&
           qint64(size.width()) * size.height() <= MaxPicturePixels;
}

TPictureCheck CheckBmpFile(const QByteArray& bytes) {
    TPictureCheck check;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 18 || !bytes.startsWith("BM"))
        return check; // not this format
    const quint32 offBits = qFromLittleEndian<quint32>(p + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    if (headerSize != 12 && headerSize < 40) {
        check.Verdict = TPictureVerdict::Damaged;
        return check;
    }
    if (14 + qsizetype(headerSize) > n) {
        check.Verdict = TPictureVerdict::Incomplete;
        return check;
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned planes = 0;
    unsigned bits = 0;
    quint32 compression = BiRgb;
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(p + 18);
        height = qFromLittleEndian<quint16>(p + 20);
        planes = qFromLittleEndian<quint16>(p + 22);
        bits = qFromLittleEndian<quint16>(p + 24);
    } else {
        width = qFromLittleEndian<qint32>(p + 18);
        height = qFromLittleEndian<qint32>(p + 22);
        planes = qFromLittleEndian<quint16>(p + 26);
        bits = qFromLittleEndian<quint16>(p + 28);
        compression = qFromLittleEndian<quint32>(p + 30);
    }
    const std::int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || planes != 1 || bits == 0) {
        check.Verdict = TPictureVerdict::Damaged;
        return check;
    }
    if (rows > INT_MAX) {
        check.Verdict = TPictureVerdict::TooLarge;
        return check;
    }
    check.Size = QSize(int(width), int(rows));
    if (!PictureSizeAllowed(check.Size)) {
        check.Verdict = TPictureVerdict::TooLarge;
        return check;
    }
    if (qsizetype(offBits) > n) {
        check.Verdict = TPictureVerdict::Incomplete;
        return check;
    }
    switch (compression) {
    case BiRgb:
    case BiBitFields:
    case BiAlphaBitFields: {
        // Qt's reader takes whole padded rows; a row cut short comes out as stale memory.
        const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
        const std::int64_t available = std::int64_t(n) - std::int64_t(offBits);
        check.Verdict =
            rows <= available / rowBytes ? TPictureVerdict::Whole : TPictureVerdict::Incomplete;
        return check;
    }
    case BiRle8:
    case BiRle4: {
        // Run-length pictures are stored bottom-up only, in the bit count of their coding.
        const bool fourBits = compression == BiRle4;
        if (height < 0 || bits != (fourBits ? 4u : 8u)) {
            check.Verdict = TPictureVerdict::Damaged;
            return check;
        }
        check.Verdict = WalkRunLengths(p, n, qsizetype(offBits), fourBits, width, rows);
        return check;
    }
    default:
        // Codings Qt's reader does not know; it refuses them itself.
        check.Verdict = TPictureVerdict::Whole;
        return check;
    }
}
