// spectrogram_screenshot OUT.png [rect|hann|flat] [linear|db|psd]: not a test. Shows the
// spectrogram window on the display (run it under xvfb-run), fed with the simulator's readings
// at 20 ms: on "Виброметр 0" two tones on harmonics (10 and 25) and one between two (17.5), the
// other vibrometers as the simulator makes them; then saves what the display shows of it.

#include "Dialogs.h"
#include "SimSignals.h"
#include "SpectrogramForm.h"
#include "SpectrogramStrip.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QScreen>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: spectrogram_screenshot OUT.png [rect|hann|flat] [linear|db|psd]\n");
        return 2;
    }
    const QStringList windows = {"rect", "hann", "flat"};
    const QStringList scales = {"linear", "db", "psd"};
    const int window = argc > 2 ? int(windows.indexOf(QString::fromLocal8Bit(argv[2]))) : 2;
    const int scale = argc > 3 ? int(scales.indexOf(QString::fromLocal8Bit(argv[3]))) : 1;
    if (window < 0 || scale < 0) {
        std::fprintf(stderr, "spectrogram_screenshot: unknown window or scale\n");
        return 2;
    }
    sim::TSimConfig config = sim::DefaultConfig();
    std::vector<sim::THarmonic> given;
    QString error;
    if (!sim::ParseHarmonics(QStringLiteral("0:10:4,0:25:2,0:17.5:3"), given, error))
        return 1;
    sim::ApplyHarmonics(config, given);
    config.Noise = 0.002;

    QtDialogs dialogs;
    TSpectrogramForm form(dialogs);
    form.findChild<QComboBox*>(QStringLiteral("cbWindow"))->setCurrentIndex(window);
    form.findChild<QComboBox*>(QStringLiteral("cbScale"))->setCurrentIndex(scale);
    form.SetPlace(QPoint(0, 0));
    form.show();
    const std::int64_t start = QDateTime::currentMSecsSinceEpoch() - 40'000;
    for (std::uint64_t j = 0; j < 401 + 150 * 10; ++j) {
        const sim::TValues v = sim::SimReading(config, j);
        TReading r;
        for (int i = 0; i < Rec1ValueCount; ++i)
            r.Values[std::size_t(i)] = v[std::size_t(i)];
        form.AddReading(r, start + std::int64_t(j) * 20);
    }
    form.SetFollowedHarmonic(0, 10);
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    TSpectrogramStrip* strip = form.Strip(0);
    QTest::mouseMove(strip, strip->PictureRect().topLeft() + QPoint(17 * 3 + 1, 100));
    QTest::qWait(500);
    const QImage shot = app.primaryScreen()->grabWindow(form.winId()).toImage();
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1])))
        return 1;
    std::printf("%dx%d\n", shot.width(), shot.height());
    return 0;
}
