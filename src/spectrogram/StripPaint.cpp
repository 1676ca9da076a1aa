// The strip's painting: the picture and the panel as they are, and around them the clock
// labels, the frequency axis, the colour legend, the followed harmonic and the cursor.

#include "SpectrogramStrip.h"

#include "ColourMap.h"
#include "SensorTable.h"
#include "SlidingSpectra.h"
#include "TextFormat.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

const QColor Ink(220, 220, 220);
const QColor NoData(64, 64, 64);
const QColor FollowedColour(255, 50, 50); // the console's cursor colour
const QColor PeakInk(255, 165, 0);
const QColor AverageInk(0, 220, 255);
constexpr int TickStep = 20; // harmonics between frequency labels

QFont SmallFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    return f;
}

} // namespace

void TSpectrogramStrip::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect picture = PictureRect();
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(12);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Ink);
    p.drawText(4, 15, SensorTable[std::size_t(Spectra.Sensor(ChannelIndex))].Name);
    p.drawImage(picture.topLeft(), Pixels.Image());
    if (const int empty = Pixels.Rows() - Pixels.Filled(); empty > 0)
        p.fillRect(picture.left(), picture.top(), picture.width(), empty, NoData);
    p.drawImage(PanelRect().topLeft(), Pixels.Panel());
    p.setFont(SmallFont());
    PaintTimeLabels(p);
    // Axis and legend only where they were asked for: a new row repaints the picture alone.
    if (event->rect().bottom() > picture.bottom())
        PaintFrequencyAxis(p);
    if (event->rect().right() > picture.right())
        PaintLegend(p);
    PaintMarks(p);
}

void TSpectrogramStrip::PaintTimeLabels(QPainter& p) const {
    const QRect picture = PictureRect();
    const TSpectraHistory& history = Spectra.History();
    p.setPen(Ink);
    for (int fromBottom = 0; fromBottom < Pixels.Filled() && fromBottom < history.Count();
         fromBottom += LabelRows) {
        const int y = picture.bottom() - fromBottom;
        const QString time =
            QDateTime::fromMSecsSinceEpoch(history.Time(history.Count() - 1 - fromBottom))
                .toString(QStringLiteral("HH:mm:ss"));
        p.drawLine(picture.left() - 4, y, picture.left() - 1, y);
        p.drawText(QRect(0, y - 6, picture.left() - 6, 12), Qt::AlignRight | Qt::AlignVCenter,
                   time);
    }
}

void TSpectrogramStrip::PaintFrequencyAxis(QPainter& p) const {
    const QRect picture = PictureRect();
    const int y = picture.bottom() + 1;
    p.setPen(Ink);
    for (int n = 0; n < Pixels.Bins(); n += TickStep) {
        const int x = picture.left() + n * TStripPicture::BinWidth + TStripPicture::BinWidth / 2;
        p.drawLine(x, y, x, y + 3);
        p.drawText(QRect(x - 30, y + 3, 60, 12), Qt::AlignHCenter | Qt::AlignTop,
                   FloatToStr(Spectra.NominalFrequency(ChannelIndex, n)));
    }
    p.drawText(QRect(picture.left(), y + 15, picture.width(), 12), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Hz, номинальная частота гармоники n·1000/T"));
}

std::vector<double> TSpectrogramStrip::LegendValues() const {
    return RoundTicks(Pixels.Range(), LegendTicks);
}

void TSpectrogramStrip::PaintLegend(QPainter& p) const {
    const QRect picture = PictureRect();
    const QRect bar(picture.right() + 9, picture.top(), LegendWidth, picture.height());
    for (int y = 0; y < bar.height(); ++y) {
        const int index =
            (bar.height() - 1 - y) * (ColourMapSize - 1) / std::max(1, bar.height() - 1);
        p.setPen(QColor::fromRgb(Viridis[std::size_t(index)]));
        p.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    p.setPen(Ink);
    // Each round value at its place on the bar, with a tick; the unit above the bar.
    const TScaleRange& range = Pixels.Range();
    const int x = bar.right() + 5;
    const int w = LegendSpace - 5;
    for (const double value : LegendValues()) {
        const double t = (value - range.Low) / (range.High - range.Low);
        const int y = bar.bottom() - int(std::lround(t * (bar.height() - 1)));
        p.drawLine(bar.right() + 1, y, bar.right() + 3, y);
        p.drawText(QRect(x, y - 6, w, 12), Qt::AlignLeft | Qt::AlignVCenter,
                   Format(QStringLiteral("%.4g"), value));
    }
    const TSensorConfig& row = SensorTable[std::size_t(Spectra.Sensor(ChannelIndex))];
    p.drawText(QRect(bar.left(), bar.top() - 20, LegendWidth + LegendSpace, 12),
               Qt::AlignLeft | Qt::AlignVCenter, ScaleUnit(Pixels.Scale(), row.Units));
    const QRect panel = PanelRect();
    p.setPen(PeakInk);
    p.drawText(panel.right() + 9, panel.top() + 10, QStringLiteral("— пик"));
    p.setPen(AverageInk);
    p.drawText(panel.right() + 9, panel.top() + 24, QStringLiteral("— среднее"));
}

void TSpectrogramStrip::PaintMarks(QPainter& p) const {
    const QRect picture = PictureRect();
    const QRect panel = PanelRect();
    if (Followed >= 0) {
        const int x =
            picture.left() + Followed * TStripPicture::BinWidth + TStripPicture::BinWidth / 2;
        p.setPen(FollowedColour);
        p.setBrush(FollowedColour);
        p.drawPolygon(QPolygon({QPoint(x - 4, picture.top() - 7), QPoint(x + 4, picture.top() - 7),
                                QPoint(x, picture.top() - 1)}));
        p.drawLine(x, panel.top(), x, panel.bottom());
    }
    if (picture.contains(Cursor) || panel.contains(Cursor)) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        const int x = Cursor.x();
        p.drawLine(x, picture.top(), x, picture.bottom());
        p.drawLine(x, panel.top(), x, panel.bottom());
        if (picture.contains(Cursor))
            p.drawLine(picture.left(), Cursor.y(), picture.right(), Cursor.y());
    }
}
