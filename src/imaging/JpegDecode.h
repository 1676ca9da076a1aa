#pragma once
// JPEG decoding for the picture loader, with libjpeg itself rather than Qt's reader: Qt's
// reader reports success when the scan data runs out (the rest of the picture comes out
// grey) and shows libjpeg's warnings only in its log, the first of them alone. Here every
// warning is seen by its code, so a picture is judged by whether the decoder read it whole,
// and it is decoded straight into the 24-bit bitmap, with no 32-bit copy on the way.
//
// Accepted as whole: stray bytes between segments and a missing end marker, as libjpeg
// itself passes them over. Refused as incomplete: scan data that stops short, and a
// multi-scan picture whose scans do not bring every component (for a progressive one,
// every coefficient to full precision). Colours come out as Qt's reader gives them.

#include "ImgFileChecks.h"

#include <QByteArray>
#include <QImage>

#include <functional>

// The most libjpeg may allocate for one picture. A multi-scan picture (progressive ones are)
// keeps every coefficient of every component until its last scan, two bytes a sample: 480 MB
// for the largest picture the loader takes in the usual 4:2:0 colour, with the bitmap on top.
// One whose coefficients would need more, such as a progressive CMYK picture of 70 million
// pixels, is refused before they or the bitmap are allocated.
constexpr long MaxJpegDecoderBytes = 512L * 1024 * 1024;

// The picture (QImage::Format_RGB888) when the decoder read it whole; otherwise the failure
// that PictureStatus gives for the verdict. `progress`, when set, hears the percentage done as
// it grows (0 to 100).
TResult<QImage> DecodeJpeg(const QByteArray& bytes,
                           const std::function<void(int percent)>& progress = {});
