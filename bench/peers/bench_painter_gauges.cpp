// The gauges' reading drawn with Qt's painter instead of the canvas: beside bench_gauges'
// SetValue with a redraw, the same work step for step on the same 800 x 560 picture, in the
// same 24-bit format and in Qt's own 32-bit one. Each peer takes its geometry, zones, texts and
// colours from a real console gauge and draws what that gauge draws for a new value:
// - a ring gauge: its face (the picture under it, the zone band and the 31 scale marks) kept
//   from the first drawing as the gauge keeps it, then the 3-pixel value arc, caption, value
//   and units, and the two outlines, copied onto the picture;
// - a line gauge: its panel with the dark edges, the lamp in the zone's colour, the value
//   text (and, in the full style, the bar and the caption), copied onto the picture.
// Only the pixels come from QPainter; the difference between the two figures is what the
// canvas's own rasteriser buys.

#include "ConsoleGauges.h"
#include "GaugeFixture.h"
#include "PainterGdi.h"

#include "TextFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

namespace {

constexpr int BandWidth = 20;      // the ring gauge's zone band
constexpr int TextLeftOffset = 24; // the ring gauge's texts, left of its centre

QRect Bounds(const TRect& r) {
    return peer::Box(r.Left, r.Top, r.Right, r.Bottom);
}

// Sixteenths of a degree counter-clockwise from three o'clock, as the painter's arcs take them.
int Sixteenths(long double radians) {
    return int(std::lround(radians * 180 / std::numbers::pi_v<long double> * 16));
}

class TPainterRing {
public:
    TPainterRing(const TRingScope& model, QImage& picture)
        : Model(model), Picture(picture), Place(Bounds(model.BoundsRect)),
          Face(picture.copy(Place)), Drawn(Face.size(), picture.format()) {
        QPainter p(&Face);
        DrawZones(p);
        DrawScale(p);
    }

    void SetValue(Extended v) {
        if (!(v >= 0 && v <= Model.MaxValue))
            return;
        Value = v;
        QPainter p(&Drawn);
        p.drawImage(0, 0, Face);
        DrawValue(p);
        p.end();
        QPainter(&Picture).drawImage(Place.topLeft(), Drawn);
    }

private:
    QRectF Circle(int r) const {
        return QRectF(Model.GetCentreX() - r, Model.GetCentreY() - r, 2.0 * r, 2.0 * r);
    }
    void Arc(QPainter& p, int r, Extended v) const {
        p.drawArc(Circle(r), 0, Sixteenths(Model.ValueAngle(std::min(v, Model.MaxValue))));
    }

    void DrawZones(QPainter& p) const {
        const int r = Model.GetRadius() - BandWidth / 2;
        // Later bands cover the start of earlier ones: red, then yellow, then green.
        p.setPen(peer::Pen(Model.RedColor, BandWidth));
        Arc(p, r, Model.MaxValue);
        p.setPen(peer::Pen(Model.YellowColor, BandWidth));
        Arc(p, r, Model.RedZone);
        p.setPen(peer::Pen(Model.GreenColor, BandWidth));
        Arc(p, r, Model.YellowZone);
        p.setPen(peer::Pen(clBlack));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(peer::Outline(
            peer::Box(BandWidth, BandWidth, Model.Size - BandWidth, Model.Size - BandWidth)));
    }

    void DrawScale(QPainter& p) const {
        // Each mark is the 3 x 3 square that the canvas's 2-pixel pen makes of its tiny box.
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(clBlack));
        for (int degrees = 0; degrees <= 300; degrees += 10) {
            const QPoint m = Model.PointAt(degrees * std::numbers::pi_v<long double> / 180,
                                           Model.GetTickRadius());
            p.drawRect(QRect(m.x() - 2, m.y() - 2, 3, 3));
        }
    }

    void DrawValue(QPainter& p) const {
        if (Value > 0) {
            p.setPen(peer::Pen(Model.ValueColor, 3));
            p.setBrush(Qt::NoBrush);
            Arc(p, Model.GetValueRadius(), Value);
        }
        const int tx = Model.GetCentreX() - TextLeftOffset;
        p.setPen(ToQColor(clBlack));
        p.setFont(Regular);
        peer::TextOut(p, tx, Model.GetCentreY() - 20, Model.Caption);
        p.setFont(Bold);
        peer::TextOut(p, tx, Model.GetCentreY() - 5, FloatToStr(Value));
        peer::TextOut(p, tx, Model.GetCentreY() + 8, Model.Units);
        p.setPen(peer::Pen(clBlack));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(peer::Outline(peer::Box(0, 0, Model.Size, Model.Size)));
        p.drawEllipse(peer::Outline(
            peer::Box(BandWidth, BandWidth, Model.Size - BandWidth, Model.Size - BandWidth)));
    }

    const TRingScope& Model;
    QImage& Picture;
    QRect Place;
    QImage Face;  // the picture under the gauge with the band and the marks
    QImage Drawn; // where each new look is composed
    QFont Regular = peer::Font(QStringLiteral("MS Sans Serif"));
    QFont Bold = peer::Font(QStringLiteral("MS Sans Serif"), true);
    Extended Value = 0;
};

class TPainterLine {
public:
    TPainterLine(const TLineScope& model, QImage& picture)
        : Model(model), Picture(picture), Place(Bounds(model.BoundsRect)),
          Drawn(Place.size(), picture.format()) {}

    void SetValue(Extended v) {
        const QColor lamp = ToQColor(Model.LampColor(v));
        const int w = Place.width();
        const int h = Place.height();
        QPainter p(&Drawn);
        p.setFont(Regular);
        p.setPen(peer::Pen(clWhite));
        p.setBrush(ToQColor(TLineScope::PanelColor));
        p.drawRect(peer::Outline(Drawn.rect()));
        p.setPen(peer::Pen(clBlack));
        p.drawLine(0, h - 1, w - 2, h - 1);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.setBrush(lamp);
        p.drawEllipse(peer::Outline(Rect(Model.GetLampRect())));
        peer::TextOut(p, Model.GetValueTextRect().Left, Model.GetValueTextRect().Top,
                      " " + Format(QStringLiteral("%6.3f"), v) + " " + Model.Units + " ");
        if (Model.Style == 0) {
            p.setBrush(ToQColor(TLineScope::PanelColor));
            p.drawRect(peer::Outline(Rect(Model.GetBarRect())));
            const int filled = Model.ValueToPixels(v);
            if (filled > 0) {
                p.setBrush(lamp);
                p.drawRect(peer::Outline(peer::Box(Model.GetBarRect().Left, Model.GetBarRect().Top,
                                                   Model.GetBarRect().Left + filled,
                                                   Model.GetBarRect().Bottom)));
            }
            if (!Model.Caption.isEmpty())
                peer::TextOut(p, Model.GetCaptionRect().Left, Model.GetCaptionRect().Top,
                              " " + Model.Caption + " ");
        }
        p.end();
        QPainter(&Picture).drawImage(Place.topLeft(), Drawn);
    }

private:
    static QRect Rect(const TRect& r) { return peer::Box(r.Left, r.Top, r.Right, r.Bottom); }

    const TLineScope& Model;
    QImage& Picture;
    QRect Place;
    QImage Drawn;
    QFont Regular = peer::Font(QStringLiteral("MS Sans Serif"));
};

// The console's eight gauges as models, and a painter peer for each on a picture of its own.
struct TPainterConsole {
    explicit TPainterConsole(int bits)
        : Picture(Fixture.Snapshot().convertToFormat(peer::PixelFormat(bits))) {
        for (std::size_t i = 0; i < SensorTable.size(); ++i)
            if (Models.Lines[i])
                Peers.emplace_back(std::in_place_type<TPainterLine>, *Models.Lines[i], Picture);
            else
                Peers.emplace_back(std::in_place_type<TPainterRing>, *Models.Rings[i], Picture);
        for (std::size_t i = 0; i < Peers.size(); ++i)
            SetValue(i, SensorTable[i].MinValue);
    }
    void SetValue(std::size_t i, Extended v) {
        std::visit([v](auto& gauge) { gauge.SetValue(v); }, Peers[i]);
    }

    PictureFixture Fixture;
    QImage Picture;     // the picture before any gauge was drawn on it
    QtDialogs Messages; // the sensor table's zones raise none
    ConsoleGauges Models{Fixture.Image(), Messages};
    std::vector<std::variant<TPainterLine, TPainterRing>> Peers;
};

// A value that walks the scale so that every redraw changes the lamp, the text or the arc.
Extended Walk(const TSensorConfig& row, long step) {
    return row.MinValue + (row.MaxValue - row.MinValue) * Extended(step % 97) / 96;
}

void BM_PainterAllEightGauges(benchmark::State& state) {
    TPainterConsole console(int(state.range(0)));
    std::vector<double> micros;
    long step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < SensorTable.size(); ++i)
            console.SetValue(i, Walk(SensorTable[i], step + long(i) * 13));
        benchmark::DoNotOptimize(console.Picture.constBits());
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        ++step;
    }
    if (!micros.empty()) {
        std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
    }
}
BENCHMARK(BM_PainterAllEightGauges)
    ->ArgName("bits")
    ->Arg(24)
    ->Arg(32)
    ->Unit(benchmark::kMicrosecond);

// One gauge of each kind, as bench_gauges times them: sensor 0 a line gauge, 6 a ring gauge.
void OneGauge(benchmark::State& state, std::size_t index) {
    TPainterConsole console(int(state.range(0)));
    long step = 0;
    for (auto _ : state) {
        console.SetValue(index, Walk(SensorTable[index], step++));
        benchmark::DoNotOptimize(console.Picture.constBits());
    }
}
void BM_PainterLineGauge(benchmark::State& state) {
    OneGauge(state, 0);
}
void BM_PainterRingGauge(benchmark::State& state) {
    OneGauge(state, 6);
}
BENCHMARK(BM_PainterLineGauge)->ArgName("bits")->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PainterRingGauge)->ArgName("bits")->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
