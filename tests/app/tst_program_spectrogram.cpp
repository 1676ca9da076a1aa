// The spectrogram window in the program: made once when first opened, from the console's
// button too, shown, handed every reading the feed publishes from then on, marking the
// harmonic the console follows, and taken off the feed and freed with the program.

#include "ConsoleFixture.h"
#include "Dialogs.h"
#include "Program.h"
#include "SlidingSpectra.h"
#include "SpectrogramForm.h"
#include "SpectrogramStrip.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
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

// The console's "Спектр" page in front, its window shown, as a user has it before a click.
void ShowSpectrumPage(TUserApp01Form& console) {
    console.show();
    Child<QTabWidget>(console, "PageControl1")
        ->setCurrentWidget(Child<QWidget>(console, "TabSpectr"));
    QVERIFY(QTest::qWaitForWindowExposed(&console));
}

// Sensor s chosen in the console's list, as the user chooses it.
void ChooseSensor(TUserApp01Form& console, int s) {
    Child<QComboBox>(console, "cbboxSelectSensor")->setCurrentIndex(s);
    emit Child<QComboBox>(console, "cbboxSelectSensor")->activated(s);
    QCOMPARE(console.SelectedSensorIndex(), s);
}

// A full window of readings and the one that has the console analyse it.
void PublishWindow(TProgram& program) {
    for (std::int64_t j = 0; j <= TSlidingSpectra::WindowSize; ++j)
        program.Feed().Publish(ToneReading(j));
}

// The harmonic each strip marks, by sensor; -1 for none.
std::vector<int> Marked(const TSpectrogramForm& window) {
    std::vector<int> marks(std::size_t(window.StripCount()));
    for (int c = 0; c < window.StripCount(); ++c)
        marks[std::size_t(c)] = window.Strip(c)->FollowedHarmonic();
    return marks;
}

// Harmonic h marked on the strip of sensor s alone.
std::vector<int> Only(const TSpectrogramForm& window, int s, int h) {
    std::vector<int> marks(std::size_t(window.StripCount()), -1);
    marks[std::size_t(window.Spectra().ChannelOf(s))] = h;
    return marks;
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

    // The console's button opens it once however often it is clicked, and raises it again.
    void openedFromTheConsole() {
        TProgram program(Options(Dialogs));
        ShowSpectrumPage(program.Console());
        auto* button = Child<QPushButton>(program.Console(), "btnSpectrogram");
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        TSpectrogramForm* window = program.Spectrogram();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        window->hide(); // as its close box does
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(program.Spectrogram(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(program.Feed().SubscriberCount(), std::size_t(3));
    }

    // The window marks what the console follows when it opens and after every change: another
    // vibrometer, a harmonic picked on the console's spectrum, a sensor without a strip.
    void marksTheConsolesHarmonic() {
        TProgram program(Options(Dialogs));
        TUserApp01Form& console = program.Console();
        ShowSpectrumPage(console);
        ChooseSensor(console, 1);
        PublishWindow(program);
        ClickHarmonic(console, 4);
        QCOMPARE(console.SelectedHarmonicIndex(), 4);
        QTest::mouseClick(Child<QPushButton>(console, "btnSpectrogram"), Qt::LeftButton);
        TSpectrogramForm& window = *program.Spectrogram();
        QCOMPARE(Marked(window), Only(window, 1, 4));

        ChooseSensor(console, 3);
        QCOMPARE(Marked(window), Only(window, 3, 4));
        PublishWindow(program);
        ClickHarmonic(console, 7);
        QCOMPARE(console.SelectedHarmonicIndex(), 7);
        QCOMPARE(Marked(window), Only(window, 3, 7));

        ChooseSensor(console, 6); // "Скорость": no spectrum, no strip
        QCOMPARE(Marked(window), std::vector<int>(std::size_t(window.StripCount()), -1));
        ChooseSensor(console, 0);
        QCOMPARE(Marked(window), Only(window, 0, 7));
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
