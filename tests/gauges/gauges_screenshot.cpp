// Draws the console's eight gauges over the aircraft picture and saves the result, for the
// documentation. Prints each gauge's BoundsRect and any overlap between them.
//
//   gauges_screenshot <aircraft.jpg> <out.png>
// Without a readable picture the gauges are drawn on a plain grey one.

#include "Canvas.h"
#include "ConsoleGauges.h"
#include "ImageControl.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gauges_screenshot <aircraft.jpg> <out.png>\n");
        return 2;
    }
    ImageControl image;
    image.resize(800, 560);
    Bitmap picture;
    if (picture.LoadFromFile(QString::fromLocal8Bit(argv[1]))) {
        picture.SetPixelFormat(TPixelFormat::pf24bit);
    } else {
        std::fprintf(stderr, "no picture in %s: drawing on grey\n", argv[1]);
        picture = Bitmap(800, 560);
        picture.GetCanvas().Brush.Color = clGray;
        picture.GetCanvas().FillRect(Rect(0, 0, 800, 560));
    }
    image.SetPictureBitmap(picture);

    ScriptedDialogs messages; // the sensor table's zones raise none
    ConsoleGauges gauges(&image, messages);
    // Mid-scale, yellow, red and both blues for the vibrometers; yellow speed, red altitude.
    const Extended values[8] = {0, 70, 95, -40, -85, 7, 450, 18500};
    for (std::size_t i = 0; i < 8; ++i)
        gauges.SetValue(i, values[i]);

    int overlaps = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const TRect r = gauges.Bounds(i);
        std::printf("%zu %c (%d, %d, %d, %d)%s\n", i, SensorTable[i].Kind, r.Left, r.Top, r.Right,
                    r.Bottom, r.Right > 800 || r.Bottom > 560 ? " leaves the picture" : "");
        for (std::size_t j = 0; j < i; ++j) {
            const TRect o = gauges.Bounds(j);
            if (r.Left < o.Right && o.Left < r.Right && r.Top < o.Bottom && o.Top < r.Bottom) {
                std::printf("  overlaps %zu\n", j);
                ++overlaps;
            }
        }
    }
    std::printf("%d overlaps\n", overlaps);
    if (!image.PictureBitmap()->Image().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    // The console's style switch turns a line gauge to the full style: report where each one
    // would then reach, after the picture has been saved.
    for (std::size_t i = 0; i < 8; ++i) {
        if (!gauges.Lines[i])
            continue;
        TLineScope& g = *gauges.Lines[i];
        g.SetStyle(0);
        const TRect r = g.BoundsRect;
        std::printf("%zu full style (%d, %d, %d, %d)%s\n", i, r.Left, r.Top, r.Right, r.Bottom,
                    r.Right > 800 || r.Bottom > 560 ? " leaves the picture" : "");
        g.SetStyle(SensorTable[i].Style);
    }
    return 0;
}
