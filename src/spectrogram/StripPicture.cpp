/*
 * Turns amplitudes into pixels: a scrolling colour picture with one row per spectrum, and a small
 * panel of bars and step lines. Both use the range fixed by SetScale, which leaves existing pixels
 * alone, so a scale change has to be followed by Rebuild and then DrawPanel. ColourRow writes the
 * picture's rows for both AddRow and Rebuild, and mirrors the bottom one into Line.
 */
#include "StripPicture.h"

#include "ColourMap.h"
#include "SpectraHistory.h"
#include "VisibleStats.h"

#include <algorithm>
#include <cstring>

namespace {

const QColor PanelBackground(24, 24, 28);
const QColor BarColour(110, 110, 120);
const QColor PeakColour(255, 165, 0);
const QColor AverageColour(0, 220, 255);

} // namespace

TStripPicture::TStripPicture(int bins, int rows)
    : BinCount(std::max(1, bins)),
      Picture(BinCount * BinWidth, std::max(1, rows), QImage::Format_Indexed8),
      PanelImage(BinCount * BinWidth, PanelHeight, QImage::Format_RGB32),
      Line(BinCount * BinWidth, 1, QImage::Format_RGB32) {
    // An indexed image shows its bytes through this table; Line looks the same indices up in
    // Viridis directly.
    Picture.setColorTable(ColourTable());
    Clear();
    SetScale(TAmplitudeScale::Linear, {});
}

void TStripPicture::SetScale(TAmplitudeScale scale, const TScaleContext& context) {
    ScaleKind = scale;
    ScaleContext = context;
    ScaleSpan = ScaleRange(scale, context);
}

void TStripPicture::Clear() {
    FilledRows = 0;
    Picture.fill(0);
    // Index 0 and Viridis[0] stand for the same colour, so Line agrees with the cleared bottom
    // row. The OR makes the alpha byte opaque.
    Line.fill(0xff000000U | Viridis[0]);
    PanelImage.fill(PanelBackground);
}

void TStripPicture::ColourRow(int y, const double* amplitudes) {
    uchar* line = Picture.scanLine(y);
    // Each harmonic fills BinWidth bytes with one colour index: harmonic 2 covers bytes 6 to 8.
    for (int n = 0; n < BinCount; ++n)
        std::memset(line + n * BinWidth, ColourIndex(ScaleSpan, Scaled(n, amplitudes[n])),
                    BinWidth);
    if (y != Rows() - 1)
        return;
    auto* rgb = reinterpret_cast<QRgb*>(Line.scanLine(0));
    for (int x = 0; x < Line.width(); ++x)
        rgb[x] = 0xff000000U | Viridis[line[x]];
}

void TStripPicture::AddRow(const double* amplitudes) {
    const int rows = Rows();
    const qsizetype stride = Picture.bytesPerLine();
    uchar* bits = Picture.bits();
    // Source and destination overlap, which memmove allows and memcpy does not. The top row is
    // overwritten, and the old bottom row stays in place until ColourRow replaces it.
    std::memmove(bits, bits + stride, std::size_t(stride) * std::size_t(rows - 1));
    ColourRow(rows - 1, amplitudes);
    FilledRows = std::min(rows, FilledRows + 1);
}

void TStripPicture::Rebuild(const TSpectraHistory& history, int channel) {
    Clear();
    const int rows = std::min(Rows(), history.Count());
    // Rows are aligned to the bottom. In a picture of 200 rows, a history of 500 supplies its rows
    // 300 to 499, while a history of 50 fills picture rows 150 to 199.
    for (int i = 0; i < rows; ++i)
        ColourRow(Rows() - rows + i, history.Values(history.Count() - rows + i, channel));
    FilledRows = rows;
}

int TStripPicture::PanelY(int harmonic, double amplitude) const {
    const double t =
        (Scaled(harmonic, amplitude) - ScaleSpan.Low) / (ScaleSpan.High - ScaleSpan.Low);
    const double clamped = t > 0 ? std::min(t, 1.0) : 0.0; // a NaN at the bottom
    // The result runs from 69 at the bottom to 1 at the top, so it can index pixel rows unchecked;
    // half the range gives 69 - 34 = 35.
    return PanelHeight - 1 - int(clamped * (PanelHeight - 2));
}

void TStripPicture::DrawPanel(const double* newest, const TVisibleStats& stats) {
    // Straight into the pixels: the painter's polyline of a hundred points costs some 6 µs, as
    // much as the rest of the strip's work for a spectrum; bars and step lines need no more than
    // runs of pixels.
    PanelImage.fill(PanelBackground);
    // Counted in pixels, not bytes, because it offsets a QRgb pointer.
    const qsizetype stride = PanelImage.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb* pixels = reinterpret_cast<QRgb*>(PanelImage.bits());
    const QRgb bar = BarColour.rgb();
    // Bars are BinWidth - 1 wide, which leaves a one-pixel gap between neighbours.
    for (int n = 0; n < BinCount; ++n)
        for (int y = PanelY(n, newest[n]); y < PanelHeight; ++y)
            std::fill_n(pixels + y * stride + n * BinWidth, BinWidth - 1, bar);
    // The peak line is drawn last and covers the average where the two coincide.
    DrawStepLine(pixels, stride, AverageColour.rgb(), [&stats](int n) { return stats.Average(n); });
    DrawStepLine(pixels, stride, PeakColour.rgb(), [&stats](int n) { return stats.Peak(n); });
}

void TStripPicture::DrawStepLine(QRgb* pixels, qsizetype stride, QRgb colour,
                                 const std::function<double(int)>& Value) {
    // Each harmonic a level across its BinWidth columns, joined to the next by a riser at the
    // border between them.
    int last = -1;
    // The riser stands in the first column of the new harmonic and includes both levels: going
    // from row 40 to row 35 colours rows 35 to 40.
    for (int n = 0; n < BinCount; ++n) {
        const int y = PanelY(n, Value(n));
        const int x = n * BinWidth;
        std::fill_n(pixels + y * stride + x, BinWidth, colour);
        if (last >= 0)
            for (int r = std::min(last, y); r <= std::max(last, y); ++r)
                pixels[r * stride + x] = colour;
        last = y;
    }
}
