// The soak's bookkeeping: what it calls a missed tick, a mismatch and a wrong spectrum must be
// exactly that, or its figures mean nothing.

#include "DTF03.h"
#include "Dialogs.h"
#include "Rec1Block.h"
#include "SoakFigures.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

std::array<std::uint8_t, Rec1Size> BlockOf(const QByteArray& bytes) {
    std::array<std::uint8_t, Rec1Size> block{};
    std::memcpy(block.data(), bytes.constData(), std::min<std::size_t>(Rec1Size, bytes.size()));
    return block;
}

// What the client decodes: each field's text read as the nearest extended number.
std::array<Extended, Rec1ValueCount> DecodedValues(const sim::TValues& v) {
    std::array<Extended, Rec1ValueCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::strtold(sim::ValueText(v[i]).constData(), nullptr);
    return values;
}

// The spectrum the console computes from 401 consecutive records from `first` on.
TArrSpectr ConsoleSpectrum(const sim::TSimConfig& config, int sensor, std::uint64_t first) {
    std::vector<Extended> samples;
    for (std::uint64_t seq = first; seq < first + 401; ++seq)
        samples.push_back(sim::SimReading(config, seq)[std::size_t(sensor)]);
    ScriptedDialogs messages; // the valid interval below opens none
    TDTF03 engine(messages);
    engine.IntegrationRule = TIntegrationRule::Trapezoid;
    engine.SetArgStart(0);
    engine.SetArgEnd(20);
    engine.Compute(samples, 400);
    TArrSpectr spectrum(engine.HarmonicHigh + 1);
    for (std::int32_t k = 0; k <= engine.HarmonicHigh; ++k)
        spectrum[k].Amp = double(engine.Amplitude(std::uint16_t(k)));
    return spectrum;
}

} // namespace

class TestSoakFigures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); } // strtold reads a point

    void gapsCountTheTicksTheyLost() {
        soak::TTickGaps gaps(20);
        for (double ms : {20.0, 21.0, 19.0, 29.9, 45.0, 20.0, 100.0})
            gaps.Add(ms);
        QCOMPARE(gaps.Gaps(), 7);
        QCOMPARE(gaps.LongGaps(), 2);     // 45 and 100; 29.9 is jitter
        QCOMPARE(gaps.SkippedTicks(), 5); // 45 stands for one tick lost, 100 for four
        QCOMPARE(gaps.LongestMs(), 100.0);
        QCOMPARE(gaps.PercentileMs(0.5), 21.0); // 19 20 20 [21] 30 45 100
        QCOMPARE(gaps.PercentileMs(1.0), 100.0);
    }

    void missedTicks_data() {
        QTest::addColumn<double>("elapsedMs");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("missed");
        QTest::newRow("every tick") << 1000.0 << qint64(51) << qint64(0);
        QTest::newRow("jitter at the end") << 1019.9 << qint64(51) << qint64(0);
        QTest::newRow("last reading early") << 999.5 << qint64(51) << qint64(0);
        QTest::newRow("one lost") << 1000.0 << qint64(50) << qint64(1);
        QTest::newRow("many lost") << 60000.0 << qint64(2000) << qint64(1001);
        QTest::newRow("nothing yet") << 0.0 << qint64(0) << qint64(0);
    }
    void missedTicks() {
        QFETCH(double, elapsedMs);
        QFETCH(qint64, done);
        QFETCH(qint64, missed);
        QCOMPARE(soak::MissedTicks(elapsedMs, 20, done), missed);
    }

    void stampSequence_data() {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<quint64>("seq");
        QTest::newRow("simulator's")
            << QString::fromLatin1(sim::StampText(1234).left(8)) << quint64(1234);
        QTest::newRow("short") << "0000123" << quint64(0);
        QTest::newRow("letter") << "0000123x" << quint64(0);
        QTest::newRow("empty") << "" << quint64(0);
    }
    void stampSequence() {
        QFETCH(QString, stamp);
        QFETCH(quint64, seq);
        QCOMPARE(soak::StampSequence(stamp), seq);
    }

    void sameRecordOnlyForWhatWasSent_data() {
        QTest::addColumn<quint64>("seq");
        QTest::newRow("4321") << quint64(4321);
        // Its altitude "216.250197" reads as an extended number whose nearest double is not
        // the double the simulator wrote: the record is still the one sent.
        QTest::newRow("22, text and double round apart") << quint64(22);
    }
    void sameRecordOnlyForWhatWasSent() {
        QFETCH(quint64, seq);
        const sim::TSimConfig config = sim::DefaultConfig();
        const auto block = BlockOf(sim::Rec1For(config, seq));
        const auto values = DecodedValues(sim::SimReading(config, seq));
        QVERIFY(soak::SameRecord(config, seq, block, values));
        QVERIFY(!soak::SameRecord(config, seq + 1, block, values)); // another record's stamp

        auto garbled = block;
        garbled[200] ^= 0x01;
        QVERIFY(!soak::SameRecord(config, seq, garbled, values));

        auto off = values;
        off[chAltitude] = std::nextafter(off[chAltitude], 1e9L); // one bit of an extended number
        QVERIFY(!soak::SameRecord(config, seq, block, off));
    }

    // The console's own engine over one period of the simulator's records meets the tolerance
    // on every sensor, wherever the window starts; a spectrum off by a little does not.
    void spectrumAgainstTheSimulator_data() {
        QTest::addColumn<int>("sensor");
        QTest::addColumn<quint64>("first");
        for (int sensor = 0; sensor < Rec1VibrometerCount; ++sensor) {
            QTest::addRow("sensor %d from 1", sensor) << sensor << quint64(1);
            QTest::addRow("sensor %d from 1235", sensor) << sensor << quint64(1235);
        }
    }
    void spectrumAgainstTheSimulator() {
        QFETCH(int, sensor);
        QFETCH(quint64, first);
        const sim::TSimConfig config = sim::DefaultConfig();
        TArrSpectr spectrum = ConsoleSpectrum(config, sensor, first);
        QCOMPARE(spectrum.Length(), 101);
        QCOMPARE(soak::WrongHarmonics(config, sensor, spectrum, 1e-4), 0);

        // A peak of another vibrometer, a peak moved, a peak lost.
        QVERIFY(soak::WrongHarmonics(config, (sensor + 1) % Rec1VibrometerCount, spectrum, 1e-4) >
                0);
        TArrSpectr bent(std::vector<TSpectrItem>(&spectrum[0], &spectrum[0] + 101));
        bent[50].Amp += 2e-4;
        QCOMPARE(soak::WrongHarmonics(config, sensor, bent, 1e-4), 1);
        bent[50].Amp = std::nan("");
        QCOMPARE(soak::WrongHarmonics(config, sensor, bent, 1e-4), 1);
        QCOMPARE(soak::WrongHarmonics(config, sensor, TArrSpectr(), 1e-4), 1);
    }

    void flatAfterFirstMinute_data() {
        QTest::addColumn<qint64>("minute");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<bool>("flat");
        QTest::newRow("unchanged") << qint64(48000) << qint64(48000) << true;
        QTest::newRow("1 MiB more") << qint64(48000) << qint64(49024) << true;
        QTest::newRow("1 KiB beyond") << qint64(48000) << qint64(49025) << false;
        // The kernel took back pages of the mapped libraries: less is flat.
        QTest::newRow("shrunk") << qint64(48000) << qint64(39500) << true;
        QTest::newRow("first minute not reached") << qint64(-1) << qint64(48000) << false;
        QTest::newRow("end not read") << qint64(48000) << qint64(-1) << false;
    }
    void flatAfterFirstMinute() {
        QFETCH(qint64, minute);
        QFETCH(qint64, end);
        QFETCH(bool, flat);
        QCOMPARE(soak::FlatAfterFirstMinute(minute, end, 1024), flat);
    }

    void residentMemoryIsRead() {
        const std::int64_t before = soak::ResidentKiB();
        const std::int64_t anonymousBefore = soak::AnonymousKiB();
        QVERIFY(before > 0);
        QVERIFY(anonymousBefore > 0 && anonymousBefore <= before);
        std::vector<char> block(64 << 20, 1); // touched, so resident
        QVERIFY(soak::ResidentKiB() >= before + 60 * 1024);
        QVERIFY(soak::AnonymousKiB() >= anonymousBefore + 60 * 1024);
        QVERIFY(block[12345] == 1);
    }
};

QTEST_GUILESS_MAIN(TestSoakFigures)
#include "tst_soakfigures.moc"
