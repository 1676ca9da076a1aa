// The client window's session: connect, login exchange, disconnect and closing the window.

#include "Main.h"

#include "Common.h"

#include "Controls.h"
#include "Dialogs.h"
#include "Rec1.h"
#include "TextFormat.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

#include <exception>

void TClientForm::Button1Click() {
    if (edIP->text().isEmpty() || edPort->text().isEmpty() || edName->text().isEmpty() ||
        edPSW->text().isEmpty()) {
        SetStatus(TStatusPanel::Operation, "Не все поля для подключения заполнены");
        return;
    }
    TCPClient->SetHost(edIP->text());
    std::int32_t port = 0;
    if (!TextToInt(edPort->text(), port)) {
        UserDialogs.Message(TMsgKind::mtError,
                            QString("'%1' is not a valid integer value").arg(edPort->text()));
        return;
    }
    // A port outside 1..65535 is the connection's to refuse: it never cuts one to 16 bits.
    TCPClient->SetPort(port);
    RepaintStatus();
    if (!TCPClient->Connect())
        SetStatus(TStatusPanel::Operation, "Сервер не отвечает на запрос: Connect");
}

void TClientForm::TCPClientConnected() {
    // The password goes to the server only; it is never shown or logged.
    if (!SendLine("CNN:" + edName->text() + ":" + edPSW->text())) {
        SetStatus(TStatusPanel::Operation, "Сервер не реагирует на запрос : CNN");
        return;
    }
    TResult<QString> reply = ReadReply();
    if (!reply) {
        CloseSession("ERROR : Не могу выполнить операцию чтения с сервера");
        return;
    }
    QString head;
    SplitHeadTail(*reply, head);
    if (head.isEmpty()) {
        CloseSession("Сервер не отвечает");
    } else if (head == "YES") {
        SetStatus(TStatusPanel::Operation, "Сервер выполнил подключение");
        SetControlColor(stxtConnect, clLime);
        MemoClear(Memo1);
        MemoAdd(Memo1, "НАЧАЛО СЕАНСА");
    } else if (head == "NOT") {
        CloseSession("Сервер отказал в подключении");
    }
}

void TClientForm::CloseSession(const QString& message) {
    if (TCPClient->Connected())
        SendLine("DCN");
    try {
        TCPClient->Disconnect();
        SetStatus(TStatusPanel::Operation, message);
    } catch (const std::exception&) {
        SetStatus(TStatusPanel::Operation, "ERROR : Не могу выполнитьдисконнект клиента");
    }
}

void TClientForm::Button2Click() {
    CloseSession("Клиент отключился от сервера");
}

void TClientForm::TCPClientDisconnected() {
    SetControlColor(stxtConnect, clBtnFace);
    MemoClear(Memo1);
    MemoAdd(Memo1, "СЕАНС ЗАКОНЧЕН");
}

void TClientForm::TCPClientStatus(TcpStatus, const QString& statusText) {
    SetStatus(TStatusPanel::Connection, statusText);
}

void TClientForm::TCPClientOverflow() {
    CloseSession("ERROR : Переполнен входной буфер: сервер прислал лишние данные");
}

bool TClientForm::SendLine(const QString& text) {
    return TCPClient->WriteLn(text).Ok();
}

TResult<QString> TClientForm::ReadReply() {
    QString text;
    for (int attempt = 0; attempt < ReplyReadAttempts && text.isEmpty(); ++attempt) {
        const TTcpResult<QString> line = TCPClient->ReadLn(ReplyReadTimeout);
        if (!line)
            return line.Status();
        text = *line;
    }
    return text;
}

void TClientForm::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

void TClientForm::FormClose(QCloseEvent* event) {
    if (TCPClient->Connected()) {
        UserDialogs.Message(
            TMsgKind::mtInformation,
            "Вы не можете завершить приложение\r\nпока клиент активиен( Online )...",
            TMsgButtons::mbOK);
        event->ignore();
        return;
    }
    event->accept();
}
