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

#include <algorithm>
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
    // Each part only where it was asked for: a new row asks for one line of the picture and the
    // panel alone, which are blitted 1:1 in the backing store's format.
    QPainter p(this);
    const QRegion& dirty = event->region();
    const QRect picture = PictureRect();
    if (dirty.intersects(QRect(0, 0, width(), picture.top()))) {
        QFont title(QStringLiteral("Arial"));
        title.setPixelSize(12);
        title.setBold(true);
        p.setFont(title);
        p.setPen(Ink);
        p.drawText(4, 15, SensorTable[std::size_t(Spectra.Sensor(ChannelIndex))].Name);
    }
    if (const QRect rows = (dirty & picture).boundingRect(); !rows.isEmpty())
        PaintPicture(p, rows);
    if (dirty.intersects(PanelRect()))
        p.drawImage(PanelRect().topLeft(), Pixels.Panel());
    p.setFont(SmallFont());
    if (const QRect labels = (dirty & ScrolledBand()).boundingRect();
        !labels.isEmpty() && labels.left() < picture.left())
        PaintTimeLabels(p, labels);
    if (dirty.intersects(QRect(0, picture.bottom() + 1, picture.right() + 1, AxisHeight)))
        PaintFrequencyAxis(p);
    if (dirty.intersects(QRect(picture.right() + 1, 0, width(), height())))
        PaintLegend(p);
    PaintMarks(p);
}

void TSpectrogramStrip::PaintPicture(QPainter& p, const QRect& rows) const {
    const QRect picture = PictureRect();
    if (rows.top() == picture.bottom()) { // the line a scroll brought in
        p.drawImage(picture.bottomLeft(), Pixels.NewestLine());
    } else {
        const QRect source(0, rows.top() - picture.top(), picture.width(), rows.height());
        p.drawImage(QPoint(picture.left(), rows.top()),
                    Pixels.Image().copy(source).convertToFormat(QImage::Format_RGB32));
    }
    const int empty = Pixels.Rows() - Pixels.Filled();
    if (empty > 0 && rows.top() < picture.top() + empty)
        p.fillRect(picture.left(), picture.top(), picture.width(), empty, NoData);
}

void TSpectrogramStrip::PaintTimeLabels(QPainter& p, const QRect& dirty) const {
    // A label belongs to its row and scrolls with it: every LabelRows-th row of the history,
    // its text cut off where it overhangs the band, so that the slices painted as it comes
    // in line by line add up to the text.
    const QRect band = ScrolledBand();
    const QRect picture = PictureRect();
    const TSpectraHistory& history = Spectra.History();
    const int shown = std::min(Pixels.Filled(), history.Count());
    p.save();
    p.setClipRect(band & dirty, Qt::IntersectClip);
    p.setPen(Ink);
    const std::int64_t first = history.Added() - history.Count(); // the number of row 0
    for (int fromBottom = 0; fromBottom < shown; ++fromBottom) {
        const int row = history.Count() - 1 - fromBottom;
        const int y = picture.bottom() - fromBottom;
        if ((first + row) % LabelRows != 0 || y + 6 < dirty.top() || y - 6 > dirty.bottom())
            continue;
        const QString time =
            QDateTime::fromMSecsSinceEpoch(history.Time(row)).toString(QStringLiteral("HH:mm:ss"));
        p.drawLine(picture.left() - 4, y, picture.left() - 1, y);
        p.drawText(QRect(0, y - 6, picture.left() - 6, 12), Qt::AlignRight | Qt::AlignVCenter,
                   time);
    }
    p.restore();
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
    // Each round value centred at its place on the bar (no tick mark, which would read as a
    // minus before a negative value); the unit above the bar.
    const TScaleRange& range = Pixels.Range();
    const int x = bar.right() + 5;
    const int w = LegendSpace - 5;
    for (const double value : LegendValues()) {
        const double t = (value - range.Low) / (range.High - range.Low);
        const int y = bar.bottom() - int(std::lround(t * (bar.height() - 1)));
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
