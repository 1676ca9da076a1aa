#include "Fonts.h"

// Each face the windows ask for maps to the installed face whose advance widths come closest to
// its own at the sizes the windows use. Measured with this program's text path (per-character
// QFontMetrics advances, summed) against the published advance widths of each face (font units
// per 1000 em), each rounded to whole pixels at the size as hinted text is laid out; "mean" is
// the mean absolute difference per character in pixels, "total" the signed sum over the set.
//
// "Tahoma", 8 pt = 11 px (the oscillograph's scale labels): on the label characters (digits,
// "-", ".", ",", space: 6, 4, 3, 3, 3 px) DejaVu Sans Condensed, Liberation Sans, FreeSans,
// Open Sans and Noto Sans are exact, so "-0.80000" is Tahoma's 43 px; DejaVu Sans has 7 px
// digits and makes it 49 px, past the 46 px the label column leaves. Over printable ASCII and
// Cyrillic (161 characters): DejaVu Sans Condensed mean 0.29, total +21; Clear Sans 0.26 but
// 7 px digits; Roboto 0.50; PT Sans 0.51; Liberation Sans 0.63, +21; DejaVu Sans 1.00, +153.
//
// "Arial", 10 and 9 pt and 11 and 13 px cells (10 to 13 px per em): Liberation Sans, made
// with Arial's widths, is exact at 10, 11 and 13 px and 0.03 at 12 px over the 161 characters;
// next is Go, 0.05 to 0.10; DejaVu Sans 0.63 to 0.96.
//
// "MS Sans Serif", 11 px (both windows), against Microsoft Sans Serif, its outline version,
// over printable ASCII: Liberation Sans 0.03, total -3; Go 0.06; FreeSans 0.12; DejaVu Sans
// Condensed 0.57; DejaVu Sans 0.90.
//
// "Verdana" and "Segoe UI" are not used by the windows and keep DejaVu Sans, Verdana's look.
QString MapFontFace(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == "ms sans serif" || n == "arial" || n == "microsoft sans serif" ||
        n == "helvetica")
        return QStringLiteral("Liberation Sans");
    if (n == "tahoma")
        return QStringLiteral("DejaVu Sans Condensed");
    if (n == "verdana" || n == "segoe ui")
        return QStringLiteral("DejaVu Sans");
    if (n == "times new roman" || n == "times")
        return QStringLiteral("Liberation Serif");
    if (n == "courier new" || n == "courier")
        return QStringLiteral("Liberation Mono");
    return name;
}

QFont PixelFont(const QString& name, int pixelHeight, bool bold) {
    QFont f(MapFontFace(name));
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}
