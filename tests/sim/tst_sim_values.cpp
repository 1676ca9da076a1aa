// The values the built wingload-sim sends, read by the client's decoder: each is exactly the
// long double nearest to the shortest text of the double the signal model computes, however
// large or small, and a configuration with readings no record can carry does not start.

#include "Common.h"
#include "Rec1Block.h"
#include "Rec1Builder.h"
#include "Rec1Decode.h"
#include "SimClient.h"
#include "SimProcess.h"
#include "SimSignals.h"

#include <QtTest>

#include <charconv>
#include <cmath>

namespace {

// What a reader of the shortest text of v takes from it, worked out here without the
// simulator's own formatting.
Extended Meant(double v) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, v);
    Extended read = 0;
    std::from_chars(text, written.ptr, read, std::chars_format::general);
    return read;
}

bool SameBits(Extended a, Extended b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

sim::TSimConfig ConfigOf(const QString& harmonics, bool fullPrecision) {
    sim::TSimConfig config = sim::DefaultConfig();
    std::vector<sim::THarmonic> given;
    QString error;
    if (!sim::ParseHarmonics(harmonics, given, error))
        qFatal("%s", qPrintable(error));
    sim::ApplyHarmonics(config, given);
    config.FullPrecision = fullPrecision;
    return config;
}

} // namespace

class TestSimValues : public QObject {
    Q_OBJECT
private slots:
    void valuesDecodeExactly_data() {
        QTest::addColumn<QString>("harmonics");
        QTest::addColumn<bool>("fullPrecision");
        QTest::addColumn<int>("sensor"); // whose readings are not all 0
        QTest::newRow("huge") << "2:1:1e300" << false << 2;
        QTest::newRow("huge, every digit") << "0:3:1.2345678901234567e300:17" << true << 0;
        QTest::newRow("beyond what rounding to 1e-6 can scale") << "3:2:1e305" << false << 3;
        QTest::newRow("near the largest double") << "1:5:1.7e308:45" << true << 1;
        QTest::newRow("tiny, every digit") << "4:7:1.2345678901234567e-200:30" << true << 4;
        QTest::newRow("subnormal, every digit") << "5:9:4.9e-321" << true << 5;
    }
    void valuesDecodeExactly() {
        QFETCH(QString, harmonics);
        QFETCH(bool, fullPrecision);
        QFETCH(int, sensor);
        const sim::TSimConfig config = ConfigOf(harmonics, fullPrecision);
        SimProcess sim;
        QStringList args{"--harmonics", harmonics};
        if (fullPrecision)
            args << "--full-precision";
        QVERIFY(sim.Start(args));
        SimClient client;
        QVERIFY(client.Open(sim));
        int moving = 0;
        for (int n = 0; n < sim::kPeriod; ++n) {
            const QByteArray block = client.Block();
            QCOMPARE(block.size(), Rec1Size);
            const TReading reading = ReadingFromRec1(Rec1BufferOf(block));
            bool ok = false;
            const std::uint64_t seq = reading.Stamp.toULongLong(&ok);
            QVERIFY(ok);
            const sim::TValues computed = sim::SimReading(config, seq);
            for (int i = 0; i < Rec1ValueCount; ++i)
                if (!SameBits(reading.Values[std::size_t(i)], Meant(computed[std::size_t(i)])))
                    QFAIL(qPrintable(QStringLiteral("reading %1, value %2: %3 decoded as %4")
                                         .arg(seq)
                                         .arg(i)
                                         .arg(computed[std::size_t(i)], 0, 'g', 17)
                                         .arg(double(reading.Values[std::size_t(i)]), 0, 'g', 17)));
            moving += reading.Values[std::size_t(sensor)] != 0;
        }
        QVERIFY2(moving > sim::kPeriod / 2, qPrintable(QString::number(moving)));
    }

    // Two harmonics of 1e308 add up beyond the largest double: no text carries that.
    void unsendableReadingsRefuseToStart() {
        SimProcess sim;
        sim.Launch(
            {"--port", "0", "--user", SimProcess::User(), "--harmonics", "0:1:1e308,0:1:1e308"});
        QCOMPARE(sim.WaitExit(), 2);
        QVERIFY(!sim.Output().contains("PORT"));
        const QByteArray log = sim.Log();
        QVERIFY2(log.contains("bad --harmonics: vibrometer0 reaches inf at reading "),
                 log.constData());
    }
};

QTEST_MAIN(TestSimValues)
#include "tst_sim_values.moc"
