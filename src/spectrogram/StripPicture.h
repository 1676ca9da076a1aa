#pragma once
// The pixels of one strip, without the widget: the time-frequency picture and the spectrum
// panel under it.
//
// The picture is an 8-bit image indexed into the colour map, BinWidth pixels per harmonic
// across and one row per set of spectra down, the newest at the bottom. A new row scrolls the
// picture up by one row (one copy of its bytes) and colours the bottom row: the picture is
// never drawn anew for a spectrum, only when the scale changes or the strip is shown again, from
// the history. Rows above Filled() hold no spectrum yet. The bottom row is also kept in the
// 32-bit format of the window's backing store (NewestLine), so that a strip whose widget has
// scrolled its shown picture by a row paints that one line without a conversion.
//
// The panel holds the newest spectrum as bars, and the peak hold and the average of the visible
// rows as step lines (a level across each harmonic's columns), on the same scale and range as
// the colours.

#include "AmplitudeScale.h"

#include <QImage>

#include <functional>

class TSpectraHistory;
class TVisibleStats;

class TStripPicture {
public:
    static constexpr int BinWidth = 3;
    static constexpr int PanelHeight = 70;

    TStripPicture(int bins, int rows);

    int Bins() const { return BinCount; }
    int Rows() const { return Picture.height(); }
    int Filled() const { return FilledRows; }
    const QImage& Image() const { return Picture; }
    const QImage& Panel() const { return PanelImage; }
    const QImage& NewestLine() const { return Line; }

    void SetScale(TAmplitudeScale scale, const TScaleContext& context);
    TAmplitudeScale Scale() const { return ScaleKind; }
    const TScaleContext& Context() const { return ScaleContext; }
    const TScaleRange& Range() const { return ScaleSpan; }
    double Scaled(int harmonic, double amplitude) const {
        return ScaledAmplitude(ScaleKind, ScaleContext, harmonic, amplitude);
    }

    void Clear();
    // One new row of Bins amplitudes at the bottom.
    void AddRow(const double* amplitudes);
    // The last Rows() rows of the channel's history, drawn afresh.
    void Rebuild(const TSpectraHistory& history, int channel);
    // The panel: the newest spectrum, and the peak and average of the visible rows.
    void DrawPanel(const double* newest, const TVisibleStats& stats);

private:
    void ColourRow(int y, const double* amplitudes);
    int PanelY(int harmonic, double amplitude) const;
    void DrawStepLine(QRgb* pixels, qsizetype stride, QRgb colour,
                      const std::function<double(int)>& Value);

    int BinCount;
    int FilledRows = 0;
    QImage Picture;
    QImage PanelImage;
    QImage Line; // the bottom row in Format_RGB32
    TAmplitudeScale ScaleKind = TAmplitudeScale::Linear;
    TScaleContext ScaleContext;
    TScaleRange ScaleSpan;
};
