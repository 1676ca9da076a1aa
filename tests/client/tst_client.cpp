// The client window against a scripted server on 127.0.0.1: connecting, logging in, the
// request cycle with its failures, polling, the timer field and closing the window.

#include "Child.h"
#include "ClientFixture.h"
#include "Common.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Memo.h"
#include "ReadingFeed.h"
#include "Rec1.h"
#include "TextFormat.h"
#include "TickClock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

const QString RequestLine = "SRV:GET:REC1";
const QString Reading1 = "Читаем квитанцию по заявке : SRV:GET:REC1";
const QString InputOverflowText = "ERROR : Переполнен входной буфер: сервер прислал лишние данные";

// A previous reading that a failed request must leave as it was.
void SetPreviousReading(TClientForm& form) {
    form.Rec1Buffer.fill(0xAB);
    form.Reading = TReading{};
    form.Reading.Stamp = "previous";
    form.Reading.Values[chVibrometer0] = 99;
}

void CheckPreviousReading(const TClientForm& form) {
    QCOMPARE(Rec1BufferBytes(form.Rec1Buffer), QByteArray(287, char(0xAB)));
    QCOMPARE(form.Reading.Stamp, QString("previous"));
    QCOMPARE(double(form.Reading.Values[chVibrometer0]), 99.0);
}

void CheckSampleDecoded(const TClientForm& form) {
    QCOMPARE(Rec1BufferBytes(form.Rec1Buffer), SampleBlock());
    QCOMPARE(form.Reading.Stamp, QString("12:00:01"));
    QCOMPARE(double(form.Reading.Values[chVibrometer0]), -12.5);
    QCOMPARE(double(form.Reading.Values[chVibrometer1]), 150.0);
    QCOMPARE(double(form.Reading.Values[chFlightTime]), 12.0);
    const QStringList lines = MemoLines(Child<TMemo>(form, "Memo1"));
    QCOMPARE(lines.size(), 15);
    QCOMPARE(lines[0], QString("12:00:01"));
    QCOMPARE(lines[3], QString("3"));
    QVERIFY2(IsSuccessLine(lines[13]), qPrintable(lines[13]));
    QCOMPARE(lines[14], Rule);
    QCOMPARE(form.StatusText(TStatusPanel::Operation), lines[13]);
}

// Puts a fake tick counter in place for as long as it lives.
class FakeTickCounter {
public:
    explicit FakeTickCounter(std::function<std::uint32_t()> source) {
        SetTickClockSource(std::move(source));
    }
    ~FakeTickCounter() { SetTickClockSource({}); }
    FakeTickCounter(const FakeTickCounter&) = delete;
    FakeTickCounter& operator=(const FakeTickCounter&) = delete;
};

// Records the text of a status panel each time it is painted, which shows what the user
// sees while the window is blocked in a request.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* panel) : Panel(panel) { panel->installEventFilter(this); }
    QStringList Texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Panel && event->type() == QEvent::Paint &&
            (Texts.isEmpty() || Texts.last() != Panel->text()))
            Texts << Panel->text();
        return false;
    }

private:
    QLabel* Panel;
};

} // namespace

class TestClient : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetDecimalSeparator(); }

    void startsAsDesigned() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        QCOMPARE(form.objectName(), QString("ClientForm"));
        QCOMPARE(form.windowTitle(), QString("ОТЛАДКА клиента консоли  ( Версия 2.01 - Отладка )"));
        QCOMPARE(form.size(), QSize(740, 320));
        QCOMPARE(form.minimumSize(), QSize(740, 320));
        QCOMPARE(Child<QLineEdit>(form, "edIP")->text(), QString("127.0.0.1"));
        QCOMPARE(Child<QLineEdit>(form, "edPort")->text(), QString("9099"));
        QCOMPARE(Child<QLineEdit>(form, "edName")->text(), GetWindowsUserName());
        QVERIFY(Child<QLineEdit>(form, "edPSW")->text().isEmpty());
        QCOMPARE(Child<QLineEdit>(form, "edPSW")->echoMode(), QLineEdit::Password);
        QCOMPARE(Child<QLabel>(form, "StaticText1")->text(), " " + TcpClient::Version());
        QCOMPARE(Child<QLineEdit>(form, "edIP")->geometry(), QRect(9, 62, 208, 21));
        QCOMPARE(Child<TMemo>(form, "Memo1")->geometry(), QRect(488, 35, 231, 198));
        QCOMPARE(Child<QStatusBar>(form, "StatusBar1")->geometry(), QRect(1, 28, 730, 20));
        QCOMPARE(Child<QFrame>(form, "Panel2")->geometry(), QRect(0, 271, 740, 49));
        QTest::keyClicks(Child<TMemo>(form, "Memo1"), "typed"); // the log takes no typing
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{QString()});
        QCOMPARE(Child<QTimer>(form, "Timer2")->interval(), 200);
        QVERIFY(Child<QTimer>(form, "Timer2")->isActive());
        QCOMPARE(Child<QComboBox>(form, "cbBoxCMD")->count(), 1);
        QCOMPARE(Child<QComboBox>(form, "cbBoxCMD")->currentIndex(), 0);
        QCOMPARE(Child<QComboBox>(form, "cboBoxReadTimer")->currentIndex(), 0);
        QCOMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
        QCOMPARE(form.findChild<QLineEdit*>("edTimerValue"),
                 Child<QLineEdit>(form, "edTimerValue"));
    }

    // Every control of the window: its kind, owner panel, place and caption. A width of -1
    // means the control takes the size of its caption.
    void controlTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, const char* kind, const char* panel, QRect place,
                      const QString& text) {
            QTest::newRow(name) << QString(name) << QString(kind) << QString(panel) << place
                                << text;
        };
        const QString any = QStringLiteral("<any>");
        row("Label12", "label", "Panel1", {16, 18, -1, -1}, "Версия INDY компонентов");
        row("StaticText1", "static", "Panel1", {168, 16, 97, 17}, any);
        row("Label2", "label", "Panel1", {13, 43, -1, -1}, "IP или NetBIO или DNS - Адрес сервера");
        row("edIP", "edit", "Panel1", {9, 62, 208, 21}, "127.0.0.1");
        row("Label3", "label", "Panel1", {224, 43, -1, -1}, "Порт на сервере");
        row("edPort", "edit", "Panel1", {225, 61, 85, 21}, "9099");
        row("Label4", "label", "Panel1", {11, 87, -1, -1}, "Имя пользователя");
        row("edName", "edit", "Panel1", {10, 102, 137, 21}, any);
        row("Label5", "label", "Panel1", {157, 88, -1, -1}, "Пароль");
        row("edPSW", "edit", "Panel1", {155, 102, 214, 21}, "");
        row("Button1", "button", "Panel1", {377, 47, 89, 22}, "Connect");
        row("Label6", "label", "Panel1", {399, 47, 66, 13}, "Online");
        row("stxtConnect", "static", "Panel1", {378, 77, 16, 16}, "");
        row("Button2", "button", "Panel1", {378, 102, 89, 22}, "Disconnect");
        row("Label9", "label", "Panel1", {16, 131, -1, -1},
            "Выбор консоли отображения полетной или технической информации");
        row("cbBoxCMD", "list", "Panel1", {16, 150, 353, 21},
            " Вибрации на плоскостях самолета ( REC1 )");
        row("Button4", "button", "Panel1", {377, 150, 91, 22}, "Открыть");
        row("Label10", "label", "Panel1", {16, 183, -1, -1}, "Режим выборки ");
        row("cboBoxReadTimer", "list", "Panel1", {16, 198, 137, 21}, "Выборка по кнопке");
        row("Label11", "label", "Panel1", {160, 183, -1, -1}, "Темп (msec)");
        row("edTimerValue", "edit", "Panel1", {160, 198, 65, 21}, "200");
        row("Button3", "button", "Panel1", {232, 198, 73, 22}, "Читать");
        row("Label1", "label", "Panel1", {488, 16, -1, -1}, "Журнал операций");
        row("Label7", "label", "Panel2", {4, 6, -1, -1}, "Текущее состояие клиента");
        row("Label8", "label", "Panel2", {302, 9, -1, -1}, "Статус последней операции");
    }
    void controlTable() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, panel);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        auto* widget = form.findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->parentWidget()->objectName(), panel);
        if (place.width() < 0)
            QCOMPARE(widget->pos(), place.topLeft());
        else
            QCOMPARE(widget->geometry(), place);
        QString shown;
        if (kind == "label" || kind == "static") {
            auto* label = qobject_cast<QLabel*>(widget);
            QVERIFY(label);
            if (kind == "static")
                QCOMPARE(label->frameShadow(), QFrame::Sunken);
            shown = label->text();
        } else if (kind == "edit") {
            QVERIFY(qobject_cast<QLineEdit*>(widget));
            shown = qobject_cast<QLineEdit*>(widget)->text();
        } else if (kind == "button") {
            QVERIFY(qobject_cast<QPushButton*>(widget));
            shown = qobject_cast<QPushButton*>(widget)->text();
        } else {
            auto* list = qobject_cast<QComboBox*>(widget);
            QVERIFY(list);
            QVERIFY(!list->isEditable());
            shown = list->currentText();
        }
        if (text != "<any>")
            QCOMPARE(shown, text);
    }

    void listItems() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        auto items = [](const QComboBox* list) {
            QStringList all;
            for (int i = 0; i < list->count(); ++i)
                all << list->itemText(i);
            return all;
        };
        QCOMPARE(items(Child<QComboBox>(form, "cbBoxCMD")),
                 QStringList{" Вибрации на плоскостях самолета ( REC1 )"});
        QCOMPARE(items(Child<QComboBox>(form, "cboBoxReadTimer")),
                 (QStringList{"Выборка по кнопке", "Выборка по таймеру"}));
        QCOMPARE(Child<QStatusBar>(form, "StatusBar1")->parentWidget(),
                 Child<QFrame>(form, "Panel2"));
        QCOMPARE(Child<TMemo>(form, "Memo1")->parentWidget(), Child<QFrame>(form, "Panel1"));
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{QString()});
        QCOMPARE(form.font().family(), MapFontFace("MS Sans Serif"));
        QCOMPARE(form.font().pixelSize(), 11);
    }

    // The caption "Online" keeps its designed place; the Connect button above it stays
    // clickable and readable.
    void onlineCaptionLiesUnderConnect() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QPoint inside =
            Child<QPushButton>(form, "Button1")->geometry().topLeft() + QPoint(30, 8);
        QCOMPARE(Child<QFrame>(form, "Panel1")->childAt(inside),
                 Child<QPushButton>(form, "Button1"));
    }

    void memoFollowsTheWindowSize() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        form.show();
        form.resize(900, 400);
        QCOMPARE(Child<TMemo>(form, "Memo1")->geometry(), QRect(488, 35, 231 + 160, 198 + 80));
        QCOMPARE(Child<QFrame>(form, "Panel2")->geometry(), QRect(0, 351, 900, 49));
        QCOMPARE(Child<QLineEdit>(form, "edIP")->geometry(), QRect(9, 62, 208, 21));
    }

    void login_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("status");
        const QString ok = "Сервер выполнил подключение";
        const QString refused = "Сервер отказал в подключении";
        QTest::newRow("YES") << QByteArray("YES") << "pilot" << true << true << ok;
        QTest::newRow("YES with tail")
            << QByteArray("YES:anything") << "pilot" << true << true << ok;
        QTest::newRow("YES padded") << QByteArray("  YES:ok  ") << "pilot" << true << true << ok;
        QTest::newRow("name as typed") << QByteArray("YES") << " pilot " << true << true << ok;
        QTest::newRow("lower case yes")
            << QByteArray("yes") << "pilot" << false << true << QString();
        QTest::newRow("NOT") << QByteArray("NOT") << "pilot" << false << false << refused;
        QTest::newRow("NOT with tail")
            << QByteArray("NOT:bad password") << "pilot" << false << false << refused;
        QTest::newRow("empty head")
            << QByteArray(":x") << "pilot" << false << false << "Сервер не отвечает";
    }
    void login() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        QFETCH(bool, loggedIn);
        QFETCH(bool, connected);
        QFETCH(QString, status);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe(reply));
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port(), name);
        form.Button1Click();
        QCOMPARE(form.TCPClient->Connected(), connected);
        QCOMPARE(LoggedIn(form), loggedIn);
        QCOMPARE(form.StatusText(TStatusPanel::Operation), status);
        QCOMPARE(server.Received().value(0), "CNN:" + name + ":" + TestPassword);
        if (loggedIn)
            QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{"НАЧАЛО СЕАНСА"});
        if (!connected) {
            QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{"СЕАНС ЗАКОНЧЕН"});
            QTRY_COMPARE(server.Received().value(1), QString("DCN"));
        }
        QVERIFY(dialogs.Calls.empty());
        form.Button2Click();
    }

    // Enter in the password field does what "Connect" does.
    void enterInThePasswordConnects() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES"));
        TClientForm form(feed, dialogs);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        PrepareForm(form, server.Port());
        Child<QLineEdit>(form, "edPSW")->clear();
        Child<QLineEdit>(form, "edPSW")->setFocus();
        QTest::keyClick(Child<QLineEdit>(form, "edPSW"), Qt::Key_Return);
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Не все поля для подключения заполнены"));
        QTest::keyClicks(Child<QLineEdit>(form, "edPSW"), TestPassword);
        QTest::keyClick(Child<QLineEdit>(form, "edPSW"), Qt::Key_Enter); // the keypad's Enter too
        QVERIFY(form.TCPClient->Connected());
        QVERIFY(LoggedIn(form));
        QCOMPARE(server.Received().value(0), "CNN:pilot:" + TestPassword);
        form.Button2Click();
    }

    void loginWithoutAnswer() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server([](ServerSession& s) {
            s.ReadLine();
            s.WaitForLine("DCN");
            s.WaitForClose();
        });
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(!form.TCPClient->Connected());
        QCOMPARE(form.StatusText(TStatusPanel::Operation), QString("Сервер не отвечает"));
        QCOMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
        QTRY_VERIFY(server.Finished());
        QCOMPARE(server.Received(), (QStringList{"CNN:pilot:" + TestPassword, "DCN"}));
    }

    void loginConnectionDropped() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server([](ServerSession& s) { s.ReadLine(); });
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(!form.TCPClient->Connected());
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("ERROR : Не могу выполнить операцию чтения с сервера"));
        QCOMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
    }

    void loginLineNotDelivered() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server([](ServerSession&) {}); // accepts and hangs up at once
        TClientForm form(feed, dialogs);
        // The login runs only once the server has hung up, so writing its line must fail.
        auto login = form.TCPClient->OnConnected;
        form.TCPClient->OnConnected = [&] {
            while (!server.Finished())
                QThread::msleep(2);
            QThread::msleep(50);
            login();
        };
        PrepareForm(form, server.Port());
        form.Button1Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Сервер не реагирует на запрос : CNN"));
        QVERIFY(!LoggedIn(form));
        QVERIFY(!form.TCPClient->Connected());
    }

    void requestLineNotDelivered() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server([](ServerSession& s) {
            s.ReadLine();
            s.Send("YES\r\n");
        });
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        // No events are handled here, so the window has not yet seen the server go.
        while (!server.Finished())
            QThread::msleep(2);
        QThread::msleep(50);
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Сервер не реагирует на запрос : SRV:GET:REC1"));
        QVERIFY(!form.TCPClient->Connected());
        QCOMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
        CheckPreviousReading(form);
    }

    void connectRefused() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        PrepareForm(form, ClosedPort());
        form.Button1Click();
        QVERIFY(!form.TCPClient->Connected());
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Сервер не отвечает на запрос: Connect"));
        QVERIFY(dialogs.Calls.empty());
    }

    void emptyFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("attempted");
        QTest::newRow("no address") << "edIP"
                                    << "" << false;
        QTest::newRow("no port") << "edPort"
                                 << "" << false;
        QTest::newRow("no name") << "edName"
                                 << "" << false;
        QTest::newRow("no password") << "edPSW"
                                     << "" << false;
        QTest::newRow("blank name counts") << "edName"
                                           << "  " << true;
        QTest::newRow("blank password counts") << "edPSW"
                                               << " " << true;
    }
    void emptyFields() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, attempted);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES"));
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.findChild<QLineEdit*>(field)->setText(text);
        form.Button1Click();
        QCOMPARE(form.TCPClient->Connected(), attempted);
        if (attempted) {
            QVERIFY(server.Accepted());
            QCOMPARE(form.StatusText(TStatusPanel::Operation),
                     QString("Сервер выполнил подключение"));
            form.Button2Click();
        } else {
            QCOMPARE(form.StatusText(TStatusPanel::Operation),
                     QString("Не все поля для подключения заполнены"));
            QVERIFY(form.StatusText(TStatusPanel::Connection)
                        .isEmpty()); // the connection never even started
            QTest::qWait(50);
            QVERIFY(!server.Accepted());
        }
        QVERIFY(dialogs.Calls.empty());
    }

    void badPort_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << "abc"
                                 << "'abc' is not a valid integer value";
        QTest::newRow("trailing letter") << "9099x"
                                         << "'9099x' is not a valid integer value";
    }
    void badPort() {
        QFETCH(QString, port);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        PrepareForm(form, 1);
        Child<QLineEdit>(form, "edPort")->setText(port);
        form.Button1Click();
        QCOMPARE(dialogs.MessageTexts(), QStringList{message});
        QCOMPARE(dialogs.Calls.front().MsgKind, TMsgKind::mtError);
        QVERIFY(!form.TCPClient->Connected());
        QVERIFY(form.StatusText(TStatusPanel::Connection).isEmpty());
    }

    // A port outside 1..65535 is refused by the connection like any port nobody answers on;
    // cut to 16 bits it would be the listening server's port, which must never be reached.
    void portOutOfRange_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text"); // used instead of the offset when given
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("one port above the range") << 65536 << QString();
        QTest::newRow("one port below the range") << -65536 << QString();
        QTest::newRow("largest integer") << 0 << "2147483647";
    }
    void portOutOfRange() {
        QFETCH(int, offset);
        QFETCH(QString, text);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES"));
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        Child<QLineEdit>(form, "edPort")
            ->setText(text.isEmpty() ? QString::number(server.Port() + offset) : text);
        form.Button1Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Сервер не отвечает на запрос: Connect"));
        QVERIFY(dialogs.Calls.empty());
        QVERIFY(!form.TCPClient->Connected());
        QTest::qWait(50);
        QVERIFY(!server.Accepted());
    }

    void blockDelivery_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("gap");
        const QByteArray block = SampleBlock();
        QTest::newRow("with the acknowledgement") << QList<QByteArray>{"YES\r\n" + block} << 0;
        QTest::newRow("acknowledgement with tail")
            << QList<QByteArray>{"  YES:here it comes \r\n" + block} << 0;
        QTest::newRow("after the acknowledgement") << QList<QByteArray>{"YES\r\n", block} << 30;
        QTest::newRow("in pieces") << QList<QByteArray>{"YES\r\n" + block.left(1), block.mid(1, 99),
                                                        block.mid(100, 150), block.mid(250)}
                                   << 30;
        // The acknowledgement may take most of the 11 reads of 20 ms.
        QTest::newRow("acknowledgement after 100 ms")
            << QList<QByteArray>{QByteArray(), "YES\r\n" + block} << 100;
        QTest::newRow("acknowledgement split")
            << QList<QByteArray>{"YE", "S\r\n" + block.left(10), block.mid(10)} << 15;
    }
    void blockDelivery() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, gap);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        int shown = 0;
        feed.Subscribe([&](const TReading&) { ++shown; });
        LineServer server(LoginAndServe("YES", {{pieces, gap}}));
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        form.Button3Click();
        CheckSampleDecoded(form);
        QCOMPARE(shown, 1);
        QCOMPARE(server.Received().value(1), RequestLine);
        QVERIFY(form.TCPClient->Connected());
        form.Button2Click();
    }

    // Each step of a request names itself in the status; a step the server keeps waiting
    // has its text painted while it waits, one answered at once paints nothing before the
    // result. (The notice time is long so that a loaded machine cannot make an answer sent
    // at once look late.)
    void progressShownWhileWaiting_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("painted");
        const QByteArray block = SampleBlock();
        const QString result = "Читаем результат по заявке : SRV:GET:REC1";
        QTest::newRow("answered at once") << QList<QByteArray>{"YES\r\n" + block} << QStringList{};
        QTest::newRow("acknowledgement late")
            << QList<QByteArray>{QByteArray(), "YES\r\n" + block} << QStringList{Reading1};
        QTest::newRow("block late") << QList<QByteArray>{"YES\r\n", block} << QStringList{result};
        QTest::newRow("both late")
            << QList<QByteArray>{QByteArray(), "YES\r\n", block} << QStringList{Reading1, result};
    }
    void progressShownWhileWaiting() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, painted);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES", {{pieces, 600}}));
        TClientForm form(feed, dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        QCoreApplication::processEvents();
        form.TCPClient->WaitNoticeMs = 300;
        form.ReplyReadAttempts = 1; // one read of the acknowledgement, longer than the notice
        form.ReplyReadTimeout = 5000;
        auto* panel = Child<QStatusBar>(form, "StatusBar1")->findChild<QLabel*>("StatusBar1Panel1");
        QVERIFY(panel);
        QString whileDecoding;
        feed.Subscribe(
            [&](const TReading&) { whileDecoding = form.StatusText(TStatusPanel::Operation); });
        PaintedTexts paints(panel);
        form.Button3Click();
        QCOMPARE(paints.Texts, painted);
        QCOMPARE(whileDecoding, QString("Читаем результат по заявке : SRV:GET:REC1"));
        CheckSampleDecoded(form);
        // The result is painted back in the event loop.
        QTRY_COMPARE(paints.Texts.value(paints.Texts.size() - 1),
                     form.StatusText(TStatusPanel::Operation));
        QVERIFY(form.StatusText(TStatusPanel::Operation)
                    .startsWith("Команда GET : УСПЕШНО ВЫПОЛНЕНА: "));
        form.Button2Click();
    }

    void unknownCommand() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES"));
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        Child<QComboBox>(form, "cbBoxCMD")->setCurrentIndex(-1);
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Неизвестная пользовательская команда"));
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{"НАЧАЛО СЕАНСА"});
        QVERIFY(form.TCPClient->Connected());
        form.Button2Click();
        QTRY_VERIFY(server.Finished());
        QCOMPARE(server.Received(), (QStringList{"CNN:pilot:" + TestPassword, "DCN"}));
    }

    void bytesBehindTheBlockStay() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        const QByteArray second = Rec1Block("second", {"2"});
        LineServer server(
            LoginAndServe("YES", {{{"YES\r\n" + SampleBlock() + "YES\r\n" + second}}, {{}}}));
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        form.Button3Click();
        CheckSampleDecoded(form);
        form.Button3Click(); // its answer came with the first one
        QCOMPARE(form.Reading.Stamp, QString("second"));
        QCOMPARE(double(form.Reading.Values[chVibrometer0]), 2.0);
        QVERIFY(IsSuccessLine(form.StatusText(TStatusPanel::Operation)));
        form.Button2Click();
    }

    void acknowledgements_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("log");
        const QString refused = "Сервер отказал в обслуживании команды : SRV:GET:REC1";
        QTest::newRow("NOT padded with tail") << QByteArray("  NOT:x") << refused << QStringList{};
        QTest::newRow("NOT") << QByteArray("NOT") << refused << QStringList{};
        QTest::newRow("lower case not")
            << QByteArray("not") << Reading1 << QStringList{"not", Rule};
        QTest::newRow("other head")
            << QByteArray("MAYBE:1") << Reading1 << QStringList{"MAYBE", Rule};
        QTest::newRow("CR inside")
            << QByteArray("MA\rYBE:1") << Reading1
            << QStringList{"MA" + QString(QChar::ReplacementCharacter) + "YBE", Rule};
        QTest::newRow("blanks only")
            << QByteArray("   ") << Reading1 << QStringList{QString(), Rule};
        QTest::newRow("control bytes") << QByteArray("\x01\x02"
                                                     "ab:cd",
                                                     7)
                                       << Reading1 << QStringList{"ab", Rule};
    }
    void acknowledgements() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        QFETCH(QStringList, log);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES", {{{reply + "\r\n"}}}));
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        PrepareForm(form, server.Port());
        form.Button1Click();
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation), status);
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), log);
        QVERIFY(form.TCPClient->Connected());
        QVERIFY(LoggedIn(form));
        CheckPreviousReading(form);
        form.Button2Click();
    }

    // A block that does not come whole leaves the stream out of step, so the session ends:
    // the log says why, the lamp goes off and the last good block stays.
    void failedBlockEndsTheSession_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("clientCloses"); // else the server has closed already
        const QByteArray block = SampleBlock();
        QTest::newRow("never comes whole")
            << Answer{{"YES\r\n" + block.left(200)}} << "Команда GET : ОТКАЗ, TimeOut" << true;
        // The close is noticed either by the wait for more bytes or by the check that follows
        // the bytes before it, whichever runs when it arrives: both say so alike.
        QTest::newRow("closed in the middle")
            << Answer{{"YES\r\n" + block.left(100), block.mid(100, 50)}, 100, true}
            << "Команда GET : ОТКАЗ, Disconnect" << false;
    }
    void failedBlockEndsTheSession() {
        QFETCH(Answer, answer);
        QFETCH(QString, message);
        QFETCH(bool, clientCloses);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES", {answer}));
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        form.BlockReadTimeout = 300;
        PrepareForm(form, server.Port());
        form.Button1Click();
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation), message);
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")),
                 (QStringList{"СЕАНС ЗАКОНЧЕН", "Проблема c ReadBuffer", message, Rule}));
        CheckPreviousReading(form);
        QVERIFY(!form.TCPClient->Connected());
        QCOMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
        if (clientCloses)
            QTRY_VERIFY(server.Received().contains("DCN"));
    }

    // The rest of a block that comes after the time-out can never be read as the next
    // acknowledgement: that session has ended, and the next login starts clean.
    void restOfTheBlockAfterTheTimeout() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        const QByteArray block = SampleBlock();
        LineServer late([&](ServerSession& s) {
            if (!s.ReadLine())
                return;
            s.Send("YES\r\n");
            if (!s.ReadLine())
                return;
            s.Send("YES\r\n" + block.left(200));
            QThread::msleep(500); // past the client's time-out of 300 ms
            s.Send(block.mid(200));
            if (s.ReadLine(2000) == "SRV:GET:REC1")
                s.Send("YES\r\n" + Rec1Block("wrong", {"1"}));
            s.WaitForClose(10000);
        });
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        form.BlockReadTimeout = 300;
        PrepareForm(form, late.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation), QString("Команда GET : ОТКАЗ, TimeOut"));
        QVERIFY(!form.TCPClient->Connected());
        QVERIFY(!LoggedIn(form));
        QTest::qWait(300); // the rest of the block is sent now, to a session that has gone
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Клиент еще не подключен к серверу"));
        CheckPreviousReading(form);
        QTRY_VERIFY(late.Finished());
        QCOMPARE(late.Received().mid(1), (QStringList{RequestLine, "DCN"}));

        LineServer next(LoginAndServe("YES", {{{"YES\r\n" + block}}}));
        PrepareForm(form, next.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        form.Button3Click();
        CheckSampleDecoded(form);
        form.Button2Click();
    }

    void wholeBlockThenClose() {
        // The server sends the rest of the block and closes at once; both lie in the socket
        // before the block read starts. The block is whole and is read; the close is the
        // next request's business.
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        const QByteArray block = SampleBlock();
        LineServer server([block](ServerSession& s) {
            if (!s.ReadLine())
                return;
            s.Send("YES\r\n" + block.left(100)); // the login reply, and a first piece
            if (!s.WaitForLine("GO"))
                return;
            s.Send(block.mid(100));
            s.Close();
        });
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        QVERIFY(form.SendLine("GO"));
        // No event loop meanwhile: the client takes nothing in before the block read.
        for (int i = 0; i < 500 && !server.Finished(); ++i)
            QThread::msleep(10);
        QVERIFY(server.Finished());
        QThread::msleep(50); // the close has crossed the loopback with the bytes before it

        form.Rec1Buffer.fill(0);
        QString message;
        QVERIFY2(form.ReadBlock(form.Rec1Buffer.data(), Rec1Size, message), qPrintable(message));
        QVERIFY(message.startsWith("Команда GET : УСПЕШНО ВЫПОЛНЕНА: "));
        QCOMPARE(Rec1BufferBytes(form.Rec1Buffer), block);
    }

    // The block read times itself from its start to the copy of the block, and says so in
    // the status and the log; a tick counter that cannot be read shows as -1.
    void blockReadTime_data() {
        QTest::addColumn<QList<qint64>>("ticks"); // the counter, read by read; -1 fails
        QTest::addColumn<QString>("elapsed");
        QTest::newRow("counted") << QList<qint64>{1000, 1037} << "37";
        QTest::newRow("across the wrap") << QList<qint64>{0xFFFFFFF0, 0x10} << "32";
        QTest::newRow("fails at the start") << QList<qint64>{-1, 1037} << "-1";
        QTest::newRow("fails at the end") << QList<qint64>{1000, -1} << "-1";
    }
    void blockReadTime() {
        QFETCH(QList<qint64>, ticks);
        QFETCH(QString, elapsed);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES", {{{"YES\r\n" + SampleBlock()}}}));
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        {
            qsizetype reads = 0;
            const FakeTickCounter counter([&]() -> std::uint32_t {
                const qint64 tick = ticks.value(reads++, ticks.last());
                if (tick < 0)
                    throw TickClockError{};
                return std::uint32_t(tick);
            });
            form.Button3Click();
        }
        const QString success = "Команда GET : УСПЕШНО ВЫПОЛНЕНА: " + elapsed + " msec.";
        QCOMPARE(form.StatusText(TStatusPanel::Operation), success);
        const QStringList lines = MemoLines(Child<TMemo>(form, "Memo1"));
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines[13], success);
        QCOMPARE(Rec1BufferBytes(form.Rec1Buffer), SampleBlock());
        form.Button2Click();
    }

    // Requests need the connection, not the login: a client the server answered with a head
    // other than "YES" (the lamp stays off) still sends them and decodes what comes back.
    void requestsWhileConnectedButNotLoggedIn() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("yes", {{{"YES\r\n" + SampleBlock()}}}));
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(form.TCPClient->Connected());
        QVERIFY(!LoggedIn(form));
        form.Button3Click();
        CheckSampleDecoded(form);
        QVERIFY(!LoggedIn(form));
        QCOMPARE(server.Received().value(1), RequestLine);
        form.Button2Click();
    }

    // The console may open a modal dialog while it takes a reading; the dialog's event loop
    // lets the timer's requests go on, and the log shows each of them as it comes, not only
    // once the request that opened the dialog has ended.
    void logShownWhileTheConsoleHoldsADialogOpen() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        QList<Answer> answers;
        for (int i = 0; i < 100; ++i)
            answers.append({{"YES\r\n" + Rec1Block(QByteArray::number(1000 + i), {"1"})}});
        LineServer server(LoginAndServe("YES", answers));
        TClientForm form(feed, dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        Child<QLineEdit>(form, "edTimerValue")->setText("20");
        QStringList logged;
        QImage shown;
        bool open = false;
        const TReadingFeed::TToken hook = feed.Subscribe([&](const TReading&) {
            if (open)
                return;
            open = true;
            QEventLoop dialog; // the loop a modal dialog runs
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
                if (server.Received().count(RequestLine) < 4)
                    return;
                Child<QComboBox>(form, "cboBoxReadTimer")->setCurrentIndex(0);
                watch.stop();
                QTimer::singleShot(50, &dialog, &QEventLoop::quit);
            });
            watch.start(5);
            Child<QComboBox>(form, "cboBoxReadTimer")->setCurrentIndex(1);
            dialog.exec();
            logged = MemoLines(Child<TMemo>(form, "Memo1"));
            shown = Child<TMemo>(form, "Memo1")->viewport()->grab().toImage();
        });
        form.Button3Click();
        feed.Unsubscribe(hook);
        QVERIFY(server.Received().count(RequestLine) >= 4);
        QCOMPARE(logged.size(), 15); // the last request the timer made while the dialog was open
        QVERIFY(logged[0] != "1000");

        // What a log that only ever held those lines shows.
        QWidget window;
        window.setFont(form.font());
        auto* reference = new TMemo(&window);
        reference->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        reference->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        reference->setGeometry(QRect(QPoint(0, 0), Child<TMemo>(form, "Memo1")->size()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        reference->Add(logged);
        QCoreApplication::processEvents();
        QVERIFY(shown == reference->viewport()->grab().toImage());
        form.Button2Click();
    }

    void noAcknowledgement() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server([](ServerSession& s) {
            s.ReadLine();
            s.Send("YES\r\n");
            s.ReadLine();
            s.WaitForLine("DCN");
            s.WaitForClose();
        });
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Сервер не отвечает в течении таймаута"));
        // The cycle stops there: no reply line and no rule follow the end of the session.
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{"СЕАНС ЗАКОНЧЕН"});
        QVERIFY(!form.TCPClient->Connected());
        QCOMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
        QTRY_VERIFY(server.Finished());
        QCOMPARE(server.Received().mid(1), (QStringList{RequestLine, "DCN"}));
    }

    void closedBeforeTheAcknowledgement() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES", {{{}, 0, true}}));
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        PrepareForm(form, server.Port());
        form.Button1Click();
        form.Button3Click();
        QVERIFY(!form.TCPClient->Connected());
        QCOMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
        QCOMPARE(form.StatusText(TStatusPanel::Operation), Reading1);
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")),
                 (QStringList{"СЕАНС ЗАКОНЧЕН", QString(), Rule}));
        CheckPreviousReading(form);
    }

    void serverClosesWhileIdle() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server([&](ServerSession& s) {
            s.ReadLine();
            s.Send("YES\r\n");
            server.WaitSignal();
        });
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        server.Signal();
        // The event loop delivers the close; no request is needed to notice it.
        QTRY_COMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{"СЕАНС ЗАКОНЧЕН"});
        QVERIFY(!form.TCPClient->Connected());
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Клиент еще не подключен к серверу"));
    }

    void overlongAcknowledgement() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe(
            "YES", {{{QByteArray(40000, 'x') + "\r\n"}}, {{"YES\r\n" + SampleBlock()}}}));
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        PrepareForm(form, server.Port());
        form.Button1Click();
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation), Reading1);
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), (QStringList{QString(), Rule}));
        CheckPreviousReading(form);
        QVERIFY(form.TCPClient->Connected());
        // The rest of the long line is skipped; the next request reads cleanly.
        form.Button3Click();
        CheckSampleDecoded(form);
        form.Button2Click();
    }

    // A server that keeps sending while nothing asks for it cannot fill the client's memory:
    // the input buffer has a bound, and going past it ends the session.
    void floodWhileIdleEndsTheSession() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server([](ServerSession& s) {
            if (!s.ReadLine())
                return;
            s.Send("YES\r\n");
            const QByteArray chunk(64 * 1024, 'x'); // not one line end in 4 MB
            for (int i = 0; i < 64 && !s.Stopping(); ++i)
                s.Send(chunk);
            s.WaitForClose(30000);
        });
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(LoggedIn(form));
        QTRY_VERIFY_WITH_TIMEOUT(!form.TCPClient->Connected(), 10000);
        QCOMPARE(form.StatusText(TStatusPanel::Operation), InputOverflowText);
        QCOMPARE(ControlColor(Child<QLabel>(form, "stxtConnect")), clBtnFace);
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{"СЕАНС ЗАКОНЧЕН"});
        QTRY_VERIFY(server.Received().contains("DCN"));
        QVERIFY(dialogs.Calls.empty());
    }

    void garbageWithoutLineEnd() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server([](ServerSession& s) {
            s.ReadLine();
            s.Send("YES\r\n");
            s.ReadLine();
            s.Send(QByteArray("\0\xff\x01garbage\0\r", 12));
            s.WaitForLine("DCN");
            s.WaitForClose();
        });
        TClientForm form(feed, dialogs);
        SetPreviousReading(form);
        PrepareForm(form, server.Port());
        form.Button1Click();
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Сервер не отвечает в течении таймаута"));
        QVERIFY(!form.TCPClient->Connected());
        CheckPreviousReading(form);
        QTRY_VERIFY(server.Received().contains("DCN"));
    }

    void pollingWhileDisconnected() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES"));
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        Child<QLineEdit>(form, "edTimerValue")->setText("20");
        Child<QComboBox>(form, "cboBoxReadTimer")->setCurrentIndex(1);
        QTRY_COMPARE(form.StatusText(TStatusPanel::Operation),
                     QString("Клиент еще не подключен к серверу"));
        QTest::qWait(60);
        QVERIFY(!server.Accepted());
        QVERIFY(form.StatusText(TStatusPanel::Connection).isEmpty());
    }

    void pollingWhileConnected() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        // Every request is answered: a busy machine may let several ticks pass between two
        // looks at the count.
        QList<Answer> answers;
        for (int i = 0; i < 1000; ++i)
            answers.append({{"YES\r\n" + SampleBlock()}});
        LineServer server(LoginAndServe("YES", answers));
        TClientForm form(feed, dialogs);
        PrepareForm(form, server.Port());
        form.Button1Click();
        Child<QLineEdit>(form, "edTimerValue")->setText("20");
        Child<QComboBox>(form, "cboBoxReadTimer")->setCurrentIndex(1);
        QTRY_VERIFY(server.Received().count(RequestLine) >= 4);
        Child<QComboBox>(form, "cboBoxReadTimer")->setCurrentIndex(0);
        QTRY_VERIFY(IsSuccessLine(form.StatusText(TStatusPanel::Operation)));
        CheckSampleDecoded(form);
        form.Button2Click();
    }

    void button3WhileDisconnected() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        MemoAdd(Child<TMemo>(form, "Memo1"), "kept");
        form.Button3Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation),
                 QString("Клиент еще не подключен к серверу"));
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), (QStringList{QString(), "kept"}));
    }

    void timerValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("below the least") << "5" << 20 << "20" << false;
        QTest::newRow("empty") << "" << 20 << "20" << false;
        QTest::newRow("negative") << "-3" << 20 << "20" << false;
        QTest::newRow("the least") << "20" << 20 << "20" << false;
        QTest::newRow("larger") << "500" << 500 << "500" << false;
        QTest::newRow("blanks around") << " 42 " << 42 << " 42 " << false;
        QTest::newRow("letters") << "abc" << 200 << "abc" << true;
        QTest::newRow("number and letter") << "4x" << 200 << "4x" << true;
    }
    void timerValue() {
        QFETCH(QString, text);
        QFETCH(int, interval);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        Child<QLineEdit>(form, "edTimerValue")->setText(text);
        QCOMPARE(Child<QTimer>(form, "Timer2")->interval(), interval);
        QCOMPARE(Child<QLineEdit>(form, "edTimerValue")->text(), shown);
        QVERIFY(Child<QTimer>(form, "Timer2")->isActive());
        if (refused) {
            QCOMPARE(dialogs.MessageTexts(),
                     QStringList{"Не могу преобразовать в целое число со знаком"});
            QCOMPARE(ControlColor(Child<QLineEdit>(form, "edTimerValue")), RGB(255, 240, 240));
            Child<QLineEdit>(form, "edTimerValue")->setText("300");
            QCOMPARE(Child<QTimer>(form, "Timer2")->interval(), 300);
            QCOMPARE(ControlColor(Child<QLineEdit>(form, "edTimerValue")), clWindow);
        } else {
            QVERIFY(dialogs.Calls.empty());
        }
    }

    // Typed key by key, a period takes effect only when the editing ends, by Enter or by
    // leaving the field; until then the timer keeps its period.
    void timerValueTyped_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("leave"); // leave the field instead of pressing Enter
        QTest::addColumn<int>("afterEnd");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("fifty") << "50" << false << 50 << "50" << false;
        QTest::newRow("two thousand") << "2000" << false << 2000 << "2000" << false;
        QTest::newRow("two thousand, leaving") << "2000" << true << 2000 << "2000" << false;
        QTest::newRow("five") << "5" << false << 20 << "20" << false;
        QTest::newRow("five, leaving") << "5" << true << 20 << "20" << false;
        QTest::newRow("letters") << "abc" << false << 200 << "abc" << true;
        QTest::newRow("negative") << "-30" << false << 20 << "20" << false;
    }
    void timerValueTyped() {
        QFETCH(QString, keys);
        QFETCH(bool, leave);
        QFETCH(int, afterEnd);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        Child<QLineEdit>(form, "edTimerValue")->setFocus();
        Child<QLineEdit>(form, "edTimerValue")->selectAll();
        QList<int> whileTyping;
        for (const QChar key : keys) {
            QTest::keyClick(Child<QLineEdit>(form, "edTimerValue"), key.toLatin1());
            whileTyping << Child<QTimer>(form, "Timer2")->interval();
        }
        QCOMPARE(Child<QLineEdit>(form, "edTimerValue")->text(), keys);
        QCOMPARE(whileTyping, QList<int>(keys.size(), 200));
        QVERIFY(dialogs.Calls.empty());
        if (leave) {
            Child<QLineEdit>(form, "edIP")->setFocus();
            QVERIFY(Child<QLineEdit>(form, "edIP")->hasFocus());
        } else {
            QTest::keyClick(Child<QLineEdit>(form, "edTimerValue"), Qt::Key_Return);
        }
        QCOMPARE(Child<QTimer>(form, "Timer2")->interval(), afterEnd);
        QCOMPARE(Child<QLineEdit>(form, "edTimerValue")->text(), shown);
        QCOMPARE(dialogs.MessageTexts().size(), refused ? 1 : 0);
        QVERIFY(Child<QTimer>(form, "Timer2")->isActive());
    }

    // The window going away takes the focus from the field being edited; none of the
    // window's own handlers may run on a window that is half destroyed. Here the handler
    // would judge "abc" and show its message box.
    void destroyedWhileTheTimerFieldIsEdited() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        auto form = std::make_unique<TClientForm>(feed, dialogs);
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Child<QLineEdit>(*form, "edTimerValue")->setFocus();
        Child<QLineEdit>(*form, "edTimerValue")->selectAll();
        QTest::keyClicks(Child<QLineEdit>(*form, "edTimerValue"), "abc");
        QVERIFY(Child<QLineEdit>(*form, "edTimerValue")->isModified());
        form.reset();
        QVERIFY(dialogs.Calls.empty());
    }

    void closingTheWindow() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        LineServer server(LoginAndServe("YES"));
        TClientForm form(feed, dialogs);
        form.show();
        PrepareForm(form, server.Port());
        form.Button1Click();
        QVERIFY(form.TCPClient->Connected());
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QCOMPARE(dialogs.Calls.size(), size_t(1));
        QCOMPARE(dialogs.Calls[0].MsgKind, TMsgKind::mtInformation);
        QCOMPARE(dialogs.Calls[0].Buttons, TMsgButtons::mbOK);
        QCOMPARE(dialogs.Calls[0].Text,
                 QString("Вы не можете завершить приложение\r\nпока клиент активиен( Online )..."));
        form.Button2Click();
        QCOMPARE(form.StatusText(TStatusPanel::Operation), QString("Клиент отключился от сервера"));
        QCOMPARE(MemoLines(Child<TMemo>(form, "Memo1")), QStringList{"СЕАНС ЗАКОНЧЕН"});
        QTRY_VERIFY(server.Received().contains("DCN"));
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(dialogs.Calls.size(), size_t(1));
    }

    void openConsole() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        TClientForm form(feed, dialogs);
        int shown = 0;
        form.ShowConsole = [&] { ++shown; };
        form.Button4Click();
        QCOMPARE(shown, 1);
        Child<QComboBox>(form, "cbBoxCMD")->setCurrentIndex(-1);
        form.Button4Click();
        QCOMPARE(shown, 1);
    }

    // The password reaches the server and nothing else: no status, log line, control or file.
    void passwordStaysSecret() {
        ScriptedDialogs dialogs;
        TReadingFeed feed;
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        LineServer server(LoginAndServe("YES", {{{"YES\r\n" + SampleBlock()}},
                                                {{"NOT:"
                                                  "\r\n"}}}));
        TClientForm form(feed, dialogs);
        QStringList seen;
        auto chained = form.TCPClient->OnStatus;
        form.TCPClient->OnStatus = [&](TcpStatus status, const QString& text) {
            seen << text;
            chained(status, text);
        };
        auto look = [&] {
            seen << form.StatusText(TStatusPanel::Connection)
                 << form.StatusText(TStatusPanel::Operation)
                 << MemoLines(Child<TMemo>(form, "Memo1"));
            for (const QLabel* label : form.findChildren<QLabel*>())
                seen << label->text();
            for (const QLineEdit* edit : form.findChildren<QLineEdit*>())
                if (edit != Child<QLineEdit>(form, "edPSW"))
                    seen << edit->text();
            seen << Child<QLineEdit>(form, "edPSW")->displayText();
        };
        PrepareForm(form, server.Port());
        look();
        form.Button1Click();
        look();
        form.Button3Click();
        look();
        form.Button3Click();
        look();
        form.Button2Click();
        look();
        QCOMPARE(Child<QLineEdit>(form, "edPSW")->echoMode(), QLineEdit::Password);
        QCOMPARE(server.Received().value(0), "CNN:pilot:" + TestPassword);
        for (const QString& text : seen)
            QVERIFY2(!text.contains(TestPassword), qPrintable(text));
        QDirIterator files(QDir::currentPath(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo info(files.next());
            if (info.lastModified() < start || info.size() > 10'000'000)
                continue;
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.readAll().contains(TestPassword.toLatin1()),
                         qPrintable(info.filePath()));
        }
    }
};

QTEST_MAIN(TestClient)
#include "tst_client.moc"
