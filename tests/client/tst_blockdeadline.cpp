// The result block against a server that sends it in pieces: however it is cut, the block
// gets one time-out as a whole, so that a server sending a byte now and then cannot hold the
// window for minutes, while a block that comes whole in time is read as ever.

#include "Child.h"
#include "ClientFixture.h"
#include "Common.h"
#include "Dialogs.h"
#include "Memo.h"
#include "Rec1.h"
#include "TextFormat.h"

#include <QtTest>

#include <atomic>

namespace {

const QString RequestLine = QStringLiteral("SRV:GET:REC1");
const QString BlockTimeOut = QStringLiteral("Команда GET : ОТКАЗ, TimeOut");
const QString NotConnected = QStringLiteral("Клиент еще не подключен к серверу");

} // namespace

class TestBlockDeadline : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetDecimalSeparator(); }

    // The server acknowledges at once, then sends the block a byte at a time, each well
    // inside the client's time-out.
    void blockInSingleBytes_data() {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("whole"); // else the block's time-out passes first
        // 287 bytes 30 ms apart take over eight seconds, far beyond the 300 ms the block has.
        QTest::newRow("dripped past the time-out") << 30 << 300 << false;
        QTest::newRow("at once") << 0 << 10000 << true;
        // 287 bytes 2 ms apart take some 0.6 s; the time-out leaves room for a machine busy
        // enough under the sanitizers to take ten times that.
        QTest::newRow("2 ms apart") << 2 << 30000 << true;
    }
    void blockInSingleBytes() {
        QFETCH(int, gapMs);
        QFETCH(int, timeoutMs);
        QFETCH(bool, whole);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        int shown = 0;
        feed.Subscribe([&](const TReading&) { ++shown; });
        std::atomic<qsizetype> dripped{-1};
        LineServer server([&dripped, gapMs](ServerSession& s) {
            if (!s.ReadLine() || !s.Send("YES\r\n") || !s.ReadLine())
                return;
            s.Send("YES\r\n");
            dripped = s.Drip(SampleBlock(), gapMs);
            s.WaitForClose(30000);
        });
        TClientForm form(feed, dialogs);
        form.Rec1Buffer.fill(0xAB);
        form.Reading = TReading{};
        form.Reading.Stamp = "previous";
        form.BlockReadTimeout = timeoutMs;
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        form.Button3Click();

        if (whole) {
            QVERIFY2(IsSuccessLine(form.StatusText(TStatusPanel::Operation)),
                     qPrintable(form.StatusText(TStatusPanel::Operation)));
            QCOMPARE(Rec1BufferBytes(form.Rec1Buffer), SampleBlock());
            QCOMPARE(shown, 1);
            QVERIFY(form.TCPClient->Connected());
            // The server's thread counts the last byte once it has gone, which may be after
            // the client has read it.
            QTRY_COMPARE(dripped.load(), qsizetype(Rec1Size));
            form.Button2Click();
            QTRY_VERIFY(server.Finished());
            QCOMPARE(server.Received().mid(1), (QStringList{RequestLine, "DCN"}));
            return;
        }
        // The failed block's own outcome: the session ends, the log says why, the last
        // good reading stays, and the window answers its next request at once.
        QCOMPARE(form.StatusText(TStatusPanel::Operation), BlockTimeOut);
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")),
                 (QStringList{"СЕАНС ЗАКОНЧЕН", "Проблема c ReadBuffer", BlockTimeOut, Rule}));
        QCOMPARE(Rec1BufferBytes(form.Rec1Buffer), QByteArray(Rec1Size, char(0xAB)));
        QCOMPARE(form.Reading.Stamp, QString("previous"));
        QCOMPARE(shown, 0);
        QVERIFY(!form.TCPClient->Connected());
        QVERIFY(!LoggedIn(form)); // the lamp is off
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation), NotConnected);
        QTRY_VERIFY(server.Finished());
        QCOMPARE(server.Received().mid(1), (QStringList{RequestLine, "DCN"}));
        // The client gave up after about a tenth of the block, not once it was all there.
        QTRY_VERIFY(dripped.load() >= 0);
        QVERIFY2(dripped.load() < Rec1Size / 2, qPrintable(QString::number(dripped.load())));
        QVERIFY(dialogs.Calls.empty());
    }
};

QTEST_MAIN(TestBlockDeadline)
#include "tst_blockdeadline.moc"
