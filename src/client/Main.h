#pragma once
// The client window: connects to the data server, logs in, sends requests, reads the
// acknowledgement and the result block, and reports every step in its status bar and
// operations log. It is the program's main window. Each block it decodes goes as a reading to
// the feed it is given; its own message boxes go through the dialogs it is given.

#include "Reading.h"
#include "Rec1Layout.h"
#include "TcpClient.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class Dialogs;
class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QStatusBar;
class QTimer;
class TMemo;
class TReadingFeed;
class TStatusBarPanel;

// The panels of the client window's status bar.
enum class TStatusPanel { Connection = 0, Operation = 1 };

class TClientForm : public QWidget {
    Q_OBJECT
public:
    // Create; runs FormCreate. The feed and the dialogs outlive the window.
    TClientForm(TReadingFeed& feed, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TClientForm() override; // Free

    // The controls that code outside the window still reaches directly: the settings, the
    // program's entry, the soak tool and tests. Every control has its name as its object name.
    // Qt's parent-child ownership frees them all.
    QFrame* Panel1 = nullptr;
    QLineEdit* edIP = nullptr;
    QLineEdit* edPort = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edPSW = nullptr;
    QLabel* stxtConnect = nullptr;
    QComboBox* cbBoxCMD = nullptr;
    QComboBox* cboBoxReadTimer = nullptr;
    QLineEdit* edTimerValue = nullptr;
    TMemo* Memo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer2 = nullptr;
    std::unique_ptr<TcpClient> TCPClient;

    // The last REC1 block read, overwritten by each successful block read and kept otherwise,
    // and the reading decoded from it.
    TRec1Block Rec1Buffer{};
    TReading Reading;

    // Longest wait for a whole result block, across all the socket reads it takes.
    int BlockReadTimeout = 10000;
    // The acknowledgement wait: this many line reads of this many milliseconds.
    int ReplyReadAttempts = 11;
    int ReplyReadTimeout = 20;

    // Shows the console window; set by the program entry once the console exists.
    std::function<void()> ShowConsole;

    // The texts of the status bar: the connection's own state and the last operation.
    QString StatusText(TStatusPanel panel) const;
    void SetStatus(TStatusPanel panel, const QString& text);

    // Handlers.
    void FormCreate();
    void FormClose(QCloseEvent* event);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Timer2Timer();
    void edTimerValueChange();
    void TCPClientConnected();
    void TCPClientDisconnected();
    void TCPClientStatus(TcpStatus status, const QString& statusText);
    void TCPClientOverflow();

    // Operations.
    bool SendLine(const QString& text);
    // The acknowledgement line: empty when none came within the attempts; a failure when the
    // connection failed.
    TResult<QString> ReadReply();
    bool ReadBlock(std::uint8_t* buffer, std::int32_t size, QString& message);
    bool StillConnected();
    void CloseSession(const QString& message);
    void ExecuteRequest(int commandIndex);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The controls that only the window itself uses.
    QLabel* Label12 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* Button4 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;

    void CreateControls();
    void CreatePanel1();
    void CreatePanel2();
    void ConnectHandlers();
    void LayOut();
    void RepaintStatus();
    TStatusBarPanel& Panel(TStatusPanel panel) const;

    TStatusBarPanel* StatusPanels[2] = {nullptr, nullptr};
    TReadingFeed& Feed;
    Dialogs& UserDialogs;
};

// How the program's windows reach an X display; the program entry calls it before it creates
// the application object. A reading repaints the status panel three times, each time showing
// the new text at once before the request waits on the server. Qt's window images in shared
// memory make each such repaint wait first until the X server has read the last one: a round
// trip, with two thread switches in this process. Sending the panel's few kilobytes of pixels
// with the request instead costs less CPU per reading, for the client window and for the
// console's gauges alike (bench/app/bench_polling measures both under Xvfb). A setting of Qt's
// already in the environment is left as the user chose it; other platforms ignore it.
void ChooseDisplayTransfer();
