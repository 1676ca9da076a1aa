// Sessions in the recording: the session column read back, recordings without it read as
// before with every reading in session 0, session numbers that are none refused, and the
// recorder numbering each login's readings, going on after a file's last session and writing
// a recording without sessions on in its own form.

#include "Common.h"
#include "Recorder.h"
#include "RecordingReader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char* const Time = "2026-12-21 10:00:00.000";

QByteArray Contents(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& fileName, const QByteArray& data) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(fileName));
}

TReading SomeReading(int n) {
    TReading r;
    r.Stamp = QString::number(n);
    for (int i = 0; i < Rec1ValueCount; ++i)
        r.Values[std::size_t(i)] = n + i / 8.0L;
    return r;
}

QByteArray Line(int session, int n) {
    std::string line;
    AppendRecordLine(line, Time, session, SomeReading(n).Stamp, SomeReading(n).Values);
    return QByteArray::fromStdString(line);
}

QList<int> Sessions(const QByteArray& data) {
    TRecordingText text;
    QString error;
    if (!ReadRecording(data, text, error))
        qWarning("%s", qPrintable(error));
    QList<int> sessions;
    for (const TRecordedReading& r : text.Readings)
        sessions.append(r.Session);
    return sessions;
}

} // namespace

class TestRecordingSessions : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;

private slots:
    void sessionColumnReadsBack() {
        const QByteArray data =
            RecordingHeader() + Line(1, 1) + Line(1, 2) + Line(2, 3) + Line(123456789, 4);
        QVERIFY(data.contains("2026-12-21 10:00:00.000,2,\"3\",3,"));
        TRecordingText text;
        QString error;
        QVERIFY2(ReadRecording(data, text, error), qPrintable(error));
        QVERIFY(text.HasSessions);
        QCOMPARE(text.LastSession, 123456789);
        QCOMPARE(Sessions(data), (QList<int>{1, 1, 2, 123456789}));
        QCOMPARE(text.Readings[2].Stamp, QStringLiteral("3"));
        QCOMPARE(double(text.Readings[2].Values[1]), 3.125);
    }

    // A recording made before sessions were recorded reads as it did: session 0 throughout,
    // the stamps and values where they were.
    void recordingWithoutSessionsStillReads() {
        const QByteArray data = LegacyRecordingHeader() + Line(0, 7) + Line(0, 8);
        QVERIFY(data.contains("2026-12-21 10:00:00.000,\"7\",7,"));
        QBuffer buffer;
        buffer.setData(data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        TRecordingReader reader;
        QString error;
        QVERIFY2(reader.Open(&buffer, error), qPrintable(error));
        QVERIFY(!reader.HasSessions());
        TRecordedReading r;
        QCOMPARE(reader.Next(r), TRecordingReader::TStep::Reading);
        QCOMPARE(r.Session, 0);
        QCOMPARE(r.Stamp, QStringLiteral("7"));
        QCOMPARE(reader.ValueText(0), std::string_view("7"));
        QCOMPARE(double(r.Values[4]), 7.5);
        QCOMPARE(reader.Skip(), TRecordingReader::TStep::Reading);
        QCOMPARE(reader.Session(), 0);
        QCOMPARE(reader.Next(r), TRecordingReader::TStep::End);
        // A line with a session under the old header has a column too many.
        TRecordingText text;
        QVERIFY(!ReadRecording(LegacyRecordingHeader() + Line(1, 1), text, error));
    }

    void sessionThatIsNoNumberIsRefused_data() {
        QTest::addColumn<QByteArray>("session");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("leading zero") << QByteArray("01");
        QTest::newRow("sign") << QByteArray("-1");
        QTest::newRow("word") << QByteArray("one");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("quoted") << QByteArray("\"1\"");
        QTest::newRow("too long") << QByteArray("1234567890");
    }
    void sessionThatIsNoNumberIsRefused() {
        QFETCH(QByteArray, session);
        QByteArray bad = Line(1, 2);
        bad.replace(",1,\"2\"", "," + session + ",\"2\"");
        QVERIFY(bad != Line(1, 2));
        TRecordingText text;
        QString error;
        QVERIFY(!ReadRecording(RecordingHeader() + Line(1, 1) + bad, text, error));
        QVERIFY2(error.startsWith(QStringLiteral("line 3: the session")), qPrintable(error));
    }

    // Opening starts the first session; each StartSession that readings follow the next one.
    void recorderNumbersEachLoginsReadings() {
        const QString name = Dir.filePath(QStringLiteral("sessions.csv"));
        TRecorder recorder;
        QString error;
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        QCOMPARE(recorder.Session(), 0);
        recorder.StartSession(); // the login right after the open: still the first session
        recorder.RecordAt(Time, SomeReading(1));
        recorder.RecordAt(Time, SomeReading(2));
        QCOMPARE(recorder.Session(), 1);
        recorder.StartSession();
        recorder.StartSession(); // a login that no reading followed is not counted
        recorder.RecordAt(Time, SomeReading(3));
        QCOMPARE(recorder.Session(), 2);
        recorder.Close();
        QCOMPARE(Sessions(Contents(name)), (QList<int>{1, 1, 2}));

        // Opened again: on after the last session in the file.
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        recorder.RecordAt(Time, SomeReading(4));
        QCOMPARE(recorder.Session(), 3);
        recorder.Close();
        QCOMPARE(Sessions(Contents(name)), (QList<int>{1, 1, 2, 3}));
    }

    // A long recording's last session is found in its last lines alone.
    void longRecordingGoesOnAfterItsLastSession() {
        const QString name = Dir.filePath(QStringLiteral("long.csv"));
        QByteArray data = RecordingHeader();
        for (int n = 0; n < 2000; ++n)
            data += Line(1 + n / 700, n);
        Write(name, data);
        TRecorder recorder;
        QString error;
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        recorder.RecordAt(Time, SomeReading(9));
        recorder.Close();
        QCOMPARE(Contents(name), data + Line(4, 9));
    }

    void recordingWithoutSessionsGoesOnInItsOwnForm() {
        const QString name = Dir.filePath(QStringLiteral("legacy.csv"));
        const QByteArray data = LegacyRecordingHeader() + Line(0, 1);
        Write(name, data);
        TRecorder recorder;
        QString error;
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        recorder.StartSession();
        recorder.RecordAt(Time, SomeReading(2));
        QCOMPARE(recorder.Session(), 0);
        recorder.Close();
        QCOMPARE(Contents(name), data + Line(0, 2));
        QCOMPARE(Sessions(Contents(name)), (QList<int>{0, 0}));
    }
};

QTEST_GUILESS_MAIN(TestRecordingSessions)
#include "tst_recording_sessions.moc"
