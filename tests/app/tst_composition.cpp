// The program as TProgram puts it together: the client window and the hidden console from the
// program's folder, each decoded reading recorded and then shown, a recording that cannot
// start reported once the client window is shown, one that stops reported after the reading
// in hand, and the settings read at start, saved at the end, or left alone.

#include "Common.h"
#include "Dialogs.h"
#include "FileSizeLimit.h"
#include "Main.h"
#include "Memo.h"
#include "Program.h"
#include "Rec1.h"
#include "Rec1Builder.h"
#include "Recording.h"
#include "Settings.h"
#include "UserApp01Main.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray Contents(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TProgramOptions Options(Dialogs& dialogs, bool stored = false, const QString& recordFile = {}) {
    TProgramOptions options;
    options.UseDialogs = &dialogs;
    options.StoredSettings = stored;
    options.RecordFile = recordFile;
    return options;
}

// A block read by the client window, decoded as its request cycle decodes it.
void Decode(TProgram& program, const QByteArray& block) {
    TClientForm& client = program.Client();
    SetRec1Buffer(client.Rec1Buffer, block);
    DecodeRec1(client.Rec1Buffer, client.Reading, client.Memo1, program.Feed());
}

const QByteArray Block = Rec1Block(
    "00000042", {"-12.5", "1.5E2", "3", "4.25", "5", "6", "7", "8", "9", "10", "11", "12"});

} // namespace

class TestComposition : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run
    QTemporaryDir Dir;

    QString SettingsFile() const { return Dir.filePath("config/wingload/wingload.ini"); }

private slots:
    void initTestCase() {
        // Before the first QSettings of this process: Qt keeps the folder it finds then.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath("config")));
        QCOMPARE(SettingsFileName(), SettingsFile());
    }
    void init() {
        Dialogs.Calls.clear();
        QFile::remove(SettingsFile());
    }

    // Both windows, the console hidden and found by "Открыть", the picture from the program's
    // folder, nothing read yet.
    void makesTheWindows() {
        TProgram program(Options(Dialogs));
        QCOMPARE(program.ProgramDir(), GetProgramDir());
        QVERIFY(Dialogs.Calls.empty()); // the picture was there
        QVERIFY(!program.Client().isVisible());
        QVERIFY(!program.Console().isVisible());
        QCOMPARE(Rec1BufferBytes(program.Client().Rec1Buffer), QByteArray(Rec1Size, '\0'));
        QVERIFY(program.Client().Reading.Stamp.isEmpty());
        QCOMPARE(program.Feed().SubscriberCount(), std::size_t(2)); // the recorder, the console
        program.Show();
        QVERIFY(program.Client().isVisible());
        QVERIFY(!program.Console().isVisible());
        program.Client().Button4Click();
        QVERIFY(program.Console().isVisible());
        QVERIFY(Dialogs.Calls.empty());
    }

    // A decoded reading is on file and in the console's spectrum window by the time a later
    // subscriber has it, and the client's log lists it.
    void readingIsRecordedAndShown() {
        const QString name = Dir.filePath("session.csv");
        TProgram program(Options(Dialogs, false, name));
        QVERIFY(program.Recorder().IsRecording());
        int later = 0;
        qsizetype sizeThen = 0;
        std::int32_t fillThen = -2;
        program.Feed().Subscribe([&](const TReading&) {
            ++later;
            sizeThen = Contents(name).size();
            fillThen = program.Console().SpectrumWindow().FillIndex;
        });
        Decode(program, Block);
        QCOMPARE(later, 1);
        QVERIFY(sizeThen > RecordingHeader().size());
        QCOMPARE(fillThen, 0);
        QCOMPARE(double(program.Console().SpectrumWindow().Samples[0]), -12.5);
        QCOMPARE(MemoLines(program.Client().Memo1).value(0), QStringLiteral("00000042"));
        TRecordingText text;
        QString error;
        QVERIFY2(ReadRecording(Contents(name), text, error), qPrintable(error));
        QCOMPARE(text.Readings.size(), std::size_t(1));
        QCOMPARE(text.Readings[0].Stamp, QStringLiteral("00000042"));
        QCOMPARE(double(text.Readings[0].Values[1]), 150.0);
        QVERIFY(Dialogs.Calls.empty());
    }

    // A file it may not record into: the client window comes up first, then the message.
    void recordingThatCannotStartIsReportedOnceShown() {
        const QString folder = Dir.filePath("a-folder");
        QVERIFY(QDir().mkpath(folder));
        TProgram program(Options(Dialogs, false, folder));
        QVERIFY(!program.Recorder().IsRecording());
        QVERIFY(Dialogs.Calls.empty());
        program.Show();
        QVERIFY(program.Client().isVisible());
        QCOMPARE(Dialogs.Calls.size(), std::size_t(1));
        QCOMPARE(Dialogs.Calls[0].MsgKind, TMsgKind::mtError);
        QVERIFY2(
            Dialogs.Calls[0].Text.startsWith(
                QStringLiteral("Не удалось открыть файл для записи показаний:\n%1\n").arg(folder)),
            qPrintable(Dialogs.Calls[0].Text));
        // The readings still go to the console.
        Decode(program, Block);
        QCOMPARE(program.Console().SpectrumWindow().FillIndex, 0);
        QCOMPARE(Dialogs.Calls.size(), std::size_t(1));
    }

    // A write that fails stops the recording; its message comes once the reading has gone to
    // every subscriber, from the event loop.
    void recordingThatStopsIsReportedAfterTheReading() {
        const QString name = Dir.filePath("full.csv");
        TProgram program(Options(Dialogs, false, name));
        QVERIFY(program.Recorder().IsRecording());
        {
            FileSizeLimit limit(rlim_t(RecordingHeader().size()));
            QVERIFY(limit.Active);
            Decode(program, Block);
        }
        QVERIFY(!program.Recorder().IsRecording());
        QCOMPARE(program.Console().SpectrumWindow().FillIndex, 0);
        QVERIFY(Dialogs.Calls.empty());
        QCoreApplication::processEvents();
        QCOMPARE(Dialogs.Calls.size(), std::size_t(1));
        QCOMPARE(Dialogs.Calls[0].MsgKind, TMsgKind::mtError);
        QVERIFY2(Dialogs.Calls[0].Text.startsWith(
                     QStringLiteral("Запись показаний в файл\n%1\nпрекращена: ").arg(name)),
                 qPrintable(Dialogs.Calls[0].Text));
        QCOMPARE(Contents(name), RecordingHeader());
    }

    // Stored settings come back and are saved; the port given over them wins; without stored
    // settings the file is neither read nor written.
    void settings() {
        {
            TProgram program(Options(Dialogs, true));
            QCOMPARE(program.Client().edIP->text(), QStringLiteral("127.0.0.1"));
            program.Client().edIP->setText("bench-7.example.org");
            program.Client().edPort->setText("10123");
            QVERIFY(program.SaveSettings());
        }
        const QByteArray saved = Contents(SettingsFile());
        QVERIFY(saved.contains("bench-7.example.org"));
        {
            TProgramOptions options = Options(Dialogs, true);
            options.Port = "2222";
            TProgram program(options);
            QCOMPARE(program.Client().edIP->text(), QStringLiteral("bench-7.example.org"));
            QCOMPARE(program.Client().edPort->text(), QStringLiteral("2222"));
        }
        {
            TProgram program(Options(Dialogs, false));
            QCOMPARE(program.Client().edIP->text(), QStringLiteral("127.0.0.1"));
            QCOMPARE(program.Client().edPort->text(), QStringLiteral("9099"));
            program.Client().edIP->setText("elsewhere.example.org");
            QVERIFY(program.SaveSettings());
        }
        QCOMPARE(Contents(SettingsFile()), saved);
        QVERIFY(Dialogs.Calls.empty());
    }
};

QTEST_MAIN(TestComposition)
#include "tst_composition.moc"
