// Faults of the data server while the console is open and the client polls on its fastest
// timer: the server killed and started again, a late acknowledgement, garbled, cut-off and
// dripped answers. A failed read must change nothing the last good reading left (the record
// buffer, the reading, the gauges, the oscillographs, the spectrum window), the window must go
// on answering its timer, and the session after the fault must read good records again.

#include "ClientMatchers.h"
#include "Common.h"
#include "Dialogs.h"
#include "LineServer.h"
#include "ProgramWindows.h"
#include "Rec1.h"
#include "Rec1Block.h"
#include "SimProcess.h"
#include "TextFormat.h"

#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

namespace {

const QString Request = QStringLiteral("SRV:GET:REC1");
const QString AckWait = "Читаем квитанцию по заявке : " + Request;
const QString NotConnected = QStringLiteral("Клиент еще не подключен к серверу");
const QString BlockTimeOut = QStringLiteral("Команда GET : ОТКАЗ, TimeOut");
const QString BlockDisconnect = QStringLiteral("Команда GET : ОТКАЗ, Disconnect");

// What the client may show for the request that found the server gone, by the step at which
// it found out.
const QStringList GoneServer = {AckWait,
                                "Сервер не реагирует на запрос : " + Request,
                                QStringLiteral("Сервер не отвечает в течении таймаута"),
                                BlockDisconnect,
                                BlockTimeOut,
                                NotConnected};

// How the scripted server answers one request out of the ordinary.
enum class TFault {
    LateInTime,
    LateAck,
    GarbledAck,
    LongAck,
    CutThenClose,
    CutThenSilence,
    Dripped,
    GarbledBlock
};

// What became of the request: answered with its record after all, spoilt with the session
// going on, or spoilt with the server waiting for the client to leave.
enum class TAfter { Served, GoesOn, Ends };

// A whole block of the right size whose stamp and fields are not a record's: high bytes
// that no number conversion takes, but for two fields that convert.
QByteArray GarbledBlock() {
    QByteArray block(Rec1Size, '\0');
    for (int i = 0; i < Rec1Size; ++i)
        block[i] = char(0x80 + (i * 37) % 64);
    const auto put = [&block](int offset, const char* text) {
        block.replace(offset, qsizetype(std::strlen(text)) + 1, QByteArray(text) + '\0');
    };
    put(0, "garbled!");
    put(Rec1ValueOffset(0), "-12.5");
    put(Rec1ValueOffset(3), "1.5E2");
    return block;
}

TAfter Spoil(ServerSession& s, TFault fault, const QByteArray& block) {
    switch (fault) {
    case TFault::GarbledBlock:
        s.Send("YES\r\n" + GarbledBlock());
        return TAfter::GoesOn;
    case TFault::LateInTime:
        // Later than the timer's period, well inside the acknowledgement's wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.Send("YES\r\n" + block);
        return TAfter::Served;
    case TFault::LateAck:
        // The answer comes only once the client has stopped waiting for it.
        s.WaitForClose(10000);
        s.Send("YES\r\n" + block);
        return TAfter::Ends;
    case TFault::GarbledAck:
        s.Send(QByteArray("\0\xff\x13garbled\0bytes\x7f\x01", 17) + "\r\n");
        return TAfter::GoesOn;
    case TFault::LongAck:
        s.Send("YES:" + QByteArray(20000, 'x') + "\r\n");
        return TAfter::GoesOn;
    case TFault::CutThenClose:
        s.Send("YES\r\n" + block.left(Rec1Size / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.Close();
        return TAfter::Ends;
    case TFault::CutThenSilence:
        s.Send("YES\r\n" + block.left(Rec1Size / 2));
        s.WaitForClose(10000);
        return TAfter::Ends;
    case TFault::Dripped:
        // A byte every 30 ms: each well inside the client's wait, the block far beyond it.
        s.Send("YES\r\n");
        s.Drip(block, 30);
        s.WaitForClose(10000);
        return TAfter::Ends;
    }
    return TAfter::Ends;
}

// A data server that logs the client in and answers each request with the simulator's next
// record, except request number faultAt, which the fault spoils.
LineServer::Script FaultyServer(TFault fault, int faultAt) {
    return [fault, faultAt](ServerSession& s) {
        const sim::TSimConfig config = sim::DefaultConfig();
        const auto login = s.ReadLine();
        if (!login || !login->startsWith("CNN:") || !s.Send("YES\r\n"))
            return;
        std::uint64_t seq = 1;
        for (int request = 1;; ++request) {
            const auto line = s.ReadLine(10000);
            if (!line || *line == "DCN")
                return;
            const QByteArray block = sim::Rec1For(config, seq);
            TAfter after = TAfter::Served;
            if (request == faultAt)
                after = Spoil(s, fault, block);
            else if (!s.Send("YES\r\n" + block))
                return;
            if (after == TAfter::Ends)
                return;
            if (after == TAfter::Served)
                ++seq;
        }
    };
}

} // namespace

Q_DECLARE_METATYPE(TFault)

class TestFaults : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run

    // The spectrum window holds the selected sensor's value of every good reading since it
    // was last emptied, in order, and nothing else.
    static void CheckSpectrumWindow(TProgramWindows& w) {
        const int fill = w.Console.SpectrumWindow().FillIndex;
        const int readings = int(w.SelectedValues.size());
        QCOMPARE(fill, readings % 402 - 1);
        const auto first = w.SelectedValues.end() - (fill + 1);
        QVERIFY(
            std::equal(first, w.SelectedValues.end(), w.Console.SpectrumWindow().Samples.begin()));
    }

    // The stamps from the first given on are the records 1, 2, 3... of one session: none lost,
    // none read twice.
    static void CheckConsecutive(const QStringList& stamps, qsizetype first) {
        for (qsizetype i = first; i < stamps.size(); ++i)
            QCOMPARE(stamps[i].toLongLong(), i - first + 1);
    }

    // The failed request changed nothing, the polling went on, and it still does.
    static void CheckFailure(TProgramWindows& w, const QStringList& statuses) {
        QVERIFY(w.Failure);
        QVERIFY2(statuses.contains(w.Failure->Status), qPrintable(w.Failure->Status));
        QVERIFY2(w.Failure->State == w.Failure->LastGood,
                 qPrintable(w.Failure->State.Differences(w.Failure->LastGood)));
        const int ticks = w.Ticks;
        QTRY_VERIFY_WITH_TIMEOUT(w.Ticks >= ticks + 10, 20000);
        QVERIFY2(w.State() == w.LastGood, qPrintable(w.State().Differences(w.LastGood)));
        CheckSpectrumWindow(w);
    }

private slots:
    void init() {
        ResetDecimalSeparator();
        Dialogs.Calls.clear();
    }

    void serverKilledWhilePolling_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("insideBlock");
        QTest::newRow("between requests") << QStringList{} << false;
        // Blocks in four pieces 40 ms apart: the kill comes while one is being read.
        QTest::newRow("inside a block") << QStringList{"--fault", "split", "--delay", "40"} << true;
    }
    void serverKilledWhilePolling() {
        QFETCH(QStringList, args);
        QFETCH(bool, insideBlock);
        SimProcess sim;
        QVERIFY(sim.Start(args));
        TProgramWindows w(Dialogs);
        QVERIFY(LogIn(w.Client, sim));
        const qint64 pid = sim.ProcessId();
        const int killAt = insideBlock ? 10 : 40;
        std::jthread killer; // joined however the test ends
        if (insideBlock)
            w.OnReading = [&] {
                // From another thread, because this one is about to wait for the next block.
                if (w.Readings == killAt)
                    killer = std::jthread([pid] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(70));
                        ::kill(pid_t(pid), SIGKILL);
                    });
            };
        w.StartPolling();
        QTRY_VERIFY_WITH_TIMEOUT(w.Readings >= killAt, 60000);
        if (!insideBlock)
            ::kill(pid_t(pid), SIGKILL);

        QTRY_VERIFY_WITH_TIMEOUT(!w.Client.TCPClient->Connected() &&
                                     w.Client.StatusText(TStatusPanel::Operation) == NotConnected,
                                 30000);
        if (killer.joinable())
            killer.join();
        w.OnReading = nullptr;
        CheckFailure(w, GoneServer);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!LoggedIn(w.Client));
        QVERIFY(MemoLines(w.Client.Memo1).contains("СЕАНС ЗАКОНЧЕН"));
        // Every tick since shows the client's state, as the first failure showed its cause.
        qsizetype lastGood = w.TickStatuses.size() - 1;
        while (lastGood >= 0 && !IsSuccessLine(w.TickStatuses[lastGood]))
            --lastGood;
        const QStringList after = w.TickStatuses.mid(lastGood + 1);
        for (const QString& status : after)
            QVERIFY2(GoneServer.contains(status), qPrintable(status));
        QVERIFY(!after.isEmpty());
        QCOMPARE(after.constLast(), NotConnected);

        // The server comes back on its port, and the user connects again.
        const int before = w.Readings;
        std::vector<Extended> windowAt401;
        w.OnReading = [&] {
            if (w.Console.SpectrumWindow().FillIndex == 400)
                windowAt401 = w.Console.SpectrumWindow().Samples;
        };
        SimProcess restarted;
        restarted.Password = sim.Password;
        restarted.Launch({"--port", QString::number(sim.Port), "--user", SimProcess::User()});
        QCOMPARE(restarted.WaitPort(), sim.Port);
        w.Client.Button1Click();
        QVERIFY(LoggedIn(w.Client));
        // The window that spans the fault completes with the good readings of both sessions.
        QTRY_VERIFY_WITH_TIMEOUT(w.Readings >= 405, 120000);
        w.StopPolling();
        QVERIFY2(w.Mismatches.isEmpty(), qPrintable(w.Mismatches.join('\n')));
        CheckConsecutive(w.Stamps.mid(0, before), 0); // the killed server's, then
        CheckConsecutive(w.Stamps, before);           // the restarted server's from its first
        QVERIFY(std::equal(w.SelectedValues.begin(), w.SelectedValues.begin() + 401,
                           windowAt401.begin(), windowAt401.end()));
        QCOMPARE(w.Console.SpectrumWindow().Spectrum.Length(), 101);
        QCOMPARE(History(*w.Console.HarmonicHistory()).size(), std::size_t(1));
        CheckSpectrumWindow(w);
        QVERIFY(IsSuccessLine(w.Client.StatusText(TStatusPanel::Operation)));

        w.Client.Button2Click();
        QVERIFY(!w.Client.TCPClient->Connected());
        QVERIFY(Dialogs.Calls.empty());
    }

    // An answer later than the timer's period but inside the acknowledgement's wait is read;
    // the ticks that fell due meanwhile are served after it, one request at a time.
    void lateAnswerInTimeIsRead() {
        LineServer server(FaultyServer(TFault::LateInTime, 30));
        TProgramWindows w(Dialogs);
        FillForm(w.Client, server.Port(), SimProcess::User(), QStringLiteral("secret"));
        w.Client.Button1Click();
        QVERIFY(LoggedIn(w.Client));
        w.StartPolling();
        QTRY_VERIFY_WITH_TIMEOUT(w.Readings >= 50, 60000);
        w.StopPolling();
        QVERIFY2(!w.Failure, qPrintable(w.Failure ? w.Failure->Status : QString()));
        QVERIFY2(w.Mismatches.isEmpty(), qPrintable(w.Mismatches.join('\n')));
        CheckConsecutive(w.Stamps, 0);
        CheckSpectrumWindow(w);
        w.Client.Button2Click();
        QVERIFY(Dialogs.Calls.empty());
    }

    // A block of the right size that holds no record is decoded as any block is (fields that
    // do not convert read 0) and shown; the stream stays in step, so the next request reads
    // the next record.
    void garbledBlockIsReadInStep() {
        const int faultAt = 30;
        LineServer server(FaultyServer(TFault::GarbledBlock, faultAt));
        TProgramWindows w(Dialogs);
        std::optional<TReadingState> garbled;
        w.OnReading = [&] {
            if (w.Readings == faultAt)
                garbled = w.State();
        };
        FillForm(w.Client, server.Port(), SimProcess::User(), QStringLiteral("secret"));
        w.Client.Button1Click();
        QVERIFY(LoggedIn(w.Client));
        w.StartPolling();
        QTRY_VERIFY_WITH_TIMEOUT(w.Readings >= faultAt + 20, 60000);
        w.StopPolling();
        QVERIFY2(!w.Failure, qPrintable(w.Failure ? w.Failure->Status : QString()));

        QVERIFY(garbled);
        QCOMPARE(GarbledBlock().size(), Rec1Size);
        QCOMPARE(garbled->Rec1, GarbledBlock());
        QCOMPARE(garbled->Stamp, QStringLiteral("garbled!"));
        std::vector<Extended> values(Rec1ValueCount, 0);
        values[0] = -12.5L;
        values[3] = 150;
        QVERIFY(garbled->Values == values);
        QVERIFY(garbled->FloatingLast == -12.5L); // the console shows what was decoded
        QCOMPARE(w.Mismatches.size(), 1);
        QVERIFY2(w.Mismatches[0].startsWith(QStringLiteral("reading %1 ").arg(faultAt)),
                 qPrintable(w.Mismatches[0]));

        // Before and after it, the records 1, 2, 3... of the session, none lost.
        QStringList stamps = w.Stamps;
        stamps.removeAt(faultAt - 1);
        CheckConsecutive(stamps, 0);
        CheckSpectrumWindow(w);
        QVERIFY(IsSuccessLine(w.Client.StatusText(TStatusPanel::Operation)));
        w.Client.Button2Click();
        QVERIFY(Dialogs.Calls.empty());
    }

    void faultInASession_data() {
        QTest::addColumn<TFault>("fault");
        QTest::addColumn<QStringList>("statuses"); // any of these
        QTest::addColumn<bool>("sessionEnds");
        QTest::newRow("late acknowledgement")
            << TFault::LateAck << QStringList{"Сервер не отвечает в течении таймаута"} << true;
        QTest::newRow("garbled acknowledgement")
            << TFault::GarbledAck << QStringList{AckWait} << false;
        QTest::newRow("over-long acknowledgement")
            << TFault::LongAck << QStringList{AckWait} << false;
        // The server closes 20 ms after the half it sends, inside the short wait for the rest
        // that this test sets; only a machine too busy to deliver the close within that wait
        // makes it a time-out, which is the client's text for that.
        QTest::newRow("block cut short, then closed")
            << TFault::CutThenClose << QStringList{BlockDisconnect, BlockTimeOut} << true;
        QTest::newRow("block cut short, then silence")
            << TFault::CutThenSilence << QStringList{BlockTimeOut} << true;
        QTest::newRow("block dripped") << TFault::Dripped << QStringList{BlockTimeOut} << true;
    }
    void faultInASession() {
        QFETCH(TFault, fault);
        QFETCH(QStringList, statuses);
        QFETCH(bool, sessionEnds);
        const int faultAt = 30;
        LineServer server(FaultyServer(fault, faultAt));
        TProgramWindows w(Dialogs);
        w.Client.BlockReadTimeout = 300; // the wait for the rest of a cut or dripped block
        FillForm(w.Client, server.Port(), SimProcess::User(), QStringLiteral("secret"));
        w.Client.Button1Click();
        QVERIFY(LoggedIn(w.Client));
        w.StartPolling();
        QTRY_VERIFY_WITH_TIMEOUT(w.Failure, 60000);
        QCOMPARE(w.Failure->Readings, faultAt - 1);
        CheckFailure(w, statuses);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w.Client.TCPClient->Connected(), !sessionEnds);
        QCOMPARE(LoggedIn(w.Client), !sessionEnds);

        // The next session, or the same one when it went on, reads good records again.
        SimProcess sim;
        if (sessionEnds) {
            QCOMPARE(w.Client.StatusText(TStatusPanel::Operation), NotConnected);
            QVERIFY(sim.Start());
            QVERIFY(LogIn(w.Client, sim));
        }
        const qsizetype sessionStart = sessionEnds ? w.Stamps.size() : 0;
        QTRY_VERIFY_WITH_TIMEOUT(w.Readings >= faultAt + 20, 60000);
        w.StopPolling();
        CheckConsecutive(w.Stamps.mid(0, sessionStart), 0);
        CheckConsecutive(w.Stamps, sessionStart);
        QVERIFY2(w.Mismatches.isEmpty(), qPrintable(w.Mismatches.join('\n')));
        CheckSpectrumWindow(w);
        QVERIFY(IsSuccessLine(w.Client.StatusText(TStatusPanel::Operation)));
        w.Client.Button2Click();
        QVERIFY(Dialogs.Calls.empty());
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
