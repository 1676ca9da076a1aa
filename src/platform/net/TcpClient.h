#pragma once
// A blocking line-protocol TCP client over QTcpSocket, used on the GUI thread.
//
// Every wait blocks the calling thread for at most its time-out; nothing here pumps the
// event loop. Lines are Windows-1251 text; a line sent gets CR LF, a line read ends at
// LF with a CR before it dropped. Bytes that arrive behind a line stay in the input
// buffer for the next read.

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class QTcpSocket;

// What made an operation of the connection fail; callers that must tell a closed connection
// from a time-out read it rather than the reason's words.
enum class TTcpFailure {
    ConnectFailed,
    Timeout,
    Closed,
    LineTooLong,
    WriteFailed,
    NotConnected,
    Overflow
};

// The outcome of an operation of the connection: a status whose failure also says its kind.
class [[nodiscard]] TTcpStatus : public TStatus {
public:
    static TTcpStatus Success() { return {TStatus::Success(), TTcpFailure{}}; }
    static TTcpStatus Failure(TTcpFailure kind, QString reason) {
        return {TStatus::Failure(std::move(reason)), kind};
    }

    // Only meaningful for a failure.
    TTcpFailure Kind() const { return Why; }

private:
    TTcpStatus(TStatus outcome, TTcpFailure kind) : TStatus(std::move(outcome)), Why(kind) {}

    TTcpFailure Why;
};

// A value, or a failure with its kind and reason.
template <typename T> class [[nodiscard]] TTcpResult : public TResult<T> {
public:
    TTcpResult(T value) : TResult<T>(std::move(value)) {} // a success, as a plain value converts
    TTcpResult(const TTcpStatus& failure) : TResult<T>(failure), Why(failure.Kind()) {}

    // Only meaningful for a failure.
    TTcpFailure Kind() const { return Why; }
    TTcpStatus Status() const {
        return this->Ok() ? TTcpStatus::Success() : TTcpStatus::Failure(Why, this->Reason());
    }

private:
    TTcpFailure Why{};
};

enum class TcpStatus { Resolving, Connecting, Connected, Disconnecting, Disconnected };

class TcpClient {
public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    void SetHost(const QString& host) { Host = host; }
    void SetPort(int port) { Port = port; }
    QString GetHost() const { return Host; }
    int GetPort() const { return Port; }

    // Longest wait for a connection; keeps a dead host from freezing the window for long.
    int ConnectTimeout = 5000;
    // Longest line ReadLn accepts; a longer one fails with LineTooLong.
    int MaxLineLength = 16384;
    // Most bytes the input buffer holds; keep it above MaxLineLength so that an over-long
    // line is always recognised as such. Whatever the server sends beyond it stays unread
    // (TCP then holds the server back), and the owner hears of it through OnOverflow: a
    // server that sends more than the client can take has left the protocol.
    std::int64_t MaxInputSize = 65536;

    // Connects, then calls OnConnected before returning. Fails with ConnectFailed, also for a
    // port outside 1..65535 (no attempt is made) and when a connection is already open
    // (which is then left as it is).
    TTcpStatus Connect();
    bool Connected() const;
    // Sends "DCN"-free: just closes the connection (after any line already written), clears
    // the input buffer and calls OnDisconnected if the connection was open.
    void Disconnect();

    // Appends CR LF and waits until the line has left. Fails with NotConnected when the
    // connection is closed (noticing a server that has gone) and WriteFailed when it breaks.
    TTcpStatus WriteLn(const QString& line);
    // One line without its end, or an empty text when no whole line came within the time-out
    // (a negative time-out waits without limit). A whole line already buffered is returned
    // even after the peer has closed; otherwise a closed connection fails with Closed.
    // A line longer than MaxLineLength fails with LineTooLong as soon as that is certain; the
    // line is dropped whole (what is still to come of it is skipped up to its LF), so the
    // next ReadLn starts on the following line.
    TTcpResult<QString> ReadLn(int timeoutMs);

    // Waits for more bytes and appends them to the input buffer. Fails with Timeout when none
    // come within the time-out, Closed when the connection is closed and Overflow when the
    // input buffer is full.
    TTcpStatus ReadIntoBuffer(int timeoutMs);
    // Fails with Closed when the connection has been closed, whatever is buffered.
    TTcpStatus CheckForDisconnect();

    std::int64_t InputBufferSize() const { return Input.size(); }
    const char* InputBufferData() const { return Input.constData(); }
    void InputBufferRemove(std::int64_t count);

    static QString Version();

    std::function<void(TcpStatus, const QString&)> OnStatus;
    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;
    // A wait in WriteLn, ReadLn or ReadIntoBuffer has gone on for WaitNoticeMs with nothing
    // arriving or leaving; called once per wait, which then goes on. The owner may show what
    // it waits for: a wait that ends sooner is over before anyone could see it shown.
    std::function<void()> OnLongWait;
    int WaitNoticeMs = 10;
    // The server sent more than the input buffer holds. Called once per connection, from the
    // event loop (never from inside one of the calls above), so the owner may end the session.
    std::function<void()> OnOverflow;

private:
    void Status(TcpStatus status, const QString& text);
    void NoticeClosed();      // reports the server's close once
    bool TakeAvailable();     // moves what the socket holds into Input; false when closed
    bool Poll();              // takes in what has arrived without waiting; false when closed
    bool Wait(int timeoutMs); // waits for more bytes; false when closed (a time-out is true)
    // Runs wait (a waitFor... call of the socket taking a time-out, -1 for none), first for at
    // most WaitNoticeMs and, when that was not enough, once more after OnLongWait.
    template <typename TWait> bool WaitNoticed(int timeoutMs, TWait wait);
    void Absorb(const QByteArray& bytes);
    void ScheduleOverflowCheck();
    void DropSocket();
    TTcpStatus ClosedWhile(const QString& during); // reports the close, names the step

    QString Host;
    int Port = 0;
    std::unique_ptr<QTcpSocket> Socket;
    QByteArray Input;
    bool ReportedOpen = false;
    // After an over-long line: the rest of it, up to its LF, is dropped as it arrives so
    // that the next ReadLn starts on a fresh line.
    bool DiscardingLine = false;
    bool Overflowed = false;       // OnOverflow has been called for this connection
    bool OverflowCheckDue = false; // a full buffer is to be judged from the event loop
    int SignalDepth = 0;           // inside a handler of the socket's own signal
};
