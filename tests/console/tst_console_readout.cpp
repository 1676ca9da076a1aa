// The followed harmonic's readout on the "Спектр" page: its number and its frequency for the
// selected sensor's period, whatever order of sensor changes, harmonic picks and completed
// spectra led there; and each change of sensor or harmonic told to whoever marks it.

#include "ConsoleFixture.h"
#include "TextFormat.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <utility>

namespace {

const QString HistoryTitle = QStringLiteral(" // История амплитуды гармоники с индексом : ");

// One step of a sequence, as the user or the readings make it: "g<i>" a click on gauge i,
// "c<i>" sensor i chosen in the list, "w" a window of readings analysed, "h<k>" a click on
// harmonic k of the scope.
void Perform(TUserApp01Form& form, const QString& step) {
    const int n = step.mid(1).toInt();
    switch (step[0].toLatin1()) {
    case 'g': {
        const TRect r = GaugeBounds(form, n);
        Click(form, Qt::LeftButton, r.Left + 3, r.Top + 3);
        QCOMPARE(form.SelectedSensorIndex(), n);
        break;
    }
    case 'c':
        Child<QComboBox>(form, "cbboxSelectSensor")->setCurrentIndex(n);
        emit Child<QComboBox>(form, "cbboxSelectSensor")->activated(n);
        QCOMPARE(form.SelectedSensorIndex(), n);
        break;
    case 'w':
        FeedWindow(form, [](int i) { return HarmonicSample(3, 1, i) + HarmonicSample(5, 2, i); });
        break;
    case 'h':
        ClickHarmonic(form, n);
        break;
    default:
        QFAIL(qPrintable("unknown step " + step));
    }
}

// A row of the table: the steps, then the number and frequency texts they end with.
void Row(const char* name, const char* steps, const char* number, const char* frequency) {
    QTest::newRow(name) << QString(steps) << QString(number) << QString(frequency);
}

} // namespace

class TestConsoleReadout : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run

private slots:
    void init() {
        ResetDecimalSeparator();
        QVERIFY(QFileInfo::exists(PictureFile()));
    }

    // "Виброметр 0", 2, 3 and 4 analyse 20 ms a window (harmonic k is k × 50 Hz), "Виброметр 1"
    // and 5 analyse 10 ms (k × 100 Hz); "Скорость" and "Высота" have no spectrum.
    void readoutFollowsTheSelectedSensor_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("frequency");
        Row("at start", "", "0", "0");
        Row("picked, then a sensor of another period", "g5 w h2 g0", "2", "100 Hz");
        Row("through a sensor without spectrum", "g5 w h2 g6 g0", "2", "100 Hz");
        Row("through both ring gauges, back from the list", "w h3 g6 g7 c1", "3", "300 Hz");
        Row("a spectrum completes after the change", "c1 w h3 g0 w", "3", "150 Hz");
        Row("the followed harmonic picked again on the new sensor", "c1 w h4 g2 w h4", "4",
            "200 Hz");
        Row("picked on two sensors, then a third", "w h3 g1 w h5 g0 w", "5", "250 Hz");
        Row("harmonic 0 through a sensor without spectrum", "g6 g0", "0", "0 Hz");
        Row("back to harmonic 0", "c5 w h2 g0 w h0", "0", "0 Hz");
        Row("the selected gauge clicked again", "g5 w h2 g5", "2", "200 Hz");
        Row("ending on a sensor without spectrum", "g5 w h2 g7", "", "");
    }
    void readoutFollowsTheSelectedSensor() {
        QFETCH(QString, steps);
        QFETCH(QString, number);
        QFETCH(QString, frequency);
        TUserApp01Form form(Dialogs, PictureDir());
        // What a spectrogram is told: the last sensor and harmonic reported, and how often.
        std::pair<std::int32_t, std::int32_t> reported{-1, -1};
        int reports = 0;
        form.OnFollowedHarmonic = [&](std::int32_t sensor, std::int32_t harmonic) {
            reported = {sensor, harmonic};
            ++reports;
        };
        for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
            const std::pair before{form.SelectedSensorIndex(), form.SelectedHarmonicIndex()};
            const int reportsBefore = reports;
            Perform(form, step);
            if (QTest::currentTestFailed())
                return;
            // A step that changed the sensor or the followed harmonic has told it.
            const std::pair now{form.SelectedSensorIndex(), form.SelectedHarmonicIndex()};
            if (now != before)
                QVERIFY2(reports > reportsBefore && reported == now, qPrintable(step));
            // Whatever the step, the number shown is the followed harmonic's, the one the
            // history is titled with.
            const std::int32_t s = form.SelectedSensorIndex();
            if (SensorTable[std::size_t(s)].SpectrumPeriod > 0) {
                QVERIFY2(Child<QLabel>(form, "stxtGrmNum")->text() ==
                             QString::number(form.SelectedHarmonicIndex()),
                         qPrintable(step + ": " + Child<QLabel>(form, "stxtGrmNum")->text()));
                QCOMPARE(form.HarmonicHistory()->Title,
                         "  " + SensorTable[std::size_t(s)].Name + HistoryTitle +
                             QString::number(form.SelectedHarmonicIndex()));
            }
        }
        QCOMPARE(Child<QLabel>(form, "stxtGrmNum")->text(), number);
        QCOMPARE(Child<QLabel>(form, "stxtGrmFreq")->text(), frequency);
        QCOMPARE(form.SpectrumPageShown(), !number.isEmpty());
        if (!number.isEmpty())
            QCOMPARE(form.SelectedHarmonicIndex(), number.toInt());
    }
};

QTEST_MAIN(TestConsoleReadout)
#include "tst_console_readout.moc"
