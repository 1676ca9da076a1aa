// The whole program in one process: the simulator serving known harmonics on every
// vibrometer, the client window polling it on its timer, and the console fed by the client as
// the program wires them. After each window of 402 readings the console's spectrum must hold
// the simulator's amplitudes.

#include "ClientMatchers.h"
#include "ConsoleFixture.h"
#include "Main.h"
#include "ReadingFeed.h"
#include "SimProcess.h"
#include "SimSignals.h"
#include "TextFormat.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

#include <map>

namespace {

// Two harmonics on every vibrometer, inside its scale, with phases of their own.
const QString Harmonics = QStringLiteral("0:3:4.5,0:7:1.5:30,1:1:50,1:4:20:60,2:2:70:45,2:9:10,"
                                         "3:5:60,3:11:25:90,4:6:45,4:13:15:120,5:8:5,5:20:2:-30");

std::map<int, double> Configured(int sensor) {
    std::vector<sim::THarmonic> given;
    QString error;
    if (!sim::ParseHarmonics(Harmonics, given, error))
        qFatal("%s", qPrintable(error));
    std::map<int, double> amplitudes;
    for (const sim::THarmonic& h : given)
        if (h.Sensor == sensor)
            amplitudes[h.Index] += h.Amplitude;
    return amplitudes;
}

// What the console had computed when a window completed, taken at that reading.
struct TWindowResult {
    std::vector<double> Amplitudes; // harmonics 0 to 100
    int HistoryPoints = 0;
    double LastHistoryPoint = 0;
};

} // namespace

class TestConsoleEndToEnd : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run

private slots:
    void init() { ResetDecimalSeparator(); }

    void spectraOfThePolledReadings() {
        SimProcess sim;
        TReadingFeed feed;
        TClientForm client(feed, Dialogs);
        TUserApp01Form console(Dialogs, PictureDir());
        client.ShowConsole = [&] { console.show(); };

        int readings = 0;
        int windowEnd = 402;
        std::vector<TWindowResult> windows;
        // As the program hands each reading over, and a look at the console when a window
        // completes, before the next reading can change it.
        feed.Subscribe([&](const TReading& reading) {
            console.ShowReading(reading);
            if (++readings < windowEnd)
                return;
            TWindowResult r;
            for (int k = 0; k <= 100; ++k)
                r.Amplitudes.push_back(
                    double(console.FourierEngine()->Amplitude(std::uint16_t(k))));
            r.HistoryPoints = HistoryCount(*console.HarmonicHistory());
            if (r.HistoryPoints > 0)
                r.LastHistoryPoint =
                    double(HistoryPoint(*console.HarmonicHistory(), r.HistoryPoints - 1));
            windows.push_back(r);
            client.cboBoxReadTimer->setCurrentIndex(0); // the user stops polling
        });

        QVERIFY(StartAndLogIn(sim, client, {"--harmonics", Harmonics, "--full-precision"}));
        client.Button4Click();
        QVERIFY(console.isVisible());
        client.edTimerValue->setText("20");
        QCOMPARE(client.Timer2->interval(), 20);
        client.cboBoxReadTimer->setCurrentIndex(1);

        // Each window's spectrum holds the configured amplitudes of the selected sensor.
        const auto checkWindow = [&](std::size_t w, int sensor) {
            const std::map<int, double> configured = Configured(sensor);
            for (int k = 0; k <= 100; ++k) {
                const double want = configured.count(k) ? configured.at(k) : 0.0;
                const double got = windows[w].Amplitudes[std::size_t(k)];
                QVERIFY2(std::fabs(got - want) < 1e-9,
                         qPrintable(QString("window %1, harmonic %2: %3, not %4")
                                        .arg(w)
                                        .arg(k)
                                        .arg(got, 0, 'g', 17)
                                        .arg(want)));
                QCOMPARE(console.SpectrumWindow().Spectrum[k].Amp, got);
            }
        };
        const auto nextWindow = [&] {
            windowEnd = readings + 402;
            client.cboBoxReadTimer->setCurrentIndex(1);
        };

        // The first window: "Виброметр 0" and its harmonic 0, followed from the start.
        QTRY_VERIFY_WITH_TIMEOUT(windows.size() == 1, 120000);
        QCOMPARE(readings, 402);
        checkWindow(0, 0);
        QCOMPARE(windows[0].HistoryPoints, 1);
        QCOMPARE(windows[0].LastHistoryPoint, windows[0].Amplitudes[0]);
        QCOMPARE(Child<QProgressBar>(console, "PrBarExtracts")->value(), 0);
        QVERIFY(!Child<QLabel>(console, "StTxtDFTTime")->text().isEmpty());

        // The user picks harmonic 7 on the scope; the next window's amplitude of it is the
        // history's first point.
        ClickHarmonic(console, 7);
        QCOMPARE(Child<QLabel>(console, "stxtGrmNum")->text(), QString("7"));
        QCOMPARE(Child<QLabel>(console, "stxtGrmFreq")->text(), QString("350 Hz"));
        QCOMPARE(HistoryCount(*console.HarmonicHistory()), 0);
        nextWindow();
        QTRY_VERIFY_WITH_TIMEOUT(windows.size() == 2, 120000);
        checkWindow(1, 0);
        QCOMPARE(windows[1].HistoryPoints, 1);
        QCOMPARE(windows[1].LastHistoryPoint, windows[1].Amplitudes[7]);
        QVERIFY(std::fabs(windows[1].LastHistoryPoint - 1.5) < 1e-9);
        QCOMPARE(console.SpectrumView()->Selected, 7);

        // Then "Виброметр 1" from the list: the window starts anew, harmonic 7 stays followed.
        Child<QComboBox>(console, "cbboxSelectSensor")->setCurrentIndex(1);
        console.cbboxSelectSensorClick();
        QCOMPARE(console.SelectedSensorIndex(), 1);
        QCOMPARE(HistoryCount(*console.HarmonicHistory()), 0);
        nextWindow();
        QTRY_VERIFY_WITH_TIMEOUT(windows.size() == 3, 120000);
        checkWindow(2, 1);
        QCOMPARE(windows[2].HistoryPoints, 1);
        QCOMPARE(windows[2].LastHistoryPoint, windows[2].Amplitudes[7]);

        client.Button2Click();
        QVERIFY(!client.TCPClient->Connected());
        QVERIFY(Dialogs.Calls.empty());
    }
};

QTEST_MAIN(TestConsoleEndToEnd)
#include "tst_console_e2e.moc"
