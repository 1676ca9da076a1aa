#pragma once
// What the loader makes of a picture file's bytes before any of them reach the image control.
// A picture is taken when its decoder reads it whole; one whose image data is missing or
// damaged is refused, whatever its kind: Qt's readers accept a cut file and fill the missing
// rows with grey or with whatever the memory held, and a picture behind the gauges that is
// half garbage is worse than none.

#include "Result.h"

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

enum class TPictureVerdict {
    Whole,           // every pixel came from the file
    NotThisFormat,   // the bytes are no picture of the kind the name says
    Damaged,         // the decoder met data it cannot make sense of
    Incomplete,      // the file ends, or its image data stops, before the last pixel
    TooLarge,        // the picture passes MaxPictureSide or MaxPicturePixels
    DecoderTooLarge, // libjpeg's own buffers for it would pass MaxJpegDecoderBytes
    NoMemory         // the bitmap could not be allocated
};

struct TPictureCheck {
    TPictureVerdict Verdict = TPictureVerdict::NotThisFormat;
    QSize Size; // as the file's header gives it; empty when the header was not read
};

// Success for a whole picture; otherwise a failure whose reason says why the picture of that
// kind ("JPEG", "BMP") was refused, in the words of the last line of the loader's error box
// ("Данные изображения неполны", the size of one too large, ...).
TStatus PictureStatus(const TPictureCheck& check, const char* kind);

// The largest picture the loader takes: 16384 pixels a side and 160 million pixels in all, a
// 24-bit bitmap of 480 MB. The console shows its picture at 800 x 560; the bound leaves room
// for any photograph or drawing one would put behind the gauges, and is judged from the
// file's headers, before anything sized by them is allocated, so that a forged header of a
// few bytes cannot claim gigabytes.
constexpr int MaxPictureSide = 16384;
constexpr qint64 MaxPicturePixels = 160'000'000;

// Whether a picture of that size is within both bounds; an empty size is not.
bool PictureSizeAllowed(QSize size);

// Success for a Windows bitmap whose headers are sane, whose size is allowed and whose pixel
// data is all in the file: every padded row when uncompressed; when run-length coded, a
// stream that reaches its end-of-bitmap mark or the last pixel before the file ends. Any
// other bytes fail as PictureStatus says.
TStatus CheckBmpFile(const QByteArray& bytes);
