#pragma once
// The console's eight gauges on one picture, configured the way the console configures
// them from its sensor table. Shared by the screenshot program and the benchmark.

#include "LineScope01.h"
#include "RingScope01.h"

#include <QString>

#include <array>
#include <memory>

struct GaugeRow {
    char Kind; // 'L' line gauge, 'R' ring gauge
    const char16_t* Name;
    const char16_t* Units;
    Extended MinValue;
    Extended MaxValue;
    Extended YellowZone;
    Extended RedZone;
    int AverageCount;
    int X;
    int Y;
    int Style;
};

inline constexpr std::array<GaugeRow, 8> ConsoleRows = {{
    {'L', u"Виброметр 0", u"ньют.", -10, 10, 6, 8, 0, 285, 26, 1},
    {'L', u"Виброметр 1", u"ньют.", -100, 100, 60, 80, 0, 310, 84, 1},
    {'L', u"Виброметр 2", u"ньют.", -150, 150, 70, 90, 0, 346, 142, 1},
    {'L', u"Виброметр 3", u"ньют.", -150, 150, 70, 90, 0, 574, 243, 1},
    {'L', u"Виброметр 4", u"ньют.", -100, 100, 60, 80, 0, 613, 299, 1},
    {'L', u"Виброметр 5", u"ньют.", -10, 10, 6, 8, 0, 635, 361, 1},
    {'R', u"Скорость", u"m/cek", 0, 900, 300, 600, 0, 50, 350, 1},
    {'R', u"Высота", u"m", 0, 20000, 15000, 18000, 0, 50, 200, 1},
}};

inline void SetupLineScope(TLineScope& g, const GaugeRow& row) {
    g.SetCaption(QString::fromUtf16(row.Name));
    g.SetUnits(QString::fromUtf16(row.Units));
    g.SetMinValue(row.MinValue);
    g.SetMaxValue(row.MaxValue);
    g.SetValue((g.MaxValue - g.MinValue) / 2 + g.MinValue);
    g.SetYellowZone(row.YellowZone);
    g.SetRedZone(row.RedZone);
    g.SetLeft(row.X);
    g.SetTop(row.Y);
    g.AverageCount = row.AverageCount;
    g.SetLength(180);
    g.SetTransparent(false);
    g.SetStyle(std::uint8_t(row.Style));
}

inline void SetupRingScope(TRingScope& g, const GaugeRow& row) {
    g.SetCaption(QString::fromUtf16(row.Name));
    g.SetUnits(QString::fromUtf16(row.Units));
    g.SetMaxValue(row.MaxValue);
    g.SetValue(0);
    g.SetYellowZone(row.YellowZone);
    g.SetRedZone(row.RedZone);
    g.AverageCount = row.AverageCount;
    g.SetTransparent(true);
}

struct ConsoleGauges {
    explicit ConsoleGauges(ImageControl* image) {
        for (std::size_t i = 0; i < ConsoleRows.size(); ++i) {
            const GaugeRow& row = ConsoleRows[i];
            if (row.Kind == 'L') {
                Lines[i] = std::make_unique<TLineScope>(image);
                SetupLineScope(*Lines[i], row);
                Lines[i]->SetVisible(true);
            } else {
                Rings[i] = std::make_unique<TRingScope>(image, row.X, row.Y, 110);
                SetupRingScope(*Rings[i], row);
            }
        }
    }
    ~ConsoleGauges() {
        // In index order, as the console frees them.
        for (std::size_t i = 0; i < ConsoleRows.size(); ++i) {
            Lines[i].reset();
            Rings[i].reset();
        }
    }
    ConsoleGauges(const ConsoleGauges&) = delete;
    ConsoleGauges& operator=(const ConsoleGauges&) = delete;

    void SetValue(std::size_t i, Extended v) {
        if (Lines[i])
            Lines[i]->SetValue(v);
        else if (Rings[i])
            Rings[i]->SetValue(v);
    }
    TRect Bounds(std::size_t i) const {
        return Lines[i] ? Lines[i]->BoundsRect : Rings[i]->BoundsRect;
    }

    std::array<std::unique_ptr<TLineScope>, 8> Lines;
    std::array<std::unique_ptr<TRingScope>, 8> Rings;
};
