#pragma once
// The console's eight gauges on one picture, configured the way the console configures
// them from its sensor table, their boxes going to the dialogs given. Shared by the gauge tests,
// the screenshot program and the benchmark.

#include "Dialogs.h"
#include "LineScope01.h"
#include "RingScope01.h"
#include "SensorTable.h"

#include <QString>

#include <array>
#include <memory>

inline void SetupLineScope(TLineScope& g, const TSensorConfig& row) {
    g.SetCaption(row.Name);
    g.SetUnits(row.Units);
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
    g.SetStyle(row.Style);
}

inline void SetupRingScope(TRingScope& g, const TSensorConfig& row) {
    g.SetCaption(row.Name);
    g.SetUnits(row.Units);
    g.SetMaxValue(row.MaxValue);
    g.SetValue(0);
    g.SetYellowZone(row.YellowZone);
    g.SetRedZone(row.RedZone);
    g.AverageCount = row.AverageCount;
    g.SetTransparent(true);
}

struct ConsoleGauges {
    ConsoleGauges(ImageControl* image, Dialogs& messages) {
        for (std::size_t i = 0; i < SensorTable.size(); ++i) {
            const TSensorConfig& row = SensorTable[i];
            if (row.Kind == 'L') {
                Lines[i] = std::make_unique<TLineScope>(image, messages);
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
        for (std::size_t i = 0; i < SensorTable.size(); ++i) {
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
