// The simulator's replay: each recorded reading becomes a record that the client decodes to
// exactly the recorded stamp and values, or is refused at load when a record cannot carry it;
// the readings keep their recorded pace; files that are not recordings are refused with the
// line and the reason, and the simulator does not start.

#include "Common.h"
#include "Rec1Block.h"
#include "Rec1Builder.h"
#include "Rec1Decode.h"
#include "Recording.h"
#include "SimClient.h"
#include "SimProcess.h"
#include "SimServer.h"
#include "TextFormat.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

bool SameBits(Extended a, Extended b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

// What the client makes of a block.
TReading Decoded(const QByteArray& block) {
    return ReadingFromRec1(Rec1BufferOf(block));
}

// A number text of at most 23 characters, as a server may write one into a field.
QString RandomFieldText(QRandomGenerator& random) {
    QString t;
    if (random.bounded(2))
        t += random.bounded(2) ? '-' : '+';
    const int digits = 1 + int(random.bounded(22));
    const int zeros = random.bounded(4) == 0 ? int(random.bounded(digits + 1)) : 0;
    QString mantissa;
    for (int i = 0; i < digits; ++i)
        mantissa += i < zeros ? QChar('0') : QChar('0' + int(random.bounded(10)));
    if (random.bounded(3) != 0) // a point anywhere, before the first digit or after the last too
        mantissa.insert(int(random.bounded(digits + 1)), QChar('.'));
    t += mantissa;
    if (random.bounded(2)) {
        t += random.bounded(2) ? 'e' : 'E';
        if (random.bounded(2))
            t += '-';
        // Mostly exponents of everyday numbers, now and then near the ends of the range.
        t += QString::number(random.bounded(8) == 0 ? random.bounded(4950) : random.bounded(40));
    }
    return t.left(Rec1FieldSize);
}

// A line of a recording with this stamp.
QByteArray Line(const QByteArray& stamp) {
    return "2026-12-21 10:00:00.000,\"" + stamp + "\",1,2,3,4,5,6,7,8,9,10,11,12\r\n";
}

TRecordedReading ReadingWith(const QString& stamp, Extended value) {
    TRecordedReading r;
    r.Stamp = stamp;
    r.Values.fill(value);
    r.Line = 2;
    return r;
}

} // namespace

class TestReplay : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;

    QString WriteFile(const QString& name, const QByteArray& data) {
        QFile file(Dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

private slots:
    void recordedReadingsDecodeExactly_data() {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("value");
        QTest::newRow("digits") << "00000001"
                                << "-12.5";
        QTest::newRow("empty stamp") << ""
                                     << "0";
        QTest::newRow("negative zero") << "a"
                                       << "-0";
        QTest::newRow("line breaks and quotes") << "a,\r\n\"b\""
                                                << "1e-4950";
        QTest::newRow("Cyrillic stamp") << "Борт №1"
                                        << "0.1";
        QTest::newRow("22 digits") << "s"
                                   << "-1234567890.12345678901";
        QTest::newRow("20 digits and an exponent") << "s"
                                                   << "45142395184338946765E30";
        QTest::newRow("near the largest") << "s"
                                          << "1.18973149535723e4932";
        QTest::newRow("smallest") << "s"
                                  << "3.6451995318824746025e-4951";
    }
    void recordedReadingsDecodeExactly() {
        QFETCH(QString, stamp);
        QFETCH(QString, value);
        Extended v = 0;
        QVERIFY(TextToFloat(value, v, QChar('.')));
        QByteArray block;
        QString reason;
        QVERIFY2(sim::ReplayRec1(ReadingWith(stamp, v), block, reason), qPrintable(reason));
        QCOMPARE(block.size(), Rec1Size);
        const TReading decoded = Decoded(block);
        QCOMPARE(decoded.Stamp, stamp);
        for (const Extended d : decoded.Values)
            QVERIFY(SameBits(d, v));
    }

    // Any value the client decoded from a field, and so any value it recorded, fits a field
    // again and decodes to the same long double.
    void everyDecodedValueFitsAField() {
        QRandomGenerator random(15);
        for (int i = 0; i < 200000; ++i) {
            const QString text = RandomFieldText(random);
            Extended v = 0;
            if (!TextToFloat(text, v, QChar('.')))
                continue; // beyond the range: the client reads 0
            QByteArray block;
            QString reason;
            QVERIFY2(sim::ReplayRec1(ReadingWith("s", v), block, reason),
                     qPrintable(text + ": " + reason));
            // The decoder itself on a sample of them (ReplayRec1 reads every text back).
            if (i % 50 == 0)
                QVERIFY2(SameBits(Decoded(block).Values[0], v), qPrintable(text));
        }
    }

    void readingsARecordCannotCarry_data() {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("long stamp") << "123456789"
                                    << "1"
                                    << "the stamp holds 9 characters, a record's stamp at most 8";
        QTest::newRow("stamp outside Windows-1251")
            << "日本"
            << "1"
            << "the stamp holds characters a record cannot carry";
        QTest::newRow("stamp with NUL") << QString(QChar(0)) << "1"
                                        << "the stamp holds characters a record cannot carry";
        QTest::newRow("value of 27 characters")
            << "s"
            << "-1.23456789012345678901e-4000"
            << "vibrometer0 needs 26 characters, a record's field holds 23";
    }
    void readingsARecordCannotCarry() {
        QFETCH(QString, stamp);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        Extended v = 0;
        QVERIFY(TextToFloat(value, v, QChar('.')));
        QByteArray block;
        QString why;
        QVERIFY(!sim::ReplayRec1(ReadingWith(stamp, v), block, why));
        QCOMPARE(why, reason);
    }

    // The hold before each block keeps the recorded gaps, divided by the speed, counted from
    // when the last reading was due; a long pause is held no longer than the client waits for a
    // block, a client that falls behind gets its readings at once, and a loop starts again at
    // once.
    void holdsKeepTheRecordedPace() {
        sim::TSimSettings settings;
        settings.Replay.Speed = 2;
        settings.Replay.Loop = true;
        // Recorded at 0, 4 s, 4 s, 64 s, 64.2 s, 64.4 s, and a clock put back.
        for (const std::int64_t t : {0, 4000, 4000, 64000, 64200, 64400, 60000})
            settings.Replay.Records.push_back({QByteArray(Rec1Size, '\0'), t, 0});
        sim::TSimServer server(std::move(settings));
        const auto& records = server.Settings().Replay.Records;
        struct TAsk {
            double AtMs; // when the client asks
            int Record;  // what it gets
            int HoldMs;  // how long it is held
        };
        const TAsk asks[] = {
            {1000, 0, 0},    // the first at once
            {1010, 1, 1990}, // 4 s later at twice the speed: due at 3000
            {3500, 2, 0},    // no gap, and asked after it was due
            {3600, 3, 4400}, // 60 s at twice the speed, held 5 s at the most: due at 8000
            {8050, 4, 50},   // 100 ms after that: due at 8100
            {20000, 5, 0},   // the client fell behind: at once, and the pace starts anew
            {20010, 6, 0},   // a clock put back counts as no pause
            {20020, 0, 0},   // the loop starts again at once
        };
        for (const TAsk& ask : asks) {
            const sim::TReplayRecord* record = nullptr;
            int hold = -1;
            QVERIFY(server.NextReplayAt(ask.AtMs, record, hold));
            QCOMPARE(record, &records[std::size_t(ask.Record)]);
            QCOMPARE(hold, ask.HoldMs);
        }
    }

    void endsAfterTheLastReading() {
        sim::TSimSettings settings;
        settings.Replay.Records.push_back({QByteArray(Rec1Size, '\0'), 0, 2});
        sim::TSimServer server(std::move(settings));
        const sim::TReplayRecord* record = nullptr;
        int hold = -1;
        QVERIFY(server.NextReplay(record, hold));
        QVERIFY(!server.NextReplay(record, hold));
        QVERIFY(!server.NextReplay(record, hold));
    }

    // Files that are no recording, or whose first reading is none or one a record cannot
    // carry: the simulator names the line and the reason and does not start.
    void refusedFiles_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("says");
        const QByteArray& header = LegacyRecordingHeader();
        const QByteArray line = "2026-12-21 10:00:00.000,\"s\",1,2,3,4,5,6,7,8,9,10,11,12\r\n";
        // The line with one piece of it replaced.
        auto with = [&](const char* from, const QByteArray& to) {
            return QByteArray(line).replace(from, to);
        };
        const QByteArray fewer = with(",12\r", "\r");
        const QByteArray word = with(",7,", ",seven,");
        const QByteArray longStamp = with("\"s\"", "\"123456789\"");
        const QByteArray wide = with(",7,", ",-1.23456789012345678901e-4000,");
        QTest::newRow("wrong column count")
            << header + fewer << ": line 2: 13 columns instead of 14";
        QTest::newRow("value no number")
            << header + word << ": line 2: speed \"seven\" is no number";
        QTest::newRow("line of a megabyte")
            << header + QByteArray(1 << 20, '7') << ": line 2: longer than 4096 bytes";
        QTest::newRow("binary bytes")
            << header + QByteArray("\x01\x02\x03\x00", 4) + line << ": line 2: binary byte 0x01";
        QTest::newRow("not a recording") << QByteArray("hello\n") << ": line 1: not the header";
        QTest::newRow("no reading") << header << ": the recording holds no reading";
        QTest::newRow("stamp too long")
            << header + longStamp << ": line 2: the stamp holds 9 characters";
        QTest::newRow("value too wide") << header + wide << ": line 2: speed needs 26 characters";
    }
    void refusedFiles() {
        QFETCH(QByteArray, data);
        QFETCH(QString, says);
        const QString file = WriteFile(QStringLiteral("%1.csv").arg(QTest::currentDataTag()), data);
        SimProcess sim;
        sim.Launch({"--port", "0", "--user", SimProcess::User(), "--replay", file});
        QCOMPARE(sim.WaitExit(), 2);
        const QString log = QString::fromUtf8(sim.Log());
        QVERIFY2(log.contains(file + says), qPrintable(log));
    }

    // A line further on that is no reading, or one a record cannot carry, ends the replay
    // there as the end of the file does: the server answers "NOT", or a loop starts again
    // with the first reading; the log names the line and the reason.
    void badLineLaterEndsTheReplay_data() {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QString>("says");
        const QByteArray line = Line("s9");
        QTest::newRow("wrong column count") << QByteArray(line).replace(",12\r", "\r") << false
                                            << ": line 4: 13 columns instead of 14";
        QTest::newRow("line of a megabyte")
            << QByteArray(1 << 20, '7') << false << ": line 4: longer than 4096 bytes";
        QTest::newRow("stamp too long")
            << QByteArray(line).replace("\"s9\"", "\"123456789\"") << false
            << ": line 4: the stamp holds 9 characters, a record's stamp at most 8";
        QTest::newRow("value no number, looping")
            << QByteArray(line).replace(",7,", ",seven,") << true
            << ": line 4: speed \"seven\" is no number";
    }
    void badLineLaterEndsTheReplay() {
        QFETCH(QByteArray, bad);
        QFETCH(bool, loop);
        QFETCH(QString, says);
        const QString file =
            WriteFile(QStringLiteral("later-%1.csv").arg(QTest::currentDataTag()),
                      LegacyRecordingHeader() + Line("s0") + Line("s1") + bad + Line("s3"));
        SimProcess sim;
        QStringList args{"--replay", file, "--speed", "1000"};
        if (loop)
            args << "--loop";
        QVERIFY2(sim.Start(args), sim.Log().constData());
        SimClient client;
        QVERIFY(client.Open(sim));
        const QStringList served =
            loop ? QStringList{"s0", "s1", "s0", "s1", "s0"} : QStringList{"s0", "s1"};
        for (const QString& stamp : served) {
            const QByteArray block = client.Block();
            QCOMPARE(block.size(), Rec1Size);
            QCOMPARE(Decoded(block).Stamp, stamp);
        }
        if (!loop)
            for (int i = 0; i < 2; ++i) {
                QVERIFY(client.Block().isEmpty());
                QCOMPARE(client.Reply, QByteArray("NOT"));
            }
        const QString log = QString::fromUtf8(sim.Log());
        QVERIFY2(log.contains(file + says), qPrintable(log));
    }

    void replayOptionsGoTogether_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("speed alone")
            << QStringList{"--speed", "2"} << "--speed and --loop go with --replay FILE";
        QTest::newRow("loop alone")
            << QStringList{"--loop"} << "--speed and --loop go with --replay FILE";
        QTest::newRow("speed zero")
            << QStringList{"--replay", "@", "--speed", "0"} << "bad --speed 0 (0.01..10000)";
        QTest::newRow("speed no number")
            << QStringList{"--replay", "@", "--speed", "fast"} << "bad --speed fast";
        QTest::newRow("noise on a replay") << QStringList{"--replay", "@", "--noise", "0.1"}
                                           << "--noise shapes generated readings, not a replay";
        QTest::newRow("no such file")
            << QStringList{"--replay", "/nonexistent/r.csv"} << "/nonexistent/r.csv: ";
    }
    void replayOptionsGoTogether() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const QString good = WriteFile(
            "good.csv", LegacyRecordingHeader() +
                            "2026-12-21 10:00:00.000,\"s\",1,2,3,4,5,6,7,8,9,10,11,12\r\n");
        args.replaceInStrings(QStringLiteral("@"), good);
        SimProcess sim;
        sim.Launch(QStringList{"--port", "0", "--user", SimProcess::User()} + args);
        QCOMPARE(sim.WaitExit(), 2);
        QVERIFY2(QString::fromUtf8(sim.Log()).contains(says), sim.Log().constData());
    }
};

QTEST_MAIN(TestReplay)
#include "tst_replay.moc"
