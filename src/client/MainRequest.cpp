// The client window's request cycle: one request line, its acknowledgement and the block.

#include "Main.h"

#include "Common.h"
#include "Rec1.h"
#include "TextFormat.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>

#include <cstring>

void TClientForm::ExecuteRequest(int commandIndex) {
    if (!TCPClient->Connected()) {
        SetStatus(TStatusPanel::Operation, "Клиент еще не подключен к серверу");
        return;
    }
    auto request = std::make_unique<TRequest>();
    if (!BuildRequest(commandIndex, *request, Rec1Buffer)) {
        SetStatus(TStatusPanel::Operation, "Неизвестная пользовательская команда");
        return;
    }
    SetStatus(TStatusPanel::Operation, QString());
    const TMemoBatch batch(Memo1);
    MemoClear(Memo1);

    // Each step names itself in the status, which is painted once a wait for the server lasts
    // (the connection's OnLongWait).
    const QString line = "SRV:" + TrimText(request->Command) + ":" + TrimText(request->Resource);
    SetStatus(TStatusPanel::Operation, "Отправим на сервер заявку : " + line);
    if (!SendLine(line)) {
        SetStatus(TStatusPanel::Operation, "Сервер не реагирует на запрос : " + line);
        return;
    }

    SetStatus(TStatusPanel::Operation, "Читаем квитанцию по заявке : " + line);
    QString reply;
    if (TResult<QString> read = ReadReply()) {
        reply = *read;
        request->Reply = reply;
        if (reply.isEmpty()) {
            CloseSession("Сервер не отвечает в течении таймаута");
            return;
        }
        QString head;
        SplitHeadTail(reply, head);
        reply = head;
        if (reply == "NOT") {
            SetStatus(TStatusPanel::Operation, "Сервер отказал в обслуживании команды : " + line);
            return;
        }
        if (reply == "YES") {
            if (request->Command == "GET" && request->Buffer && request->BufferSize > 0) {
                SetStatus(TStatusPanel::Operation, "Читаем результат по заявке : " + line);
                if (ReadBlock(request->Buffer, request->BufferSize, reply)) {
                    DispatchResult(*request, Rec1Buffer, Reading, Memo1, Feed);
                } else {
                    // What is still to come of this block would be read as the next
                    // acknowledgement: the stream is out of step, so the session ends.
                    CloseSession(reply);
                    MemoAdd(Memo1, "Проблема c ReadBuffer");
                }
            }
            SetStatus(TStatusPanel::Operation, reply);
        }
    }
    MemoAddLines(Memo1, {reply, QString(80, '-')});
}

// Whether the server is still there: its close, when it has come, is read now.
bool TClientForm::StillConnected() {
    return TCPClient->CheckForDisconnect().Ok();
}

bool TClientForm::ReadBlock(std::uint8_t* buffer, std::int32_t size, QString& message) {
    if (size <= 0 || !buffer)
        return false;
    TStopwatch watch{};
    ClockStart(watch);
    // One time-out for the whole block, however many pieces it comes in: a server that sends
    // a byte now and then must not hold the window for minutes. Past it a read still takes
    // what has come, without waiting, so a block whose last bytes are there is read whole.
    const QDeadlineTimer deadline(qMax(0, BlockReadTimeout));
    // Only wait while the block is not yet whole: bytes that came with the acknowledgement
    // already count. The buffer is written only once the whole block is there.
    while (TCPClient->InputBufferSize() < size) {
        if (const TTcpStatus read = TCPClient->ReadIntoBuffer(int(deadline.remainingTime()));
            !read) {
            // A close seen by the wait itself is the server going away, as the check below
            // would see it, not a time-out: the text must not depend on which step saw it.
            // At the deadline the close may already be there unread: look once more.
            message = read.Kind() == TTcpFailure::Closed || !StillConnected()
                          ? "Команда GET : ОТКАЗ, Disconnect"
                          : "Команда GET : ОТКАЗ, TimeOut";
            return false;
        }
        // A block that is whole now is read, even when the server closed right behind it:
        // the close only matters while bytes of the block are still to come.
        if (TCPClient->InputBufferSize() >= size)
            break;
        if (!StillConnected()) {
            message = "Команда GET : ОТКАЗ, Disconnect";
            return false;
        }
    }
    std::memcpy(buffer, TCPClient->InputBufferData(), std::size_t(size));
    TCPClient->InputBufferRemove(size);
    QString elapsed;
    ClockElapsed(watch, elapsed);
    message = "Команда GET : УСПЕШНО ВЫПОЛНЕНА: " + elapsed + " msec.";
    return true;
}

void TClientForm::Button3Click() {
    ExecuteRequest(cbBoxCMD->currentIndex());
}

void TClientForm::Timer2Timer() {
    if (cboBoxReadTimer->currentIndex() == 1)
        ExecuteRequest(cbBoxCMD->currentIndex());
}

void TClientForm::edTimerValueChange() {
    std::int32_t value = 0;
    if (!ReadIntEdit(edTimerValue, value, UserDialogs))
        return;
    Timer2->stop();
    if (value >= 20) {
        Timer2->setInterval(value);
    } else {
        Timer2->setInterval(20);
        edTimerValue->setText("20"); // comes back here with 20
    }
    Timer2->start();
}

void TClientForm::Button4Click() {
    if (cbBoxCMD->currentIndex() == 0 && ShowConsole)
        ShowConsole();
}
