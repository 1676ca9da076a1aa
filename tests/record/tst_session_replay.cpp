// A session against the simulator recorded, then replayed by the simulator to a second run of
// the windows: the second run's log and gauges show the same readings in the same order, its
// own recording equals the first apart from the times, and after the last reading the server
// refuses. A recording cut inside its last line replays up to the line before.

#include "ClientMatchers.h"
#include "Common.h"
#include "Dialogs.h"
#include "Main.h"
#include "Memo.h"
#include "Program.h"
#include "Rec1.h"
#include "Recorder.h"
#include "SimProcess.h"
#include "UserApp01Main.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int Readings = 40;

// What one reading showed: the log's stamp and twelve values, and the eight gauges' values.
struct TShown {
    QStringList Log;
    std::array<Extended, SensorCount> Gauges{};
    bool operator==(const TShown&) const = default;
};

TProgramOptions RunOptions(const QString& recording, Dialogs& dialogs) {
    TProgramOptions options;
    options.UseDialogs = &dialogs;
    options.StoredSettings = false;
    options.RecordFile = recording;
    return options;
}

// One run of the program recording into a file, made as the program's entry makes it.
class TRun {
public:
    TRun(const QString& recording, Dialogs& dialogs)
        : Program(RunOptions(recording, dialogs)), Client(Program.Client()),
          Console(Program.Console()), Opened(Program.Recorder().IsRecording()) {}

    // A press of "Читать"; what the windows show when a reading came.
    std::optional<TShown> Read() {
        const QString before = Client.Reading.Stamp;
        Client.Button3Click();
        const QStringList lines = MemoLines(Client.Memo1);
        if (lines.size() != 15 || !IsSuccessLine(lines[13]))
            return std::nullopt;
        TShown shown;
        shown.Log = lines.mid(0, 1 + Rec1ValueCount);
        for (int i = 0; i < SensorCount; ++i) {
            const TScopeEntry& entry = Console.Registry()[std::size_t(i)];
            shown.Gauges[std::size_t(i)] =
                entry.LineScope() ? entry.LineScope()->Value : entry.RingScope()->Value;
        }
        return shown;
    }

    TProgram Program;
    TClientForm& Client;
    TUserApp01Form& Console;
    const bool Opened;
};

// The lines of a recording with their times left out.
QList<QByteArray> WithoutTimes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
        lines[i] = lines[i].mid(23); // "yyyy-MM-dd HH:mm:ss.zzz"
    return lines;
}

// A recording of readings with these stamps, the n-th reading's values all n + 0.5.
bool WriteRecording(const QString& fileName, const QStringList& stamps) {
    TRecorder recorder;
    QString error;
    if (!recorder.Open(fileName, error))
        return false;
    for (qsizetype n = 0; n < stamps.size(); ++n) {
        TReading r;
        r.Stamp = stamps[n];
        r.Values.fill(Extended(n) + 0.5L);
        recorder.RecordAt("2026-12-21 10:00:00.000", r);
    }
    return recorder.IsRecording();
}

} // namespace

class TestSessionReplay : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run
    QTemporaryDir Dir;

private slots:
    void replayShowsTheSameReadingsInTheSameOrder() {
        const QString first = Dir.filePath("first.csv");
        const QString second = Dir.filePath("second.csv");
        std::vector<TShown> recorded;
        {
            TRun run(first, Dialogs);
            QVERIFY(run.Opened);
            SimProcess sim;
            // Every digit of the vibrometers' doubles, not readings rounded to 1e-6.
            QVERIFY(StartAndLogIn(sim, run.Client, {"--full-precision", "--noise", "0.3"}));
            for (int n = 0; n < Readings; ++n) {
                const std::optional<TShown> shown = run.Read();
                QVERIFY(shown);
                recorded.push_back(*shown);
            }
            run.Client.Button2Click();
        }

        TRun run(second, Dialogs);
        QVERIFY(run.Opened);
        SimProcess sim;
        QVERIFY(StartAndLogIn(sim, run.Client, {"--replay", first}));
        for (int n = 0; n < Readings; ++n) {
            const std::optional<TShown> shown = run.Read();
            QVERIFY(shown);
            QCOMPARE(shown->Log, recorded[std::size_t(n)].Log);
            QVERIFY2(shown->Gauges == recorded[std::size_t(n)].Gauges,
                     qPrintable(QStringLiteral("reading %1").arg(n)));
        }
        // After the last reading the server refuses, and nothing more is recorded.
        QVERIFY(!run.Read());
        QCOMPARE(run.Client.StatusText(TStatusPanel::Operation),
                 QStringLiteral("Сервер отказал в обслуживании команды : SRV:GET:REC1"));
        QVERIFY(LoggedIn(run.Client));
        run.Client.Button2Click();
        run.Program.Recorder().Close();

        const QList<QByteArray> a = WithoutTimes(first);
        QCOMPARE(a.size(), 1 + Readings + 1); // the header, the readings, the empty rest
        QCOMPARE(WithoutTimes(second), a);
    }

    // A recording whose program was killed inside a line: the replay serves every whole line,
    // then refuses.
    void recordingCutShortReplaysItsWholeLines() {
        const QString name = Dir.filePath("cut.csv");
        QVERIFY(WriteRecording(name, {"s0", "s1", "s2"}));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() - 10)); // into the last line's values
        file.close();

        TRun run(Dir.filePath("cut-replayed.csv"), Dialogs);
        SimProcess sim;
        QVERIFY(StartAndLogIn(sim, run.Client, {"--replay", name, "--speed", "100"}));
        for (const QString stamp : {"s0", "s1"}) {
            const std::optional<TShown> shown = run.Read();
            QVERIFY(shown);
            QCOMPARE(shown->Log[0], stamp);
        }
        QVERIFY(!run.Read());
        QVERIFY(sim.Log().contains(": line 4 is cut short and left out"));
        run.Client.Button2Click();
    }

    // With --loop the first reading follows the last.
    void loopStartsAgain() {
        const QString name = Dir.filePath("loop.csv");
        QVERIFY(WriteRecording(name, {"L0", "L1"}));
        TRun run(Dir.filePath("loop-replayed.csv"), Dialogs);
        SimProcess sim;
        QVERIFY(StartAndLogIn(sim, run.Client, {"--replay", name, "--loop"}));
        for (const QString stamp : {"L0", "L1", "L0", "L1", "L0"}) {
            const std::optional<TShown> shown = run.Read();
            QVERIFY(shown);
            QCOMPARE(shown->Log[0], stamp);
        }
        run.Client.Button2Click();
    }
};

QTEST_MAIN(TestSessionReplay)
#include "tst_session_replay.moc"
