// The client window's creation and layout.

#include "Main.h"

#include "TextFormat.h"

#include "Common.h"
#include "Controls.h"
#include "Memo.h"
#include "Rec1.h"
#include "StatusPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int DesignWidth = 740;
constexpr int DesignHeight = 320;
constexpr int Panel2Height = 49;
// The log keeps its distance to the right and bottom edges as the window grows.
constexpr QRect MemoPlace(488, 35, 231, 198);
constexpr int MemoRightGap = DesignWidth - (488 + 231);
constexpr int MemoBottomGap = DesignHeight - Panel2Height - (35 + 198);
constexpr QRect StatusBarPlace(1, 28, 730, 20);
constexpr int StatusBarRightGap = DesignWidth - (1 + 730);

} // namespace

TClientForm::TClientForm(TReadingFeed& feed, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), Feed(feed), UserDialogs(dialogs) {
    SetUpWindow(this, "ClientForm", "ОТЛАДКА клиента консоли  ( Версия 2.01 - Отладка )");

    CreateControls();
    resize(DesignWidth, DesignHeight);
    setMinimumSize(DesignWidth, DesignHeight);
    LayOut();
    CentreOnScreen(this, DesignWidth, DesignHeight);

    TCPClient = std::make_unique<TcpClient>();
    // Room for a few blocks behind a line of the longest length; a server that sends more
    // than that unasked has left the protocol.
    TCPClient->MaxInputSize = TCPClient->MaxLineLength + 2 + 4 * std::int64_t(Rec1Size);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(200);
    ConnectHandlers();
    Timer2->start();

    FormCreate();
}

TClientForm::~TClientForm() {
    // The controls outlive this body (QWidget frees them later), and taking the focus from
    // one of them still signals: the window's own handlers go before anything else.
    for (QObject* control : findChildren<QObject*>())
        QObject::disconnect(control, nullptr, this, nullptr);
    // The connection goes next, without its hooks: the controls they touch are going too.
    Timer2->stop();
    TCPClient->OnStatus = nullptr;
    TCPClient->OnConnected = nullptr;
    TCPClient->OnDisconnected = nullptr;
    TCPClient->OnOverflow = nullptr;
    TCPClient->OnLongWait = nullptr;
    TCPClient.reset();
}

void TClientForm::CreateControls() {
    Panel1 = NewPanel(this, "Panel1");
    Panel2 = NewPanel(this, "Panel2");
    CreatePanel1();
    CreatePanel2();
}

void TClientForm::CreatePanel1() {
    QWidget* p = Panel1;
    Label12 = NewLabel(p, "Label12", "Версия INDY компонентов", 16, 18);
    StaticText1 = NewStaticText(p, "StaticText1", QRect(168, 16, 97, 17));

    Label2 = NewLabel(p, "Label2", "IP или NetBIO или DNS - Адрес сервера", 13, 43);
    edIP = NewEdit(p, "edIP", "127.0.0.1", QRect(9, 62, 208, 21));
    Label3 = NewLabel(p, "Label3", "Порт на сервере", 224, 43);
    edPort = NewEdit(p, "edPort", "9099", QRect(225, 61, 85, 21));
    Label4 = NewLabel(p, "Label4", "Имя пользователя", 11, 87);
    edName = NewEdit(p, "edName", QString(), QRect(10, 102, 137, 21));
    Label5 = NewLabel(p, "Label5", "Пароль", 157, 88);
    edPSW = NewEdit(p, "edPSW", QString(), QRect(155, 102, 214, 21));
    edPSW->setEchoMode(QLineEdit::Password);
    edPSW->setStyleSheet("lineedit-password-character: 42;"); // "*"

    Button1 = NewButton(p, "Button1", "Connect", QRect(377, 47, 89, 22));
    // The caption's designed place is under the Connect button; like any label it lies
    // beneath the buttons, so it must not paint over "Connect" or catch its clicks.
    Label6 = NewLabel(p, "Label6", "Online", 399, 47);
    Label6->resize(66, 13);
    Label6->stackUnder(Button1);
    stxtConnect = NewStaticText(p, "stxtConnect", QRect(378, 77, 16, 16));
    SetControlColor(stxtConnect, clBtnFace);
    Button2 = NewButton(p, "Button2", "Disconnect", QRect(378, 102, 89, 22));

    Label9 = NewLabel(p, "Label9", "Выбор консоли отображения полетной или технической информации",
                      16, 131);
    cbBoxCMD = NewList(p, "cbBoxCMD", {" Вибрации на плоскостях самолета ( REC1 )"},
                       QRect(16, 150, 353, 21));
    Button4 = NewButton(p, "Button4", "Открыть", QRect(377, 150, 91, 22));

    Label10 = NewLabel(p, "Label10", "Режим выборки ", 16, 183);
    cboBoxReadTimer = NewList(p, "cboBoxReadTimer", {"Выборка по кнопке", "Выборка по таймеру"},
                              QRect(16, 198, 137, 21));
    Label11 = NewLabel(p, "Label11", "Темп (msec)", 160, 183);
    edTimerValue = NewEdit(p, "edTimerValue", "200", QRect(160, 198, 65, 21));
    Button3 = NewButton(p, "Button3", "Читать", QRect(232, 198, 73, 22));

    Label1 = NewLabel(p, "Label1", "Журнал операций", 488, 16);
    Memo1 = new TMemo(p);
    Memo1->setObjectName("Memo1");
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setGeometry(MemoPlace);
    MemoAdd(Memo1, QString());
}

void TClientForm::CreatePanel2() {
    QWidget* p = Panel2;
    Label7 = NewLabel(p, "Label7", "Текущее состояие клиента", 4, 6);
    Label8 = NewLabel(p, "Label8", "Статус последней операции", 302, 9);
    StatusBar1 = new QStatusBar(p);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(StatusBarPlace);
    const int widths[2] = {300, 400};
    for (int i = 0; i < 2; ++i) {
        auto* panel = new TStatusBarPanel(StatusBar1);
        panel->setObjectName(QString("StatusBar1Panel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        StatusBar1->addWidget(panel);
        StatusPanels[i] = panel;
    }
    // The panels keep the place the bar gives them. With their size fixed both ways, a new
    // text repaints its panel without laying out the bar again, several times per reading.
    StatusBar1->layout()->activate();
    for (TStatusBarPanel* panel : StatusPanels)
        panel->setFixedHeight(panel->height());
}

void TClientForm::ConnectHandlers() {
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // As in any login form, Enter in the password field connects.
    connect(edPSW, &QLineEdit::returnPressed, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    // A text set by the program takes effect at once; a period typed by the user takes effect
    // when the editing ends (Enter or leaving the field). Judging every keystroke would run
    // the timer at each prefix on the way ("2000" polls at 200, then 20, then 200 ms) and turn
    // a "5" on its way to "50" into "20" under the user's fingers.
    connect(edTimerValue, &QLineEdit::textChanged, this, [this] {
        if (!edTimerValue->isModified())
            edTimerValueChange();
    });
    connect(edTimerValue, &QLineEdit::editingFinished, this, [this] {
        if (edTimerValue->isModified()) {
            edTimerValue->setModified(false);
            edTimerValueChange();
        }
    });
    TCPClient->OnStatus = [this](TcpStatus status, const QString& text) {
        TCPClientStatus(status, text);
    };
    TCPClient->OnConnected = [this] { TCPClientConnected(); };
    TCPClient->OnDisconnected = [this] { TCPClientDisconnected(); };
    TCPClient->OnOverflow = [this] { TCPClientOverflow(); };
    // The status names the step in progress (the request sent, the acknowledgement or the
    // block awaited); it is painted as soon as a wait for the server lasts long enough to be
    // seen. Painting it before every wait would cost three paints and three transfers to the
    // display server a reading, a tenth of the program's time at the fastest period, for
    // texts that a server answering at once would take away before the screen showed them.
    TCPClient->OnLongWait = [this] { RepaintStatus(); };
}

void TClientForm::FormCreate() {
    StaticText1->setText(" " + TcpClient::Version());
    edName->setText(GetWindowsUserName());
}

void TClientForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void TClientForm::LayOut() {
    const int w = width();
    const int h = height();
    Panel1->setGeometry(0, 0, w, h - Panel2Height);
    Panel2->setGeometry(0, h - Panel2Height, w, Panel2Height);
    Memo1->setGeometry(MemoPlace.x(), MemoPlace.y(), w - MemoRightGap - MemoPlace.x(),
                       h - Panel2Height - MemoBottomGap - MemoPlace.y());
    StatusBar1->setGeometry(StatusBarPlace.x(), StatusBarPlace.y(),
                            w - StatusBarRightGap - StatusBarPlace.x(), StatusBarPlace.height());
}

TStatusBarPanel& TClientForm::Panel(TStatusPanel panel) const {
    return *StatusPanels[std::size_t(panel)];
}

QString TClientForm::StatusText(TStatusPanel panel) const {
    return Panel(panel).text();
}

void TClientForm::SetStatus(TStatusPanel panel, const QString& text) {
    Panel(panel).setText(text);
}

// Only the panel of the last operation changes while the server is awaited; the rest of the
// bar stands.
void TClientForm::RepaintStatus() {
    Panel(TStatusPanel::Operation).RepaintText();
}

void ChooseDisplayTransfer() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}
