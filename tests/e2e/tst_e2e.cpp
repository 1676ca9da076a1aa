// The client window against the simulator process: long runs of requests that must decode
// exactly what the simulator sent, and the simulator's fault modes, each of which must end
// in one of the client's own status texts with the last good block left alone.

#include "ClientMatchers.h"
#include "Common.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Main.h"
#include "ReadingFeed.h"
#include "Rec1.h"
#include "Rec1Block.h"
#include "Rec1Builder.h"
#include "SimProcess.h"
#include "SimSignals.h"
#include "TextFormat.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {

const QString AckWait = "Читаем квитанцию по заявке : SRV:GET:REC1";

void FillForm(TClientForm& form, const SimProcess& sim, const QString& password) {
    FillForm(form, sim.Port, SimProcess::User(), password);
}

// The record the simulator sends as its seq-th block must be what the client now holds.
void CheckRecord(const TClientForm& form, std::uint64_t seq) {
    static const sim::TSimConfig config = sim::DefaultConfig();
    const QByteArray sent = sim::Rec1For(config, seq);
    QCOMPARE(Rec1BufferBytes(form.Rec1Buffer), sent);
    QCOMPARE(form.Reading.Stamp, QString::fromLatin1(sim::StampText(seq).left(8)));
    const sim::TValues values = sim::SimReading(config, seq);
    const QStringList lines = MemoLines(form.Memo1);
    QCOMPARE(lines.size(), 15);
    QCOMPARE(lines[0], form.Reading.Stamp);
    for (int i = 0; i < Rec1ValueCount; ++i) {
        // Exactly the Extended nearest to the text the simulator sent: QCOMPARE on floating point
        // would forgive the last digits.
        const QByteArray text = sim::ValueText(values[i]);
        QVERIFY2(form.Reading.Values[i] == sim::ValueAsRead(values[i]),
                 qPrintable(QString::asprintf("value %d: %.21Lg decoded, %s sent", i,
                                              form.Reading.Values[i], text.constData())));
        // Fixed-notation texts read the same in the log, with the user's separator.
        if (!text.contains('e'))
            QCOMPARE(lines[1 + i], QString::fromLatin1(text).replace('.', DecimalSeparator()));
    }
    QVERIFY2(IsSuccessLine(lines[13]), qPrintable(lines[13]));
    QCOMPARE(lines[14], Rule);
    QCOMPARE(form.StatusText(TStatusPanel::Operation), lines[13]);
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run

private slots:
    void init() {
        ResetDecimalSeparator();
        Dialogs.Calls.clear();
    }
    void cleanup() { ResetDecimalSeparator(); }

    void thousandRequests_data() {
        QTest::addColumn<QChar>("separator");
        QTest::newRow("comma") << QChar(',');
        QTest::newRow("point") << QChar('.');
    }
    void thousandRequests() {
        QFETCH(QChar, separator);
        SetDecimalSeparator(separator);
        SimProcess sim;
        QVERIFY(sim.Start());
        TReadingFeed feed;
        TClientForm form(feed, Dialogs);
        int shown = 0;
        feed.Subscribe([&](const TReading&) { ++shown; });
        QVERIFY(LogIn(form, sim));
        for (std::uint64_t seq = 1; seq <= 1000; ++seq) {
            form.Button3Click();
            CheckRecord(form, seq);
        }
        QCOMPARE(shown, 1000);
        form.Button2Click();
        QVERIFY(!form.TCPClient->Connected());
        QVERIFY(Dialogs.Calls.empty());
    }

    void wrongPassword() {
        SimProcess sim;
        QVERIFY(sim.Start());
        TReadingFeed feed;
        TClientForm form(feed, Dialogs);
        FillForm(form, sim, sim.Password + "x");
        form.Button1Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation), QString("Сервер отказал в подключении"));
        QVERIFY(!form.TCPClient->Connected());
    }

    void loginFaults_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("connected");
        QTest::newRow("refuse") << QStringList{"--fault", "refuse"}
                                << "Сервер отказал в подключении" << false;
        QTest::newRow("silent") << QStringList{"--fault", "silent", "--fault-on", "login"}
                                << "Сервер не отвечает" << false;
        QTest::newRow("late") << QStringList{"--fault", "late", "--fault-on", "login"}
                              << "Сервер не отвечает" << false;
        QTest::newRow("garbage") << QStringList{"--fault", "garbage", "--fault-on", "login"}
                                 << QString() << true;
        QTest::newRow("longline") << QStringList{"--fault", "longline", "--fault-on", "login"}
                                  << "ERROR : Не могу выполнить операцию чтения с сервера" << false;
    }
    void loginFaults() {
        QFETCH(QStringList, args);
        QFETCH(QString, status);
        QFETCH(bool, connected);
        SimProcess sim;
        QVERIFY(sim.Start(args));
        TReadingFeed feed;
        TClientForm form(feed, Dialogs);
        FillForm(form, sim, sim.Password);
        form.Button1Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation), status);
        QCOMPARE(form.TCPClient->Connected(), connected);
        QVERIFY(!LoggedIn(form));
        form.Button2Click();
    }

    void requestFaults_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("statuses"); // any of these
        QTest::addColumn<bool>("connected");
        const QString timeout = "Команда GET : ОТКАЗ, TimeOut";
        const QString disconnect = "Команда GET : ОТКАЗ, Disconnect";
        const QString silent = "Сервер не отвечает в течении таймаута";
        QTest::newRow("silent") << QStringList{"--fault", "silent", "--fault-on", "get"}
                                << QStringList{silent} << false;
        QTest::newRow("late") << QStringList{"--fault", "late", "--fault-on", "get"}
                              << QStringList{silent} << false;
        QTest::newRow("garbage") << QStringList{"--fault", "garbage", "--fault-on", "get"}
                                 << QStringList{AckWait} << true;
        QTest::newRow("longline") << QStringList{"--fault", "longline", "--fault-on", "get"}
                                  << QStringList{AckWait} << true;
        // A block that never comes leaves the stream out of step: the session ends.
        QTest::newRow("noblock") << QStringList{"--fault", "noblock"} << QStringList{timeout}
                                 << false;
        // The simulator closes right after the part of the block it sends, well inside the
        // short wait for the rest that this test sets; only a machine too busy to deliver the
        // close within that wait makes it a time-out, which is the client's text for that.
        QTest::newRow("closemid") << QStringList{"--fault", "closemid"}
                                  << QStringList{disconnect, timeout} << false;
    }
    void requestFaults() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, statuses);
        QFETCH(bool, connected);
        SimProcess sim;
        QVERIFY(sim.Start(args));
        TReadingFeed feed;
        TClientForm form(feed, Dialogs);
        form.Rec1Buffer.fill(0x5A);
        form.Reading = TReading{};
        form.Reading.Stamp = "previous";
        form.BlockReadTimeout = 300;
        FillForm(form, sim, sim.Password);
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        form.Button3Click();
        QVERIFY2(statuses.contains(form.StatusText(TStatusPanel::Operation)),
                 qPrintable(form.StatusText(TStatusPanel::Operation)));
        QCOMPARE(form.TCPClient->Connected(), connected);
        QCOMPARE(LoggedIn(form), connected);
        QCOMPARE(Rec1BufferBytes(form.Rec1Buffer), QByteArray(Rec1Size, char(0x5A)));
        QCOMPARE(form.Reading.Stamp, QString("previous"));
        const QStringList log = MemoLines(form.Memo1);
        if (form.StatusText(TStatusPanel::Operation) != "Сервер не отвечает в течении таймаута")
            QCOMPARE(log.value(log.size() - 1), Rule);
        form.Button2Click();
        QVERIFY(!form.TCPClient->Connected());
    }

    void slowBlocks_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("split") << QStringList{"--fault", "split"};
        QTest::newRow("drip") << QStringList{"--fault", "drip", "--delay", "5"};
    }
    void slowBlocks() {
        QFETCH(QStringList, args);
        SimProcess sim;
        QVERIFY(sim.Start(args));
        TReadingFeed feed;
        TClientForm form(feed, Dialogs);
        QVERIFY(LogIn(form, sim));
        for (std::uint64_t seq = 1; seq <= 3; ++seq) {
            form.Button3Click();
            CheckRecord(form, seq);
        }
        form.Button2Click();
    }

    // A server that writes the acknowledgement and the block apart, with Nagle's algorithm on,
    // sends the block only once the client has acknowledged the first write. The client must
    // acknowledge at once, or every reading waits for its delayed acknowledgement (40 ms on
    // Linux) and polling at 20 ms gets at most 25 readings a second. Counted over two seconds:
    // at most 50 readings for a client that acknowledges late, about 100 for one that
    // acknowledges at once; the bar sits just above the late client's most, so that a busy
    // machine under the sanitizers (some 64 readings seen) still passes.
    void twoWriteServerIsPolledAtTheFullRate() {
        SimProcess sim;
        QVERIFY(sim.Start({"--fault", "nagle"}));
        TReadingFeed feed;
        TClientForm form(feed, Dialogs);
        int shown = 0;
        feed.Subscribe([&](const TReading&) { ++shown; });
        QVERIFY(LogIn(form, sim));
        form.edTimerValue->setText("20");
        form.cboBoxReadTimer->setCurrentIndex(1);
        QTest::qWait(2000);
        form.cboBoxReadTimer->setCurrentIndex(0);
        QVERIFY2(shown >= 56, qPrintable(QString("%1 readings in 2 s").arg(shown)));
        CheckRecord(form, std::uint64_t(shown));
        form.Button2Click();
    }

    // A subscriber that runs an event loop while it has a reading, as a modal dialog does,
    // lets the timer go on reading meanwhile. Each reading read then reaches every subscriber
    // only once every subscriber has had the one before, and as it was decoded, while the
    // window's own Reading has moved on.
    void readingsKeepTheirOrderUnderADialog() {
        static const sim::TSimConfig config = sim::DefaultConfig();
        SimProcess sim;
        QVERIFY(sim.Start());
        TReadingFeed feed;
        TClientForm form(feed, Dialogs);
        QStringList log;
        bool open = false;
        QString heldStamp;
        std::uint64_t lastDecoded = 0; // by the window, when the dialog closed
        feed.Subscribe([&](const TReading& reading) {
            log << "first " + reading.Stamp;
            if (open)
                return;
            open = true;
            form.edTimerValue->setText("20");
            form.cboBoxReadTimer->setCurrentIndex(1);
            QEventLoop dialog;
            QTimer::singleShot(300, &dialog, &QEventLoop::quit);
            dialog.exec();
            form.cboBoxReadTimer->setCurrentIndex(0);
            lastDecoded = form.Reading.Stamp.toULongLong();
            heldStamp = reading.Stamp;
        });
        std::vector<TReading> second;
        feed.Subscribe([&](const TReading& reading) {
            log << "second " + reading.Stamp;
            second.push_back(reading);
        });
        QVERIFY(LogIn(form, sim));
        form.Button3Click();
        QVERIFY2(lastDecoded > 1, qPrintable(QString::number(lastDecoded)));
        QCOMPARE(heldStamp, QString::fromLatin1(sim::StampText(1).left(8)));
        QStringList expected;
        for (std::uint64_t seq = 1; seq <= lastDecoded; ++seq) {
            const QString stamp = QString::fromLatin1(sim::StampText(seq).left(8));
            expected << "first " + stamp << "second " + stamp;
        }
        QCOMPARE(log, expected);
        for (std::size_t n = 0; n < second.size(); ++n) {
            const sim::TValues values = sim::SimReading(config, n + 1);
            for (int i = 0; i < Rec1ValueCount; ++i)
                QVERIFY2(second[n].Values[std::size_t(i)] ==
                             sim::ValueAsRead(values[std::size_t(i)]),
                         qPrintable(QString("reading %1, value %2").arg(n + 1).arg(i)));
        }
        form.Button2Click();
    }

    // The window after a good read, as a new user sees it; WINGLOAD_SCREENSHOT names a file
    // to keep the picture in.
    void windowAfterRead() {
        SimProcess sim;
        QVERIFY(sim.Start());
        TReadingFeed feed;
        TClientForm form(feed, Dialogs);
        form.show();
        QVERIFY(LogIn(form, sim));
        form.Button3Click();
        CheckRecord(form, 1);
        const QImage shot = form.grab().toImage();
        const QString keep = qEnvironmentVariable("WINGLOAD_SCREENSHOT");
        if (!keep.isEmpty())
            QVERIFY(shot.save(keep));
        QCOMPARE(shot.size(), QSize(740, 320));
        const QPoint lamp = form.stxtConnect->geometry().center() + form.Panel1->pos();
        QCOMPARE(FromQColor(shot.pixelColor(lamp)), clLime);
        QCOMPARE(FromQColor(shot.pixelColor(300, 245)), // bare window between the controls
                 clBtnFace);
        QVERIFY(!form.edPSW->displayText().contains(sim.Password));
        form.Button2Click();
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
