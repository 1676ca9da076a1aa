#include "ImgFileChecks.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

bool IsFrameMarker(unsigned m) {
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool IsRestartMarker(unsigned m) {
    return m >= 0xD0 && m <= 0xD7;
}

} // namespace

bool JpegStreamComplete(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    bool frameSeen = false;
    bool scanSeen = false;
    qsizetype i = 2;
    for (;;) {
        if (i >= n || p[i] != 0xFF)
            return false;
        while (i < n && p[i] == 0xFF) // fill bytes before a marker
            ++i;
        if (i >= n)
            return false;
        const unsigned m = p[i++];
        if (m == 0xD9)
            return frameSeen && scanSeen;
        if (m == 0x01 || IsRestartMarker(m))
            continue; // markers without a length
        if (m == 0x00 || m == 0xD8)
            return false;
        if (i + 2 > n)
            return false;
        const qsizetype length = (qsizetype(p[i]) << 8) | p[i + 1];
        if (length < 2 || i + length > n)
            return false;
        if (IsFrameMarker(m)) {
            if (length < 8)
                return false;
            const unsigned width = (unsigned(p[i + 5]) << 8) | p[i + 6];
            if (width == 0)
                return false;
            frameSeen = true;
        }
        i += length;
        if (m != 0xDA)
            continue;
        if (!frameSeen)
            return false;
        scanSeen = true;
        // Entropy-coded data runs to the next marker other than a stuffed zero or a restart.
        for (;;) {
            if (i + 1 >= n)
                return false;
            if (p[i] != 0xFF) {
                ++i;
                continue;
            }
            const unsigned next = p[i + 1];
            if (next == 0xFF) {
                ++i;
                continue;
            }
            if (next == 0x00 || IsRestartMarker(next)) {
                i += 2;
                continue;
            }
            break;
        }
    }
}

bool BmpFileComplete(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 26 || !bytes.startsWith("BM"))
        return false;
    const quint32 offBits = qFromLittleEndian<quint32>(p + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned planes = 0;
    unsigned bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(p + 18);
        height = qFromLittleEndian<quint16>(p + 20);
        planes = qFromLittleEndian<quint16>(p + 22);
        bits = qFromLittleEndian<quint16>(p + 24);
    } else if (headerSize >= 40 && 14 + qsizetype(headerSize) <= n) {
        width = qFromLittleEndian<qint32>(p + 18);
        height = qFromLittleEndian<qint32>(p + 22);
        planes = qFromLittleEndian<quint16>(p + 26);
        bits = qFromLittleEndian<quint16>(p + 28);
        compression = qFromLittleEndian<quint32>(p + 30);
    } else {
        return false;
    }
    if (width <= 0 || height == 0 || planes != 1 || bits == 0)
        return false;
    if (qsizetype(offBits) > n)
        return false;
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed)
        return true; // run-length data has no size to check up front; the decoder judges it
    const std::int64_t rows = std::llabs(height);
    const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
    const std::int64_t available = std::int64_t(n) - std::int64_t(offBits);
    return rows <= available / rowBytes;
}
