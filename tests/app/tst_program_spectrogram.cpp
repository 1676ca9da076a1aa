// The spectrogram window in the program: made once when first opened, shown, handed every
// reading the feed publishes from then on, and taken off the feed and freed with the program.

#include "Dialogs.h"
#include "Program.h"
#include "SlidingSpectra.h"
#include "SpectrogramForm.h"

#include <QtTest>

#include <cmath>
#include <numbers>

namespace {

TProgramOptions Options(Dialogs& dialogs) {
    TProgramOptions options;
    options.UseDialogs = &dialogs;
    options.StoredSettings = false;
    return options;
}

// Reading j: 5 units at harmonic 4 of the 400-reading window on every vibrometer, 1 on the
// other sensors.
TReading ToneReading(std::int64_t j) {
    TReading r;
    r.Values.fill(1);
    const double angle = 2 * std::numbers::pi * double((4 * j) % 400) / 400;
    for (int s = 0; s < 6; ++s)
        r.Values[std::size_t(s)] = 5 * std::sin(angle);
    return r;
}

} // namespace

class TestProgramSpectrogram : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run

private slots:
    void cleanup() {
        QVERIFY(Dialogs.Calls.empty());
        Dialogs.Calls.clear();
    }

    void notMadeUntilOpened() {
        TProgram program(Options(Dialogs));
        QVERIFY(program.Spectrogram() == nullptr);
        QCOMPARE(program.Feed().SubscriberCount(), std::size_t(2));
    }

    // Opened twice: one window, one subscription, shown both times.
    void madeOnceAndShown() {
        TProgram program(Options(Dialogs));
        TSpectrogramForm& first = program.ShowSpectrogram();
        QVERIFY(first.isVisible());
        QCOMPARE(program.Spectrogram(), &first);
        QCOMPARE(program.Feed().SubscriberCount(), std::size_t(3));
        first.hide(); // as its close box does
        TSpectrogramForm& again = program.ShowSpectrogram();
        QCOMPARE(&again, &first);
        QVERIFY(again.isVisible());
        QCOMPARE(program.Feed().SubscriberCount(), std::size_t(3));
    }

    // The readings published after it was opened reach it: a full window of them gives the
    // tone's amplitude on every strip.
    void readingsThroughTheFeed() {
        TProgram program(Options(Dialogs));
        for (std::int64_t j = 0; j < 50; ++j) // before it exists: not its readings
            program.Feed().Publish(ToneReading(j));
        TSpectrogramForm& window = program.ShowSpectrogram();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::int64_t readings = TSlidingSpectra::WindowSize + 20;
        for (std::int64_t j = 0; j < readings; ++j)
            program.Feed().Publish(ToneReading(j));
        const TSlidingSpectra& spectra = window.Spectra();
        QCOMPARE(spectra.Readings(), readings);
        QCOMPARE(spectra.History().Count(), 3); // at the 401st reading, the 411th and the 421st
        QCOMPARE(spectra.Channels(), 6);
        for (int c = 0; c < spectra.Channels(); ++c) {
            QVERIFY2(std::abs(double(spectra.Amplitudes(c)[4]) - 5) < 1e-9,
                     qPrintable(QString::number(double(spectra.Amplitudes(c)[4]), 'g', 17)));
            QVERIFY(std::abs(double(spectra.Amplitudes(c)[3])) < 1e-9);
        }
    }
};

QTEST_MAIN(TestProgramSpectrogram)
#include "tst_program_spectrogram.moc"
