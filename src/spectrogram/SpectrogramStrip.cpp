/*
 * Lays out one strip widget and keeps its picture in step with spectra held by an engine object
 * that it references but does not own. A new spectrum has to be in the history before AddNewest is
 * called: a visible, current strip then adds one pixel row and repaints little besides, while a
 * hidden one just sets Stale. Rebuild clears that flag by redrawing from the history; it runs on a
 * scale change, on an empty history and when a stale strip is shown. Mouse events turn the cursor
 * position into text for OnReadout.
 */
#include "SpectrogramStrip.h"

#include "SensorTable.h"
#include "SlidingSpectra.h"
#include "TextFormat.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

TSpectrogramStrip::TSpectrogramStrip(const TSlidingSpectra& spectra, int channel, int rows,
                                     QWidget* parent)
    : QWidget(parent), Spectra(spectra), ChannelIndex(channel),
      Pixels(TSlidingSpectra::HarmonicCount, rows), btnCsv(new QToolButton(this)) {
    const int sensor = Spectra.Sensor(channel);
    setObjectName(QStringLiteral("Strip%1").arg(sensor));
    const QRect picture = PictureRect();
    // QRect::right() and bottom() are the last pixels inside the rectangle, so right() + 1 is the
    // first column past the picture. The height stacks picture, axis and panel as PanelRect places
    // them, with 6 pixels left below.
    setFixedSize(picture.right() + 1 + 8 + LegendWidth + LegendSpace,
                 picture.bottom() + 1 + AxisHeight + TStripPicture::PanelHeight + 6);
    // Without tracking, Qt sends move events only while a button is held, and the readout would
    // not follow a plain hover.
    setMouseTracking(true);
    // Qt fills the exposed region with the Window colour before paintEvent, so labels drawn again
    // do not pile up on their old pixels.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(36, 36, 40));
    setPalette(dark);
    btnCsv->setObjectName(QStringLiteral("btnCsv%1").arg(sensor));
    btnCsv->setText(QStringLiteral("CSV…"));
    btnCsv->setToolTip(QStringLiteral("Сохранить матрицу спектров в файл CSV"));
    btnCsv->move(picture.right() - 50, 1);
    btnCsv->resize(52, 19);
    // Pixels starts with a default scale context; this gives it the sensor's own and draws
    // whatever the history already holds.
    SetScale(TAmplitudeScale::Linear);
}

QRect TSpectrogramStrip::PictureRect() const {
    return {PictureLeft, PictureTop, Pixels.Image().width(), Pixels.Rows()};
}

QRect TSpectrogramStrip::ScrolledBand() const {
    const QRect picture = PictureRect();
    return {0, picture.top(), picture.right() + 1, picture.height()};
}

QRect TSpectrogramStrip::PanelRect() const {
    const QRect picture = PictureRect();
    return {picture.left(), picture.bottom() + 1 + AxisHeight, picture.width(),
            TStripPicture::PanelHeight};
}

TScaleContext TSpectrogramStrip::ContextOf() const {
    const TSensorConfig& row = SensorTable[std::size_t(Spectra.Sensor(ChannelIndex))];
    return {double(std::max(std::fabs(row.MaxValue), std::fabs(row.MinValue))),
            double(1000 / Spectra.Period(ChannelIndex)), Spectra.WindowShape().NoiseBandwidth};
}

void TSpectrogramStrip::SetScale(TAmplitudeScale scale) {
    // Rebuild colours rows through the range set here, so the scale has to come first.
    Pixels.SetScale(scale, ContextOf());
    Rebuild();
}

void TSpectrogramStrip::Rebuild() {
    const TSpectraHistory& history = Spectra.History();
    // This wipes the panel too, so the panel has to be drawn after it; with an empty history it
    // stays blank.
    Pixels.Rebuild(history, ChannelIndex);
    if (history.Count() > 0)
        Pixels.DrawPanel(history.Values(history.Count() - 1, ChannelIndex),
                         Spectra.Stats(ChannelIndex));
    Stale = false;
    update();
}

void TSpectrogramStrip::AddNewest() {
    // A strip nobody sees draws nothing; it catches up from the history when shown.
    if (!isVisible() || Stale) {
        // The flag holds off later calls even when the strip is visible: adding one row to a
        // picture that missed some would put its older rows out of line with the history.
        Stale = true;
        return;
    }
    const TSpectraHistory& history = Spectra.History();
    if (history.Count() == 0) {
        Rebuild();
        return;
    }
    const double* newest = history.Values(history.Count() - 1, ChannelIndex);
    Pixels.AddRow(newest);
    Pixels.DrawPanel(newest, Spectra.Stats(ChannelIndex));
    // A new row moves the picture and its clock labels up by one: the widget's shown pixels
    // are scrolled, and only the line that comes in at the bottom is painted. The cursor's
    // cross stays where the mouse is, so under it the band is painted whole. The panel is
    // painted afresh; title, axis and legend stay.
    if (PictureRect().contains(Cursor))
        update(ScrolledBand());
    else
        scroll(0, -1, ScrolledBand());
    // A row that brings a clock label: the label's upper half lies on the rows above it.
    if ((history.Added() - 1) % LabelRows == 0) {
        // Added() - 1 is the serial number of the newest row: with 31 added it is 30, a multiple
        // of LabelRows. The label reaches 6 pixels above its row, hence 7 lines with the row
        // itself.
        const QRect picture = PictureRect();
        update(QRect(0, picture.bottom() - 6, picture.left(), 7));
    }
    update(PanelRect());
}

void TSpectrogramStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Stale)
        Rebuild();
}

void TSpectrogramStrip::SetFollowedHarmonic(int harmonic) {
    // An index outside 0 … Bins() - 1 becomes -1, for which PaintMarks draws no mark.
    Followed = harmonic >= 0 && harmonic < Pixels.Bins() ? harmonic : -1;
    update();
}

// Takes a value that has already been through Pixels.Scaled, since the unit is chosen by the
// current scale.
QString TSpectrogramStrip::ValueText(double scaled) const {
    const TSensorConfig& row = SensorTable[std::size_t(Spectra.Sensor(ChannelIndex))];
    return Format(QStringLiteral("%.6g"), scaled) + QLatin1Char(' ') +
           ScaleUnit(Pixels.Scale(), row.Units);
}

QString TSpectrogramStrip::FrequencyText(int harmonic) const {
    return FloatToStr(Spectra.NominalFrequency(ChannelIndex, harmonic)) +
           QStringLiteral(" Hz (гармоника ") + QString::number(harmonic) + QLatin1Char(')');
}

QString TSpectrogramStrip::ReadoutAt(const QPoint& point) const {
    const QRect picture = PictureRect();
    const QRect panel = PanelRect();
    // Integer division truncates toward zero, so a point 2 pixels left of the picture would also
    // give harmonic 0; the test on x itself rejects it. Inside, an offset of 7 pixels gives 7 / 3
    // = harmonic 2.
    const int harmonic = (point.x() - picture.left()) / TStripPicture::BinWidth;
    if (point.x() < picture.left() || harmonic >= Pixels.Bins())
        return {};
    const TSpectraHistory& history = Spectra.History();
    const QString name = SensorTable[std::size_t(Spectra.Sensor(ChannelIndex))].Name;
    const QString gap = QStringLiteral(";  ");
    if (picture.contains(point)) {
        const int fromBottom = picture.bottom() - point.y();
        if (fromBottom >= Pixels.Filled() || fromBottom >= history.Count())
            return {};
        // The bottom line shows the last history row: with 500 rows held, a point 3 lines up reads
        // row 496.
        const int row = history.Count() - 1 - fromBottom;
        const QString time = QDateTime::fromMSecsSinceEpoch(history.Time(row))
                                 .toString(QStringLiteral("HH:mm:ss.zzz"));
        return name + QStringLiteral(": ") + time + gap + FrequencyText(harmonic) + gap +
               ValueText(Pixels.Scaled(harmonic, history.Values(row, ChannelIndex)[harmonic]));
    }
    if (panel.contains(point) && history.Count() > 0) {
        const TVisibleStats& stats = Spectra.Stats(ChannelIndex);
        const double newest = history.Values(history.Count() - 1, ChannelIndex)[harmonic];
        return name + QStringLiteral(": ") + FrequencyText(harmonic) + gap +
               QStringLiteral("сейчас ") + ValueText(Pixels.Scaled(harmonic, newest)) + gap +
               QStringLiteral("пик ") + ValueText(Pixels.Scaled(harmonic, stats.Peak(harmonic))) +
               gap + QStringLiteral("среднее ") +
               ValueText(Pixels.Scaled(harmonic, stats.Average(harmonic)));
    }
    return {};
}

void TSpectrogramStrip::mouseMoveEvent(QMouseEvent* event) {
    Cursor = event->position().toPoint();
    if (OnReadout)
        OnReadout(ReadoutAt(Cursor));
    update();
}

void TSpectrogramStrip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // This point lies outside both picture and panel, so PaintMarks drops the cross and AddNewest
    // can go back to scrolling.
    Cursor = {-1, -1};
    if (OnReadout)
        OnReadout(QString());
    update();
}
