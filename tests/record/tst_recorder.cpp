// The recorder on real files: each decoded reading becomes one line as it arrives, a failed
// read writes nothing, files it cannot or must not write are refused, and a full disk stops
// it with one message and a file of whole lines.

#include "ClientMatchers.h"
#include "Common.h"
#include "Dialogs.h"
#include "FileSizeLimit.h"
#include "Main.h"
#include "Rec1.h"
#include "Rec1Builder.h"
#include "Recorder.h"
#include "SimProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray Contents(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& fileName, const QByteArray& data) {
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// Reads the file back as a recording; it must be a whole one.
TRecordingText ReadBack(const QString& fileName) {
    TRecordingText text;
    QString error;
    if (!ReadRecording(Contents(fileName), text, error))
        qWarning("%s", qPrintable(error));
    return text;
}

TReading SomeReading(int n) {
    TReading r;
    r.Stamp = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    for (int i = 0; i < Rec1ValueCount; ++i)
        r.Values[std::size_t(i)] = n * 1.25L - i / 3.0L;
    return r;
}

// A reading whose stamp holds a line break, as a stamp may.
TReading BrokenStampReading(int n) {
    TReading r = SomeReading(n);
    r.Stamp = QStringLiteral("a\r\n%1").arg(n % 100000);
    return r;
}

// n recorded lines, every third one's stamp with a line break: a long recording's body.
QByteArray Lines(int n) {
    std::string lines;
    for (int i = 1; i <= n; ++i) {
        const TReading r = i % 3 == 0 ? BrokenStampReading(i) : SomeReading(i);
        AppendRecordLine(lines, "2026-12-21 10:00:00.000", 1, r.Stamp, r.Values);
    }
    return QByteArray::fromStdString(lines);
}

constexpr int LongRecordingLines = 1000; // some 300 kB

} // namespace

class TestRecorder : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run
    QTemporaryDir Dir;

    QString File(const QString& name) const { return Dir.filePath(name); }

private slots:
    void init() { Dialogs.Calls.clear(); }

    // The road of a reading: the decoder publishes it to the feed, whose first subscriber, the
    // recorder, records it before the console shows it, and the line holds what the decoder
    // left in the reading.
    void decodedReadingIsRecordedBeforeItIsShown() {
        const QString name = File("decoded.csv");
        TRecorder recorder;
        QString error;
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        QCOMPARE(Contents(name), RecordingHeader());
        int shown = 0;
        qsizetype sizeWhenShown = 0;
        TReadingFeed feed;
        SubscribeRecorder(feed, recorder);
        feed.Subscribe([&](const TReading&) {
            ++shown;
            sizeWhenShown = Contents(name).size();
        });
        const TRec1Block block =
            Rec1BufferOf(Rec1Block("a,\"b\"\r\n", {"-12.5", "1.5E2", "12,5", "", "0.1",
                                                   "12345678901234567890123", "-0", "7"}));
        TReading reading;
        DecodeRec1(block, reading, nullptr, feed);
        QCOMPARE(shown, 1);
        QVERIFY(sizeWhenShown > RecordingHeader().size()); // on the file before it is shown
        const TRecordingText text = ReadBack(name);
        QCOMPARE(text.Readings.size(), std::size_t(1));
        QCOMPARE(text.Readings[0].Stamp, reading.Stamp);
        for (int i = 0; i < Rec1ValueCount; ++i)
            QCOMPARE(text.Readings[0].Values[std::size_t(i)], reading.Values[std::size_t(i)]);
        // The time is the local time of now, with milliseconds.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(std::abs(text.Readings[0].TimeMs - now) < 60000);
    }

    // A request that does not end in a whole block decodes nothing and records nothing.
    void failedReadWritesNothing_data() {
        QTest::addColumn<QStringList>("fault");
        QTest::newRow("closed inside the block") << QStringList{"--fault", "closemid"};
        QTest::newRow("no block after YES") << QStringList{"--fault", "noblock"};
        QTest::newRow("garbage for YES") << QStringList{"--fault", "garbage", "--fault-on", "get"};
    }
    void failedReadWritesNothing() {
        QFETCH(QStringList, fault);
        const QString name = File(QStringLiteral("failed-%1.csv").arg(QTest::currentDataTag()));
        TRecorder recorder;
        QString error;
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        int shown = 0;
        TReadingFeed feed;
        SubscribeRecorder(feed, recorder);
        feed.Subscribe([&](const TReading&) { ++shown; });
        SimProcess sim;
        TClientForm form(feed, Dialogs);
        form.BlockReadTimeout = 1000;
        QVERIFY(StartAndLogIn(sim, form, fault));
        form.Button3Click();
        QCOMPARE(shown, 0);
        QCOMPARE(Contents(name), RecordingHeader());
    }

    // A recording goes on where it ended, short or long; a line a killed run left unfinished
    // is cut off first, so that the new line does not run into it.
    void continuesARecordingCutShort_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QByteArray>("cut"); // what the killed run left after its whole lines
        const QByteArray midStamp = "2026-12-21 10:00:00.400,\"000\r\n00";
        QTest::newRow("killed mid-stamp") << 2 << midStamp;
        QTest::newRow("long, killed mid-stamp") << LongRecordingLines << midStamp;
        QTest::newRow("long, killed after a line break in the stamp")
            << LongRecordingLines << QByteArray("2026-12-21 10:00:00.400,\"a,\"\"b\"\"\r\n");
        QTest::newRow("long, killed between CR and LF")
            << LongRecordingLines << Lines(1).left(Lines(1).size() - 1);
        QTest::newRow("long, killed at the first byte") << LongRecordingLines << QByteArray("2");
        QTest::newRow("long, whole") << LongRecordingLines << QByteArray();
    }
    void continuesARecordingCutShort() {
        QFETCH(int, lines);
        QFETCH(QByteArray, cut);
        const QString name = File(QStringLiteral("continued-%1.csv").arg(QTest::currentDataTag()));
        const QByteArray whole = RecordingHeader() + Lines(lines);
        Write(name, whole + cut);
        TRecorder second;
        QString error;
        QVERIFY2(second.Open(name, error), qPrintable(error));
        second.RecordAt("2026-12-21 11:00:00.000", SomeReading(lines + 1));
        const TRecordingText text = ReadBack(name);
        QCOMPARE(text.CutLine, 0);
        QCOMPARE(text.Readings.size(), std::size_t(lines + 1));
        QCOMPARE(text.Readings.back().Stamp, SomeReading(lines + 1).Stamp);
        QVERIFY(Contents(name).startsWith(whole));
    }

    // Files the recorder cannot write, or that hold something else, are refused and left as
    // they were.
    void refusesWhatItMustNotWrite_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents"); // written first, when the name is a file
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such folder") << "missing/r.csv" << QByteArray() << "";
        QTest::newRow("a folder") << "." << QByteArray() << "";
        QTest::newRow("other text") << "notes.txt" << QByteArray("my notes\n")
                                    << "файл не является записью показаний (line 1: not the "
                                       "header of a recording) и оставлен как есть";
        QTest::newRow("broken recording")
            << "broken.csv" << RecordingHeader() + "x\r\n"
            << "файл не является записью показаний (line 2: 1 columns instead of 15) и "
               "оставлен как есть";
        QByteArray wrongHeader = RecordingHeader();
        wrongHeader.replace("speed", "sped");
        QTest::newRow("long, a wrong header")
            << "wrong-header.csv" << wrongHeader + Lines(LongRecordingLines)
            << "файл не является записью показаний (line 1: not the header of a recording) и "
               "оставлен как есть";
        QTest::newRow("long, broken at its end")
            << "broken-end.csv" << RecordingHeader() + Lines(LongRecordingLines) + "x\r\n"
            << "";
    }
    void refusesWhatItMustNotWrite() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        const QString path = File(name);
        if (!contents.isEmpty())
            Write(path, contents);
        TRecorder recorder;
        QString error;
        QVERIFY(!recorder.Open(path, error));
        QVERIFY(!error.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(error, reason);
        QVERIFY(!recorder.IsRecording());
        recorder.Record(SomeReading(1)); // does nothing
        if (!contents.isEmpty())
            QCOMPARE(Contents(path), contents);
        QVERIFY(!QFile::exists(File("missing")));
    }

    void unwritableFileIsRefused() {
        const QString path = File("readonly.csv");
        Write(path, RecordingHeader());
        QFile::setPermissions(path, QFile::ReadOwner);
        if (::geteuid() == 0)
            QSKIP("root writes any file");
        TRecorder recorder;
        QString error;
        QVERIFY(!recorder.Open(path, error));
        QVERIFY(!error.isEmpty());
    }

    // A full disk: the line that did not fit is taken back whole, one message comes after the
    // reading has been shown, recording stops and the readings go on to the console.
    void fullDiskKeepsWholeLinesAndReportsOnce() {
        const QString name = File("full.csv");
        TRecorder recorder;
        QString error;
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        recorder.OnFailure = [this](const QString& message) {
            Dialogs.Message(TMsgKind::mtError, message, TMsgButtons::mbOK, QString());
        };
        std::string line;
        AppendRecordLine(line, "2026-12-21 10:00:00.000", 1, SomeReading(1).Stamp,
                         SomeReading(1).Values);
        int shown = 0;
        TReadingFeed feed;
        SubscribeRecorder(feed, recorder);
        feed.Subscribe([&](const TReading&) { ++shown; });
        {
            FileSizeLimit limit(
                rlim_t(RecordingHeader().size() + 2 * line.size() + line.size() / 2));
            QVERIFY(limit.Active);
            for (int n = 1; n <= 10; ++n)
                feed.Publish(SomeReading(n));
        }
        QCOMPARE(shown, 10);
        QVERIFY(!recorder.IsRecording());
        QVERIFY(Dialogs.Calls.empty()); // not inside the reading cycle
        QCoreApplication::processEvents();
        QCOMPARE(Dialogs.Calls.size(), std::size_t(1));
        QCOMPARE(Dialogs.Calls[0].MsgKind, TMsgKind::mtError);
        QVERIFY2(Dialogs.Calls[0].Text.startsWith(
                     QStringLiteral("Запись показаний в файл\n%1\nпрекращена: ").arg(name)),
                 qPrintable(Dialogs.Calls[0].Text));
        const QByteArray data = Contents(name);
        TRecordingText text;
        QVERIFY2(ReadRecording(data, text, error), qPrintable(error));
        QCOMPARE(text.Readings.size(), std::size_t(2));
        QCOMPARE(text.CutLine, 0);
        QCOMPARE(text.WholeEnd, data.size());
        QCOMPARE(text.Readings[1].Stamp, SomeReading(2).Stamp);
        // Nothing more is written, and no second message comes.
        feed.Publish(SomeReading(11));
        QCoreApplication::processEvents();
        QCOMPARE(Dialogs.Calls.size(), std::size_t(1));
        QCOMPARE(Contents(name), data);
    }
};

QTEST_MAIN(TestRecorder)
#include "tst_recorder.moc"
