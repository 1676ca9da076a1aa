#include "TcpClient.h"

#include "Cp1251.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

// All waiting goes through QTcpSocket's waitFor... calls, so the GUI thread blocks for at most
// the given time-out and no other window message is handled meanwhile. Whatever the socket
// receives is moved at once into Input, our own buffer, which is the only place the caller
// reads from.

namespace {

// A line that cannot be handed to the kernel within this time means the peer stopped reading.
constexpr int kWriteTimeoutMs = 5000;
// Bounds the non-blocking drain of a peer that keeps sending while we look for its close.
constexpr int kPollRounds = 64;

// While the client waits for an answer it acknowledges every segment at once. A server that
// writes its acknowledgement line and its block apart with Nagle's algorithm on holds the
// block back until the line is acknowledged; a delayed acknowledgement (40 ms on Linux) would
// then cost every reading that much. The kernel drops the setting again after a while, so it
// is renewed before each wait, which also sends an acknowledgement that is still pending.
void AcknowledgeAtOnce(const QTcpSocket& socket) {
#ifdef TCP_QUICKACK
    const int one = 1;
    ::setsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#else
    Q_UNUSED(socket);
#endif
}

TTcpStatus NotConnected() {
    return TTcpStatus::Failure(TTcpFailure::NotConnected, QStringLiteral("Not connected"));
}

int Remaining(const QDeadlineTimer& deadline) {
    const qint64 ms = deadline.remainingTime();
    return ms < 0 ? -1 : int(qMin<qint64>(ms, 1 << 30));
}

} // namespace

TcpClient::TcpClient() = default;

// No hooks from here: the owner is going away and its handlers may already be gone.
TcpClient::~TcpClient() {
    OnStatus = nullptr;
    OnConnected = nullptr;
    OnDisconnected = nullptr;
    OnOverflow = nullptr;
    OnLongWait = nullptr;
    DropSocket();
}

QString TcpClient::Version() {
    return QStringLiteral("Qt %1 TCP").arg(QLatin1String(qVersion()));
}

bool TcpClient::Connected() const {
    return Socket && Socket->state() == QAbstractSocket::ConnectedState;
}

void TcpClient::Status(TcpStatus status, const QString& text) {
    if (OnStatus)
        OnStatus(status, text);
}

void TcpClient::DropSocket() {
    if (!Socket)
        return;
    QObject::disconnect(Socket.get(), nullptr, nullptr, nullptr);
    Socket->abort();
    // A hook run from one of the socket's own signals may land here; the socket must then
    // outlive the signal it is emitting.
    if (SignalDepth > 0)
        Socket.release()->deleteLater();
    else
        Socket.reset();
}

TTcpStatus TcpClient::Connect() {
    if (Connected())
        return TTcpStatus::Failure(TTcpFailure::ConnectFailed, QStringLiteral("Already connected"));
    NoticeClosed(); // a previous connection that broke unnoticed is reported before the next
    DropSocket();
    Input.clear();
    DiscardingLine = false;
    Overflowed = false;
    OverflowCheckDue = false;
    ReportedOpen = false;

    if (Host.trimmed().isEmpty())
        return TTcpStatus::Failure(TTcpFailure::ConnectFailed, QStringLiteral("No host given"));
    // A port is 16 bits; a larger number must not quietly become some other port.
    if (Port < 1 || Port > 65535)
        return TTcpStatus::Failure(TTcpFailure::ConnectFailed,
                                   QStringLiteral("Port %1 is out of range").arg(Port));

    Socket = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = Socket.get();
    // Qt's own buffer in front of ours is bounded too, so a flood stays in the kernel.
    socket->setReadBufferSize(MaxInputSize);
    QObject::connect(socket, &QAbstractSocket::hostFound, socket, [this] {
        Status(TcpStatus::Connecting, QStringLiteral("Connecting to %1:%2").arg(Host).arg(Port));
    });
    QObject::connect(socket, &QIODevice::readyRead, socket, [this] { TakeAvailable(); });
    // Also delivered by the event loop while we are idle, so the window learns at once that
    // the server has gone.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this] {
        ++SignalDepth;
        TakeAvailable();
        NoticeClosed();
        --SignalDepth;
    });

    Status(TcpStatus::Resolving, QStringLiteral("Resolving %1").arg(Host));
    socket->connectToHost(Host, quint16(Port));
    if (!socket->waitForConnected(ConnectTimeout)) {
        const QString why =
            socket->state() == QAbstractSocket::ConnectedState ? QString() : socket->errorString();
        DropSocket();
        Status(TcpStatus::Disconnected, QStringLiteral("Disconnected"));
        return TTcpStatus::Failure(
            TTcpFailure::ConnectFailed,
            QStringLiteral("Cannot connect to %1:%2: %3").arg(Host).arg(Port).arg(why));
    }
    // Request lines leave at once rather than wait for the server's acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    ReportedOpen = true;
    Status(TcpStatus::Connected, QStringLiteral("Connected to %1:%2").arg(Host).arg(Port));
    if (OnConnected)
        OnConnected();
    return TTcpStatus::Success();
}

void TcpClient::Disconnect() {
    if (!Socket)
        return;
    if (ReportedOpen)
        Status(TcpStatus::Disconnecting, QStringLiteral("Disconnecting"));
    if (Socket->state() != QAbstractSocket::UnconnectedState) {
        // Lets a last line such as "DCN" leave before the socket closes.
        Socket->disconnectFromHost();
        if (Socket->state() != QAbstractSocket::UnconnectedState)
            Socket->waitForDisconnected(1000);
        Socket->abort();
    }
    NoticeClosed();
    Input.clear();
    DiscardingLine = false;
    Overflowed = false;
}

void TcpClient::NoticeClosed() {
    if (!ReportedOpen)
        return;
    ReportedOpen = false;
    Status(TcpStatus::Disconnected, QStringLiteral("Disconnected"));
    if (OnDisconnected)
        OnDisconnected();
}

TTcpStatus TcpClient::ClosedWhile(const QString& during) {
    if (!Socket)
        return NotConnected();
    NoticeClosed();
    return TTcpStatus::Failure(TTcpFailure::Closed,
                               QStringLiteral("Connection closed while %1").arg(during));
}

void TcpClient::Absorb(const QByteArray& bytes) {
    if (!DiscardingLine) {
        Input += bytes;
        return;
    }
    const qsizetype lf = bytes.indexOf('\n');
    if (lf < 0)
        return;
    DiscardingLine = false;
    Input += bytes.mid(lf + 1);
}

void TcpClient::ScheduleOverflowCheck() {
    if (OverflowCheckDue || Overflowed)
        return;
    OverflowCheckDue = true;
    // Judged back in the event loop, with no read running: inside a read a full buffer may
    // still be an over-long line that ReadLn is about to drop, and the owner may end the
    // session there rather than from inside one of its own calls.
    QMetaObject::invokeMethod(
        Socket.get(),
        [this] {
            TakeAvailable();
            OverflowCheckDue = false;
            if (Overflowed || !Connected() || Input.size() < MaxInputSize ||
                Socket->bytesAvailable() == 0)
                return;
            Overflowed = true;
            if (OnOverflow)
                OnOverflow();
        },
        Qt::QueuedConnection);
}

bool TcpClient::TakeAvailable() {
    if (!Socket)
        return false;
    // Never more than the bound: what does not fit stays with the socket.
    while (Socket->bytesAvailable() > 0) {
        const std::int64_t room = MaxInputSize - Input.size();
        if (room <= 0) {
            ScheduleOverflowCheck();
            break;
        }
        Absorb(Socket->read(qMin<std::int64_t>(room, Socket->bytesAvailable())));
    }
    return Socket && Socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpClient::Poll() {
    if (!Socket)
        return false;
    // One zero-time wait reads what the kernel holds; the peer's close shows only on the read
    // after its last data, hence the loop.
    for (int i = 0; i < kPollRounds && Socket->state() == QAbstractSocket::ConnectedState; ++i)
        if (!Socket->waitForReadyRead(0))
            break;
    return TakeAvailable();
}

template <typename TWait> bool TcpClient::WaitNoticed(int timeoutMs, TWait wait) {
    if (!OnLongWait || (timeoutMs >= 0 && timeoutMs <= WaitNoticeMs))
        return wait(timeoutMs);
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    if (wait(qMax(0, WaitNoticeMs)))
        return true;
    // Ended by a close or an error, not by the time: nothing to wait on for.
    if (!Socket || Socket->state() != QAbstractSocket::ConnectedState)
        return false;
    OnLongWait();
    if (!Socket || Socket->state() != QAbstractSocket::ConnectedState)
        return false;
    return wait(Remaining(deadline));
}

bool TcpClient::Wait(int timeoutMs) {
    if (!Socket || Socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (Socket->bytesAvailable() > 0)
        return TakeAvailable();
    AcknowledgeAtOnce(*Socket);
    WaitNoticed(timeoutMs, [this](int ms) { return Socket->waitForReadyRead(ms); });
    return TakeAvailable();
}

TTcpStatus TcpClient::WriteLn(const QString& line) {
    if (!Socket)
        return NotConnected();
    // A server that has gone is noticed here rather than by a line silently written into the
    // void; whatever it sent before closing stays buffered.
    if (!Poll()) {
        NoticeClosed();
        return NotConnected();
    }
    QByteArray bytes = ToCp1251(line);
    bytes += "\r\n";
    if (Socket->write(bytes) != bytes.size())
        return TTcpStatus::Failure(TTcpFailure::WriteFailed, Socket->errorString());
    const QDeadlineTimer deadline(kWriteTimeoutMs);
    while (Socket && Socket->bytesToWrite() > 0) {
        if (Socket->state() != QAbstractSocket::ConnectedState) {
            NoticeClosed();
            return TTcpStatus::Failure(TTcpFailure::WriteFailed, QStringLiteral("Connection lost"));
        }
        if (deadline.hasExpired())
            return TTcpStatus::Failure(TTcpFailure::WriteFailed, QStringLiteral("Write timed out"));
        WaitNoticed(Remaining(deadline),
                    [this](int ms) { return Socket->waitForBytesWritten(ms); });
    }
    return TTcpStatus::Success();
}

TTcpResult<QString> TcpClient::ReadLn(int timeoutMs) {
    if (!Socket)
        return NotConnected();
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    bool waited = false;
    for (;;) {
        TakeAvailable();
        // A whole line already buffered is handed out even when the peer has closed since.
        const qsizetype lf = Input.indexOf('\n');
        if (lf >= 0) {
            qsizetype length = lf;
            if (length > 0 && Input.at(length - 1) == '\r')
                --length;
            if (length > MaxLineLength) {
                Input.remove(0, lf + 1);
                return TTcpStatus::Failure(
                    TTcpFailure::LineTooLong,
                    QStringLiteral("Line of %1 bytes is too long").arg(length));
            }
            const QByteArray line = Input.left(length);
            Input.remove(0, lf + 1);
            return FromCp1251(line);
        }
        // Fail as soon as the line is bound to be too long; its rest is skipped as it comes,
        // so the next read starts on the following line instead of the middle of this one.
        const qsizetype pending = Input.size() - (Input.endsWith('\r') ? 1 : 0);
        if (pending > MaxLineLength) {
            Input.clear();
            DiscardingLine = true;
            return TTcpStatus::Failure(
                TTcpFailure::LineTooLong,
                QStringLiteral("Line longer than %1 bytes").arg(MaxLineLength));
        }
        if (Socket->state() != QAbstractSocket::ConnectedState)
            return ClosedWhile(QStringLiteral("reading a line"));
        if (waited && deadline.hasExpired())
            return QString();
        waited = true;
        Wait(Remaining(deadline)); // a close shows on the next round, after any last line
    }
}

TTcpStatus TcpClient::ReadIntoBuffer(int timeoutMs) {
    if (!Socket)
        return NotConnected();
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    const qsizetype before = Input.size();
    bool waited = false;
    for (;;) {
        const bool open = TakeAvailable();
        if (Input.size() > before)
            return TTcpStatus::Success();
        if (!open)
            return ClosedWhile(QStringLiteral("reading into the buffer"));
        if (Input.size() >= MaxInputSize)
            return TTcpStatus::Failure(
                TTcpFailure::Overflow,
                QStringLiteral("Input buffer full (%1 bytes)").arg(Input.size()));
        if (waited && deadline.hasExpired())
            return TTcpStatus::Failure(TTcpFailure::Timeout,
                                       QStringLiteral("No data within %1 ms").arg(timeoutMs));
        waited = true;
        Wait(Remaining(deadline));
    }
}

TTcpStatus TcpClient::CheckForDisconnect() {
    if (!Socket)
        return NotConnected();
    if (!Poll())
        return ClosedWhile(QStringLiteral("checking the connection"));
    return TTcpStatus::Success();
}

void TcpClient::InputBufferRemove(std::int64_t count) {
    if (count <= 0)
        return;
    Input.remove(0, qsizetype(qMin<std::int64_t>(count, Input.size())));
}
