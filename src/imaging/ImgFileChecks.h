#pragma once
// Structural checks of picture files before they reach the decoders. Qt's readers accept a
// truncated file and fill the missing part with grey or black; a picture behind the gauges
// that is half garbage is worse than none, so the loader refuses such files.

#include <QByteArray>

// A JPEG stream from its start marker through every segment and scan to the end marker.
bool JpegStreamComplete(const QByteArray& bytes);

// A Windows bitmap whose headers are sane and, when uncompressed, whose pixel rows are all
// present in the file.
bool BmpFileComplete(const QByteArray& bytes);
