#pragma once
// Gauge scenes: the drawing calls of one complete redraw of a gauge configured from the
// console's sensor table, recorded as a drawing script (see tests/canvas/CanvasScript.h).
// The reference drawing tool draws such a script as the platform does; the goldens beside
// the scripts in tests/gauges/scenes/ were made so (tests/canvas/make_goldens.sh).

#include "Canvas.h"
#include "ConsoleGauges.h"
#include "ImageControl.h"

#include <QString>
#include <QStringList>

#include <vector>

struct GaugeScene {
    const char* Name; // also the file name of its script and golden
    int Row;          // SensorTable row
    std::uint8_t Style;
    bool Transparent;
    Extended Value;
};

// The console's two ring gauges in both styles, at values in each zone and at the top, and
// line gauges in the console's compact style and the full style.
inline const std::vector<GaugeScene>& GaugeScenes() {
    static const std::vector<GaugeScene> scenes = {
        {"ring-speed-style0-150", 6, 0, true, 150},
        {"ring-speed-style0-450", 6, 0, true, 450},
        {"ring-speed-style0-900", 6, 0, true, 900},
        {"ring-speed-style1-450", 6, 1, true, 450},
        {"ring-speed-style1-750", 6, 1, true, 750},
        {"ring-speed-style1-900", 6, 1, true, 900},
        {"ring-altitude-style0-16000", 7, 0, true, 16000},
        {"ring-altitude-style1-19000", 7, 1, true, 19000},
        {"line-vibrometer0-style1-7", 0, 1, false, 7},
        {"line-vibrometer2-style0-95", 2, 0, false, 95},
        {"line-vibrometer5-style0-minus9", 5, 0, true, -9},
    };
    return scenes;
}

// Records the shape calls of one full redraw (texts are not recorded) of the scene's gauge,
// drawn at (0, 0) on a white picture. The script starts with its size line.
inline QString RecordScene(const GaugeScene& scene, Dialogs& messages) {
    const TSensorConfig& row = SensorTable[std::size_t(scene.Row)];
    ImageControl image;
    image.resize(300, 120);
    image.SetPictureBitmap(Bitmap(300, 120));
    QStringList ops;
    int w = 0, h = 0;
    if (row.Kind == 'R') {
        TRingScope g(&image, 0, 0, 110);
        SetupRingScope(g, row);
        g.SetStyle(scene.Style);
        g.SetValue(scene.Value);
        // The face is composed anew when a setting changes: switch the transparency away
        // and back, recording the second, complete redraw.
        g.SetTransparent(!scene.Transparent);
        Canvas::Recording = &ops;
        g.SetTransparent(scene.Transparent);
        Canvas::Recording = nullptr;
        w = h = g.Size;
    } else {
        TLineScope g(&image, messages);
        SetupLineScope(g, row);
        g.SetLeft(0);
        g.SetTop(0);
        g.SetStyle(scene.Style);
        g.SetTransparent(scene.Transparent);
        g.SetVisible(true);
        Canvas::Recording = &ops;
        g.SetValue(scene.Value);
        Canvas::Recording = nullptr;
        w = g.BoundsRect.Width();
        h = g.BoundsRect.Height();
    }
    return QStringLiteral("# gauge scene %1: the shapes of one redraw\nsize %2 %3\n")
               .arg(scene.Name)
               .arg(w)
               .arg(h) +
           ops.join('\n') + '\n';
}
