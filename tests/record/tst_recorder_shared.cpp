// The recorder's file shared with others: a second program (or recorder) that would record
// into the same file is kept out, lines that another program added are never cut away, and a
// file emptied or overwritten from outside (log rotation) is noticed before the next line.

#include "Common.h"
#include "Dialogs.h"
#include "FileSizeLimit.h"
#include "Recorder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray Contents(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& fileName, const QByteArray& data, QIODevice::OpenMode mode) {
    QFile file(fileName);
    QVERIFY(file.open(mode));
    QCOMPARE(file.write(data), data.size());
}

TReading SomeReading(int n) {
    TReading r;
    r.Stamp = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    for (int i = 0; i < Rec1ValueCount; ++i)
        r.Values[std::size_t(i)] = n * 1.25L - i / 3.0L;
    return r;
}

// The line the recorder writes for SomeReading(n) at a fixed time.
QByteArray LineOf(int n) {
    std::string line;
    AppendRecordLine(line, "2026-12-21 10:00:00.000", 1, SomeReading(n).Stamp,
                     SomeReading(n).Values);
    return QByteArray::fromStdString(line);
}

void RecordLine(TRecorder& recorder, int n) {
    recorder.RecordAt("2026-12-21 10:00:00.000", SomeReading(n));
}

// The stamps of the file's readings; the file must be a whole recording.
QStringList FileStamps(const QString& fileName) {
    TRecordingText text;
    QString error;
    if (!ReadRecording(Contents(fileName), text, error))
        return {QStringLiteral("not a recording: ") + error};
    QStringList stamps;
    for (const TRecordedReading& r : text.Readings)
        stamps << r.Stamp;
    if (text.CutLine != 0)
        stamps << QStringLiteral("cut line %1").arg(text.CutLine);
    return stamps;
}

QStringList Stamps(const QList<int>& readings) {
    QStringList stamps;
    for (const int n : readings)
        stamps << SomeReading(n).Stamp;
    return stamps;
}

// tests/record/record_helper: another program recording into a file.
class THelper {
public:
    explicit THelper(const QString& fileName) {
        Process.start(QStringLiteral(RECORD_HELPER_PATH), {fileName});
        Started = Process.waitForStarted(10000);
    }
    ~THelper() {
        Process.closeWriteChannel();
        if (!Process.waitForFinished(10000))
            Process.kill();
    }
    THelper(const THelper&) = delete;
    THelper& operator=(const THelper&) = delete;

    QString ReadLine() {
        while (!Process.canReadLine() && Process.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(Process.readLine()).trimmed();
    }
    QString Record() {
        Process.write("\n");
        return ReadLine();
    }

    QProcess Process;
    bool Started = false;
};

const QString InUse = QStringLiteral("в файл уже записывает показания другая программа");

} // namespace

class TestRecorderShared : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run
    QTemporaryDir Dir;
    QStringList Messages;

    QString File(const QString& name) const { return Dir.filePath(name); }
    void Report(TRecorder& recorder) {
        recorder.OnFailure = [this](const QString& message) { Messages << message; };
    }

private slots:
    void init() { Messages.clear(); }

    // While one recorder has the file, a second one, in another program or in this one,
    // refuses it and writes nothing; once the first lets it go, it can be opened again.
    void aSecondRecorderIsKeptOut_data() {
        QTest::addColumn<bool>("firstIsOtherProgram");
        QTest::addColumn<bool>("secondIsOtherProgram");
        QTest::newRow("this program, then another") << false << true;
        QTest::newRow("another program, then this one") << true << false;
        QTest::newRow("two recorders in this program") << false << false;
    }
    void aSecondRecorderIsKeptOut() {
        QFETCH(bool, firstIsOtherProgram);
        QFETCH(bool, secondIsOtherProgram);
        const QString name = File(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
        auto first = std::make_unique<TRecorder>();
        std::unique_ptr<THelper> firstHelper;
        QString error;
        if (firstIsOtherProgram) {
            firstHelper = std::make_unique<THelper>(name);
            QVERIFY(firstHelper->Started);
            QCOMPARE(firstHelper->ReadLine(), QStringLiteral("recording"));
        } else {
            QVERIFY2(first->Open(name, error), qPrintable(error));
        }
        const QByteArray before = Contents(name);
        QCOMPARE(before, RecordingHeader());

        if (secondIsOtherProgram) {
            THelper second(name);
            QVERIFY(second.Started);
            QCOMPARE(second.ReadLine(), QStringLiteral("refused: ") + InUse);
        } else {
            TRecorder second;
            QVERIFY(!second.Open(name, error));
            QCOMPARE(error, InUse);
            QVERIFY(!second.IsRecording());
            RecordLine(second, 9); // does nothing
        }
        QCOMPARE(Contents(name), before);

        // The first one records on undisturbed; after it, the file is free again.
        if (firstHelper) {
            QCOMPARE(firstHelper->Record(), QStringLiteral("recorded"));
            QCOMPARE(FileStamps(name), QStringList{"helper"});
            firstHelper.reset();
        } else {
            RecordLine(*first, 1);
            QCOMPARE(FileStamps(name), Stamps({1}));
            first.reset();
        }
        TRecorder later;
        QVERIFY2(later.Open(name, error), qPrintable(error));
    }

    // A write that fails after another program has added lines, or has emptied the file,
    // takes back only the part of its own line that went, and the message says what the file
    // holds.
    void failedWriteKeepsWhatOthersLeft_data() {
        QTest::addColumn<bool>("emptied"); // else lines added
        QTest::addColumn<QList<int>>("readings");
        QTest::addColumn<QString>("left");
        QTest::newRow("lines added by another program")
            << false << QList<int>{1, 2, 21, 22}
            << "В файле остались все строки, записанные до сбоя.";
        QTest::newRow("emptied by another program")
            << true << QList<int>{4}
            << "В файле остались все строки, записанные до сбоя с тех пор, как другая "
               "программа урезала файл.";
    }
    void failedWriteKeepsWhatOthersLeft() {
        QFETCH(bool, emptied);
        QFETCH(QList<int>, readings);
        QFETCH(QString, left);
        const QString name = File(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
        TRecorder recorder;
        Report(recorder);
        QString error;
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        RecordLine(recorder, 1);
        RecordLine(recorder, 2);
        if (emptied) {
            QVERIFY(QFile::resize(name, 0));
            RecordLine(recorder, 4);
        } else {
            Write(name, LineOf(21) + LineOf(22), QIODevice::Append); // a program without the lock
        }
        const QByteArray before = Contents(name);
        {
            FileSizeLimit limit(rlim_t(before.size() + LineOf(3).size() / 2));
            QVERIFY(limit.Active);
            RecordLine(recorder, 3);
        }
        QVERIFY(!recorder.IsRecording());
        QCOMPARE(Contents(name), before);
        QCOMPARE(FileStamps(name), Stamps(readings));
        QCoreApplication::processEvents();
        QCOMPARE(Messages.size(), 1);
        QVERIFY2(Messages[0].endsWith(QStringLiteral("\n") + left), qPrintable(Messages[0]));
    }

    // A file emptied from outside (copytruncate), cut back or overwritten between two readings:
    // the next line goes to a recording again, started with its header, or recording stops and
    // the file is left as the other program made it.
    void fileChangedFromOutsideIsTakenAsFound_data() {
        QTest::addColumn<QByteArray>("made");     // what the file is made meanwhile
        QTest::addColumn<QList<int>>("readings"); // then the file's readings, or
        QTest::addColumn<QString>("stopsWith");   // recording stops with this reason
        QTest::newRow("emptied") << QByteArray() << QList<int>{3} << QString();
        QTest::newRow("cut back into a line")
            << RecordingHeader() + LineOf(1) + LineOf(2).left(30) << QList<int>{1, 3} << QString();
        QTest::newRow("overwritten with other text")
            << QByteArray("my notes\n") << QList<int>{}
            << "прекращена: файл не является записью показаний (line 1: not the header of a "
               "recording) и оставлен как есть";
    }
    void fileChangedFromOutsideIsTakenAsFound() {
        QFETCH(QByteArray, made);
        QFETCH(QList<int>, readings);
        QFETCH(QString, stopsWith);
        const QString name = File(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
        TRecorder recorder;
        Report(recorder);
        QString error;
        QVERIFY2(recorder.Open(name, error), qPrintable(error));
        RecordLine(recorder, 1);
        RecordLine(recorder, 2);
        Write(name, made, QIODevice::WriteOnly | QIODevice::Truncate);
        RecordLine(recorder, 3);
        QCoreApplication::processEvents();
        if (stopsWith.isEmpty()) {
            QVERIFY(recorder.IsRecording());
            QCOMPARE(FileStamps(name), Stamps(readings));
            QVERIFY(Contents(name).startsWith(RecordingHeader()));
            QVERIFY(Messages.isEmpty());
        } else {
            QVERIFY(!recorder.IsRecording());
            QCOMPARE(Contents(name), made);
            QCOMPARE(Messages.size(), 1);
            QVERIFY2(Messages[0].contains(QStringLiteral("\n") + stopsWith),
                     qPrintable(Messages[0]));
        }
    }
};

QTEST_MAIN(TestRecorderShared)
#include "tst_recorder_shared.moc"
