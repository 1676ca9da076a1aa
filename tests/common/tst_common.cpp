// The common module and the client window's helpers: stopwatches, program directory, user
// name, the integer edit reader and the reply splitter.

#include "Common.h"

#include "Colors.h"
#include "Controls.h"
#include "Dialogs.h"
#include "TickClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString Off = QString::fromUtf8("Выкл.");
const QString Unchanged = QStringLiteral("<unchanged>");
constexpr TColor Pink = RGB(255, 240, 240);

// A fake tick counter the test moves by hand.
struct FakeTicks {
    std::uint32_t Now = 0;
    FakeTicks() {
        SetTickClockSource([this] { return Now; });
    }
    ~FakeTicks() { SetTickClockSource({}); }
};

} // namespace

class TestCommon : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        SetTickClockFailing(false);
        SetTickClockSource({});
    }

    void stopwatchDifference_data();
    void stopwatchDifference();
    void stopwatchStopTwiceSinceSameStart();
    void stopwatchFailingStart();
    void stopwatchFailingStop();
    void clockFailingStart();
    void clockFailingElapsed();
    void realClockGivesDigits();

    void programDir();
    void userName();
    void emptyBlockAndReading();

    void readIntEdit_data();
    void readIntEdit();
    void readIntEditRestoresWindowColour();
    void readIntEditNoEdit();

    void splitHeadTail_data();
    void splitHeadTail();
};

void TestCommon::stopwatchDifference_data() {
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("now");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << 1000u << 1250u << "250";
    QTest::newRow("zero") << 77u << 77u << "0";
    QTest::newRow("across the wrap") << 0xFFFFFF00u << 0x00000100u << "512";
    QTest::newRow("largest positive") << 0u << 0x7FFFFFFFu << "2147483647";
    QTest::newRow("negative keeps text") << 1000u << 900u << Unchanged;
    QTest::newRow("half the range is negative") << 0u << 0x80000000u << Unchanged;
}

void TestCommon::stopwatchDifference() {
    QFETCH(uint, start);
    QFETCH(uint, now);
    QFETCH(QString, expected);
    FakeTicks ticks;

    // Both variants share the arithmetic; each is checked on its own stopwatch.
    TStopwatch a;
    QString textA = QStringLiteral("old");
    ticks.Now = start;
    StopwatchStart(a, textA);
    QCOMPARE(textA, QString());
    QCOMPARE(a.StartTime, std::uint32_t(start));
    QCOMPARE(a.Off, std::int16_t(0));
    ticks.Now = now;
    textA = Unchanged;
    StopwatchStop(a, textA);
    QCOMPARE(textA, expected);
    QCOMPARE(a.StopTime, std::uint32_t(now));

    TStopwatch b;
    ticks.Now = start;
    ClockStart(b);
    QCOMPARE(b.StartTime, std::uint32_t(start));
    ticks.Now = now;
    QString textB = Unchanged;
    ClockElapsed(b, textB);
    QCOMPARE(textB, expected);
    QCOMPARE(b.StopTime, std::uint32_t(now));
}

void TestCommon::stopwatchStopTwiceSinceSameStart() {
    FakeTicks ticks;
    TStopwatch w;
    QString text;
    ticks.Now = 5000;
    StopwatchStart(w, text);
    ticks.Now = 5040;
    StopwatchStop(w, text);
    QCOMPARE(text, QStringLiteral("40"));
    ticks.Now = 5100;
    StopwatchStop(w, text);
    QCOMPARE(text, QStringLiteral("100"));
    QCOMPARE(w.StartTime, 5000u);
    QCOMPARE(w.StopTime, 5100u);

    TStopwatch c;
    ticks.Now = 10;
    ClockStart(c);
    ticks.Now = 30;
    ClockElapsed(c, text);
    QCOMPARE(text, QStringLiteral("20"));
    ticks.Now = 45;
    ClockElapsed(c, text);
    QCOMPARE(text, QStringLiteral("35"));
}

void TestCommon::stopwatchFailingStart() {
    FakeTicks ticks;
    TStopwatch w;
    QString text = QStringLiteral("old");
    SetTickClockFailing(true);
    StopwatchStart(w, text);
    QCOMPARE(text, Off);
    QVERIFY(w.Off != 0);

    // Off: the stop leaves the text alone, even once the counter works again.
    SetTickClockFailing(false);
    text = Unchanged;
    StopwatchStop(w, text);
    QCOMPARE(text, Unchanged);

    // The next good start clears the switch.
    ticks.Now = 100;
    StopwatchStart(w, text);
    QCOMPARE(text, QString());
    QCOMPARE(w.Off, std::int16_t(0));
    ticks.Now = 160;
    StopwatchStop(w, text);
    QCOMPARE(text, QStringLiteral("60"));
}

void TestCommon::stopwatchFailingStop() {
    FakeTicks ticks;
    TStopwatch w;
    QString text;
    ticks.Now = 100;
    StopwatchStart(w, text);
    SetTickClockFailing(true);
    StopwatchStop(w, text);
    QCOMPARE(text, Off);
    QVERIFY(w.Off != 0);
    QCOMPARE(w.StopTime, 0u);
}

void TestCommon::clockFailingStart() {
    FakeTicks ticks;
    TStopwatch w;
    SetTickClockFailing(true);
    ClockStart(w);
    QVERIFY(w.Off != 0);
    SetTickClockFailing(false);
    QString text = Unchanged;
    ClockElapsed(w, text);
    QCOMPARE(text, QStringLiteral("-1"));

    ticks.Now = 7;
    ClockStart(w);
    QCOMPARE(w.Off, std::int16_t(0));
    ticks.Now = 19;
    ClockElapsed(w, text);
    QCOMPARE(text, QStringLiteral("12"));
}

void TestCommon::clockFailingElapsed() {
    FakeTicks ticks;
    TStopwatch w;
    ticks.Now = 1;
    ClockStart(w);
    SetTickClockFailing(true);
    QString text = Unchanged;
    ClockElapsed(w, text);
    QCOMPARE(text, QStringLiteral("-1"));
    QVERIFY(w.Off != 0);
}

void TestCommon::realClockGivesDigits() {
    TStopwatch w;
    QString text = Unchanged;
    StopwatchStart(w, text);
    QCOMPARE(text, QString());
    StopwatchStop(w, text);
    bool ok = false;
    QVERIFY(text.toInt(&ok) >= 0 && ok);
}

void TestCommon::programDir() {
    const QString dir = GetProgramDir();
    QVERIFY(!dir.isEmpty());
    QVERIFY(!dir.endsWith(QLatin1Char('/')));
    QCOMPARE(dir, QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    QVERIFY(QFileInfo::exists(dir + QLatin1Char('/') +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void TestCommon::userName() {
    const passwd* pw = getpwuid(geteuid());
    QVERIFY(pw && pw->pw_name);
    QCOMPARE(GetWindowsUserName(), QString::fromLocal8Bit(pw->pw_name));
}

// What a client window starts with before its first block: 287 zero bytes and an empty reading.
void TestCommon::emptyBlockAndReading() {
    const TRec1Block block{};
    QCOMPARE(block.size(), std::size_t(287));
    for (std::uint8_t b : block)
        QCOMPARE(b, std::uint8_t(0));
    const TReading reading;
    QCOMPARE(reading.Values.size(), std::size_t(12));
    for (Extended v : reading.Values)
        QCOMPARE(v, Extended(0));
    QVERIFY(reading.Stamp.isEmpty());
}

void TestCommon::readIntEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<bool>("message");
    // The edit starts yellow with the value 7, so that every change shows.
    const uint yellow = clYellow;
    QTest::newRow("blanks around") << "  42 " << true << 42 << uint(clWindow) << false;
    QTest::newRow("control characters around") << "\t-5\r\n"
                                               << true << -5 << uint(clWindow) << false;
    QTest::newRow("empty") << "" << true << 0 << yellow << false;
    QTest::newRow("all blank") << "   " << true << 0 << yellow << false;
    QTest::newRow("letters") << "4x" << false << 7 << uint(Pink) << true;
    QTest::newRow("fraction") << "1.5" << false << 7 << uint(Pink) << true;
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1) << uint(clWindow)
                              << false;
    QTest::newRow("overflow") << "2147483648" << false << 7 << uint(Pink) << true;
}

void TestCommon::readIntEdit() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(uint, colour);
    QFETCH(bool, message);
    ScriptedDialogs dialogs;
    QLineEdit edit;
    SetControlColor(&edit, clYellow);
    edit.setText(text);
    std::int32_t v = 7;
    QCOMPARE(ReadIntEdit(&edit, v, dialogs), ok);
    QCOMPARE(v, value);
    QCOMPARE(uint(ControlColor(&edit)), colour);
    if (message) {
        QCOMPARE(dialogs.Calls.size(), std::size_t(1));
        QCOMPARE(dialogs.Calls[0].What, ScriptedDialogs::Kind::Message);
        QCOMPARE(dialogs.Calls[0].MsgKind, TMsgKind::mtPlain);
        QCOMPARE(dialogs.Calls[0].Buttons, TMsgButtons::mbOK);
        QCOMPARE(dialogs.Calls[0].Text,
                 QString::fromUtf8("Не могу преобразовать в целое число со знаком"));
    } else {
        QVERIFY(dialogs.Calls.empty());
    }
}

void TestCommon::readIntEditRestoresWindowColour() {
    ScriptedDialogs dialogs;
    QLineEdit edit;
    std::int32_t v = 3;
    edit.setText(QStringLiteral("4x"));
    QVERIFY(!ReadIntEdit(&edit, v, dialogs));
    QCOMPARE(ControlColor(&edit), Pink);
    QCOMPARE(v, 3);
    // Clearing the edit keeps the warning tint; a good number takes it away.
    edit.setText(QString());
    QVERIFY(ReadIntEdit(&edit, v, dialogs));
    QCOMPARE(ControlColor(&edit), Pink);
    QCOMPARE(v, 0);
    edit.setText(QStringLiteral("12"));
    QVERIFY(ReadIntEdit(&edit, v, dialogs));
    QCOMPARE(v, 12);
    QCOMPARE(ControlColor(&edit), clWindow);
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(dialogs.MessageTexts().size(), 1);
}

void TestCommon::readIntEditNoEdit() {
    ScriptedDialogs dialogs;
    std::int32_t v = 5;
    QVERIFY(!ReadIntEdit(nullptr, v, dialogs));
    QCOMPARE(v, 5);
    QVERIFY(dialogs.Calls.empty());
}

void TestCommon::splitHeadTail_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::newRow("no colon") << "YES"
                              << "YES"
                              << "";
    QTest::newRow("blanks around") << "  YES:ok  "
                                   << "YES"
                                   << "ok";
    QTest::newRow("colon last") << "YES:"
                                << "YES"
                                << "";
    QTest::newRow("colon first") << ":x"
                                 << ""
                                 << "x";
    QTest::newRow("first colon splits") << "a:b:c"
                                        << "a"
                                        << "b:c";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("inner blanks kept") << "\tNOT : why \r\n"
                                       << "NOT "
                                       << " why";
}

void TestCommon::splitHeadTail() {
    QFETCH(QString, text);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QString h = QStringLiteral("old head");
    SplitHeadTail(text, h);
    QCOMPARE(h, head);
    QCOMPARE(text, tail);
}

QTEST_MAIN(TestCommon)
#include "tst_common.moc"
