#pragma once
// One strip of the spectrogram window: a vibrometer's time-frequency picture with its axes and
// colour legend, the spectrum panel under it, a cursor that reads time, frequency and value,
// and the mark of the harmonic the console follows.
//
// Across: the harmonics 0 … 100 at their nominal frequencies in Hz (n·1000 / T, as the console's
// readout gives them), BinWidth pixels each; down: one row per set of spectra, the newest at
// the bottom, with the clock time of every 30th row of the history, which moves up with it. The
// strip draws from the engine's history and statistics; it owns only its pixels.

#include "StripPicture.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;
class TSlidingSpectra;

class TSpectrogramStrip : public QWidget {
    Q_OBJECT
public:
    // Places of the parts inside the strip, in pixels.
    static constexpr int PictureLeft = 56;
    static constexpr int PictureTop = 22;
    static constexpr int AxisHeight = 30;
    static constexpr int LegendWidth = 12;
    static constexpr int LegendSpace = 70;
    static constexpr int LabelRows = 30;  // a clock label every so many rows
    static constexpr int LegendTicks = 7; // at most so many values on the colour legend

    TSpectrogramStrip(const TSlidingSpectra& spectra, int channel, int rows,
                      QWidget* parent = nullptr);

    int Channel() const { return ChannelIndex; }
    const TStripPicture& Picture() const { return Pixels; }
    QRect PictureRect() const;
    QRect PanelRect() const;
    // The picture and its clock labels on the left, which scroll together.
    QRect ScrolledBand() const;
    QToolButton* CsvButton() const { return btnCsv; }

    // The scale of colours and panel, and the picture drawn afresh from the history.
    void SetScale(TAmplitudeScale scale);
    // Draws the engine's newest spectra (the history's newest row) while the strip is shown.
    void AddNewest();
    // The picture and panel drawn afresh from the history.
    void Rebuild();
    // The harmonic the console follows on this strip's sensor, -1 for none.
    void SetFollowedHarmonic(int harmonic);
    int FollowedHarmonic() const { return Followed; }

    // The values the colour legend labels, from the bottom of the bar up.
    std::vector<double> LegendValues() const;

    // What the cursor reads at a point of the strip; empty off the picture and the panel, and
    // on a row without a spectrum.
    QString ReadoutAt(const QPoint& point) const;
    std::function<void(const QString&)> OnReadout;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TScaleContext ContextOf() const;
    QString ValueText(double scaled) const;
    QString FrequencyText(int harmonic) const;
    void PaintPicture(QPainter& p, const QRect& dirty) const;
    void PaintTimeLabels(QPainter& p, const QRect& dirty) const;
    void PaintFrequencyAxis(QPainter& p) const;
    void PaintLegend(QPainter& p) const;
    void PaintMarks(QPainter& p) const;

    const TSlidingSpectra& Spectra;
    int ChannelIndex;
    TStripPicture Pixels;
    int Followed = -1;
    QPoint Cursor{-1, -1};
    bool Stale = true; // the picture lags the history: drawn afresh when next shown
    QToolButton* btnCsv;
};
