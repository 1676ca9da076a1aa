// The client window's session against a data server that answers with fuzzed bytes: the
// login exchange, a few request cycles and the disconnect, through the window's own handlers.
//
// The acknowledgement's head decides: "YES" logs in (lamp on) or lets the block be read,
// "NOT" refuses, compared case-sensitively after trimming and cutting at the first ':'.
// A block is read only when all 287 bytes are there, goes into the window's Rec1Buffer
// exactly as sent and decodes into its Reading; a failed or refused request leaves both as they
// were. Every status text is one the window knows; the password shows nowhere; the server
// hears only the login line, request lines and the closing "DCN".
//
// Input: byte 0 holds the number of requests (bits 0-1), whether the server ends its stream
// after the login exchange (bit 2) and the acknowledgement attempts (bits 3-4: 1, 2, 3 or 11). The
// rest is everything the server sends, all of it as soon as the client has connected.

#include "FuzzPeer.h"
#include "FuzzSupport.h"
#include "Rec1Oracle.h"

#include "Colors.h"
#include "Common.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Main.h"
#include "ReadingFeed.h"
#include "Rec1.h"
#include "TextFormat.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace {

const QString Password = QStringLiteral("Qz7-fuzz-pw!");
const QString Request = QStringLiteral("SRV:GET:REC1");
const QString Before = QStringLiteral("(before)");
const QString SuccessPrefix = QStringLiteral("Команда GET : УСПЕШНО ВЫПОЛНЕНА: ");
constexpr int kAttempts[] = {1, 2, 3, 11};
constexpr std::size_t kMaxSent = 16384;

struct Fixture {
    ScriptedDialogs Dialogs;
    TReadingFeed Feed;
    TClientForm Form{Feed, Dialogs};
    FuzzPeer Peer;
    std::function<void()> OnConnect; // the server's side, played as the connection opens
};

Fixture* F = nullptr;

// The head the client must take from an acknowledgement line.
QString HeadOf(const QString& line) {
    const QString t = TrimText(line);
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    return colon < 0 ? t : t.left(colon);
}

// What the client reads from the stream, step by step, as far as that is certain.
class Stream {
public:
    explicit Stream(QByteArray bytes) : Bytes(std::move(bytes)) {}

    enum class Reply { Line, Nothing, Failed };

    // The acknowledgement the client's ReadReply must come to while the server's stream is
    // open: the first non-empty line within the attempts; nothing when the attempts run out;
    // a failed read for a line over the limit.
    Reply ReadReply(int attempts, int limit, QString& line) {
        for (int a = 0; a < attempts; ++a) {
            const qsizetype lf = Bytes.indexOf('\n', Pos);
            if (lf < 0)
                continue; // a time-out costs one attempt
            qsizetype length = lf - Pos;
            if (length > 0 && Bytes.at(lf - 1) == '\r')
                --length;
            const QByteArray bytes = Bytes.mid(Pos, length);
            Pos = lf + 1;
            if (length > limit)
                return Reply::Failed;
            line = FromCp1251(bytes);
            if (!line.isEmpty())
                return Reply::Line;
        }
        return Reply::Nothing;
    }

    // The block after the acknowledgement, when all of it came.
    std::optional<QByteArray> Block() {
        if (Bytes.size() - Pos < Rec1Size)
            return std::nullopt;
        const QByteArray block = Bytes.mid(Pos, Rec1Size);
        Pos += Rec1Size;
        return block;
    }

    bool Lost = false;  // no more certain predictions once a partial block is buffered
    bool Ended = false; // the server has ended its stream
    const QByteArray Bytes;

private:
    qsizetype Pos = 0;
};

bool LampOn() {
    return ControlColor(F->Form.stxtConnect) == clLime;
}

QString Status() {
    return F->Form.StatusText(TStatusPanel::Operation);
}

bool KnownStatus(const QString& s) {
    static const QStringList texts = {
        Before,
        QStringLiteral("Сервер не отвечает на запрос: Connect"),
        QStringLiteral("Сервер не реагирует на запрос : CNN"),
        QStringLiteral("ERROR : Не могу выполнить операцию чтения с сервера"),
        QStringLiteral("Сервер не отвечает"),
        QStringLiteral("Сервер отказал в подключении"),
        QStringLiteral("Сервер выполнил подключение"),
        QStringLiteral("ERROR : Не могу выполнитьдисконнект клиента"),
        QStringLiteral("Клиент отключился от сервера"),
        QStringLiteral("Клиент еще не подключен к серверу"),
        QStringLiteral("Сервер не реагирует на запрос : ") + Request,
        QStringLiteral("Читаем квитанцию по заявке : ") + Request,
        QStringLiteral("Сервер не отвечает в течении таймаута"),
        QStringLiteral("Сервер отказал в обслуживании команды : ") + Request,
        QStringLiteral("Команда GET : ОТКАЗ, TimeOut"),
        QStringLiteral("Команда GET : ОТКАЗ, Disconnect"),
    };
    if (texts.contains(s))
        return true;
    if (!s.startsWith(SuccessPrefix) || !s.endsWith(QStringLiteral(" msec.")))
        return false;
    bool digits = false;
    s.mid(SuccessPrefix.size(), s.size() - SuccessPrefix.size() - 6).toUInt(&digits);
    return digits;
}

void CheckWindowTexts(const QByteArray& sent) {
    const QString status = Status();
    FUZZ_CHECK(KnownStatus(status), QStringLiteral("unknown status %1").arg(Shown(status)));
    // The server could send the password back itself; only then may it be shown.
    if (!sent.contains(Password.toLatin1())) {
        FUZZ_CHECK(!status.contains(Password) &&
                       !F->Form.StatusText(TStatusPanel::Connection).contains(Password) &&
                       !MemoLines(F->Form.Memo1).join(QLatin1Char('\n')).contains(Password),
                   QStringLiteral("the password is shown"));
    }
}

void Login(Stream& stream, int attempts) {
    F->Form.SetStatus(TStatusPanel::Operation, Before);
    F->Form.Button1Click();
    FUZZ_CHECK(F->Peer.Open(), QStringLiteral("the client did not connect"));

    QString line;
    const Stream::Reply r = stream.ReadReply(attempts, F->Form.TCPClient->MaxLineLength, line);
    const bool connected = F->Form.TCPClient->Connected();
    const QString status = Status();
    switch (r) {
    case Stream::Reply::Line: {
        const QString head = HeadOf(line);
        if (head.isEmpty()) {
            FUZZ_CHECK(status == QStringLiteral("Сервер не отвечает") && !connected,
                       QStringLiteral("login reply %1 (no head): %2").arg(Shown(line), status));
        } else if (head == QLatin1String("YES")) {
            FUZZ_CHECK(status == QStringLiteral("Сервер выполнил подключение") && LampOn() &&
                           connected,
                       QStringLiteral("login reply %1: %2, lamp %3")
                           .arg(Shown(line), status)
                           .arg(LampOn()));
        } else if (head == QLatin1String("NOT")) {
            FUZZ_CHECK(status == QStringLiteral("Сервер отказал в подключении") && !connected,
                       QStringLiteral("login reply %1: %2").arg(Shown(line), status));
        } else {
            FUZZ_CHECK(status == Before && connected,
                       QStringLiteral("login reply %1: %2").arg(Shown(line), status));
        }
        if (head != QLatin1String("YES"))
            FUZZ_CHECK(!LampOn(), QStringLiteral("lamp on after login reply %1").arg(Shown(line)));
        break;
    }
    case Stream::Reply::Nothing:
        FUZZ_CHECK(status == QStringLiteral("Сервер не отвечает") && !connected && !LampOn(),
                   QStringLiteral("no login reply: %1").arg(status));
        break;
    case Stream::Reply::Failed:
        FUZZ_CHECK(status ==
                           QStringLiteral("ERROR : Не могу выполнить операцию чтения с сервера") &&
                       !connected && !LampOn(),
                   QStringLiteral("over-long login reply: %1").arg(status));
        break;
    }
}

void RequestOnce(Stream& stream, int attempts) {
    const TRec1Block& rec1Buffer = F->Form.Rec1Buffer;
    const TReading& reading = F->Form.Reading;
    const auto bufferBefore = rec1Buffer;
    const TReading readingBefore = reading;
    const bool wasConnected = F->Form.TCPClient->Connected();
    F->Form.ExecuteRequest(0);
    const QString status = Status();
    const bool success = status.startsWith(SuccessPrefix);

    if (success) {
        // The block is the 287 bytes after an acknowledgement line, exactly as sent.
        const QByteArray block = FuzzBytes(rec1Buffer.data(), Rec1Size);
        bool afterLine = false;
        for (qsizetype at = stream.Bytes.indexOf(block, 1); at > 0 && !afterLine;
             at = stream.Bytes.indexOf(block, at + 1))
            afterLine = stream.Bytes.at(at - 1) == '\n';
        FUZZ_CHECK(afterLine,
                   QStringLiteral("a block that was not sent after a line: %1").arg(Shown(block)));
        const QString mismatch = ReadingMismatch(reading, block);
        FUZZ_CHECK(mismatch.isEmpty(), mismatch);
        const QStringList log = MemoLines(F->Form.Memo1);
        if (!reading.Stamp.contains(QLatin1Char('\n')) &&
            !reading.Stamp.contains(QLatin1Char('\r')))
            FUZZ_CHECK(log.size() == 15 && log[13] == status && log[14] == QString(80, '-'),
                       QStringLiteral("the log after a block: %1").arg(Shown(log.join('|'))));
    } else {
        FUZZ_CHECK(rec1Buffer == bufferBefore,
                   QStringLiteral("a request that failed (%1) changed Rec1Buffer").arg(status));
        FUZZ_CHECK(reading.Stamp == readingBefore.Stamp && reading.Values == readingBefore.Values,
                   QStringLiteral("a request that failed (%1) changed Reading").arg(status));
    }

    if (!wasConnected) {
        FUZZ_CHECK(status == QStringLiteral("Клиент еще не подключен к серверу"),
                   QStringLiteral("request while not connected: %1").arg(status));
        return;
    }
    if (stream.Ended) {
        // A server that has gone is noticed before the request is written into the void.
        FUZZ_CHECK(status == QStringLiteral("Сервер не реагирует на запрос : ") + Request &&
                       !F->Form.TCPClient->Connected(),
                   QStringLiteral("request after the server ended: %1").arg(status));
        return;
    }
    if (stream.Lost)
        return;
    QString line;
    const Stream::Reply r = stream.ReadReply(attempts, F->Form.TCPClient->MaxLineLength, line);
    const bool connected = F->Form.TCPClient->Connected();
    switch (r) {
    case Stream::Reply::Line: {
        const QString head = HeadOf(line);
        if (head == QLatin1String("NOT")) {
            FUZZ_CHECK(status ==
                           QStringLiteral("Сервер отказал в обслуживании команды : ") + Request,
                       QStringLiteral("reply %1: %2").arg(Shown(line), status));
        } else if (head == QLatin1String("YES")) {
            const std::optional<QByteArray> block = stream.Block();
            if (block) {
                FUZZ_CHECK(
                    success && FuzzBytes(rec1Buffer.data(), Rec1Size) == *block,
                    QStringLiteral("reply %1 and a whole block: %2").arg(Shown(line), status));
            } else {
                // A block that stops short leaves the stream out of step: the session ends.
                FUZZ_CHECK(
                    status == QStringLiteral("Команда GET : ОТКАЗ, TimeOut") && !connected &&
                        MemoLines(F->Form.Memo1).contains(QStringLiteral("Проблема c ReadBuffer")),
                    QStringLiteral("reply %1 and a partial block: %2").arg(Shown(line), status));
                stream.Lost = true;
                return;
            }
        } else {
            FUZZ_CHECK(
                status == QStringLiteral("Читаем квитанцию по заявке : ") + Request,
                QStringLiteral("reply %1 (head %2): %3").arg(Shown(line), Shown(head), status));
        }
        FUZZ_CHECK(connected, QStringLiteral("reply %1 ended the session").arg(Shown(line)));
        break;
    }
    case Stream::Reply::Nothing:
        FUZZ_CHECK(status == QStringLiteral("Сервер не отвечает в течении таймаута") && !connected,
                   QStringLiteral("no reply: %1").arg(status));
        break;
    case Stream::Reply::Failed:
        FUZZ_CHECK(status == QStringLiteral("Читаем квитанцию по заявке : ") + Request && connected,
                   QStringLiteral("over-long reply: %1").arg(status));
        break;
    }
}

// The lines the server heard: the login first, then requests, and "DCN" only last.
void CheckHeard(const QByteArray& heard) {
    const QByteArray login = ("CNN:pilot:" + Password + "\r\n").toLatin1();
    FUZZ_CHECK(heard.startsWith(login), QStringLiteral("the server heard %1").arg(Shown(heard)));
    QList<QByteArray> lines = heard.mid(login.size()).split('\n');
    FUZZ_CHECK(lines.last().isEmpty(),
               QStringLiteral("a line without its end: %1").arg(Shown(heard)));
    lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i == lines.size() - 1;
        FUZZ_CHECK(lines[i] == "SRV:GET:REC1\r" || (last && lines[i] == "DCN\r"),
                   QStringLiteral("the server heard %1").arg(Shown(heard)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    F = new Fixture;
    TClientForm& form = F->Form;
    form.BlockReadTimeout = 0; // the server has sent all it will before the client reads
    form.ReplyReadTimeout = 0;
    form.edIP->setText(QStringLiteral("127.0.0.1"));
    form.edPort->setText(QString::number(F->Peer.Port()));
    form.edName->setText(QStringLiteral("pilot"));
    form.edPSW->setText(Password);
    // The server's side runs when the connection is made, before the login exchange.
    const auto status = form.TCPClient->OnStatus;
    form.TCPClient->OnStatus = [status](TcpStatus s, const QString& text) {
        if (status)
            status(s, text);
        if (s == TcpStatus::Connected && F->OnConnect)
            F->OnConnect();
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int requests = data[0] & 3;
    const bool ends = (data[0] & 4) != 0;
    const int attempts = kAttempts[(data[0] >> 3) & 3];
    // As much as the client's socket takes in at once, so that the server never waits.
    const QByteArray sent = FuzzBytes(data + 1, std::min<std::size_t>(size - 1, kMaxSent));
    F->Form.ReplyReadAttempts = attempts;

    // What an earlier good record left, so that a failed read shows if it touches it.
    for (std::size_t i = 0; i < F->Form.Rec1Buffer.size(); ++i)
        F->Form.Rec1Buffer[i] = std::uint8_t(i * 7 + 1);
    F->Form.Reading.Stamp = QStringLiteral("earlier");
    F->Form.Reading.Values.fill(3.25L);

    Stream stream(sent);
    F->OnConnect = [&] {
        FUZZ_CHECK(F->Peer.Accept(), QStringLiteral("no connection came in"));
        FUZZ_CHECK(F->Peer.Send(sent) == sent.size(),
                   QStringLiteral("the client's socket did not take %1 bytes").arg(sent.size()));
    };
    Login(stream, attempts);
    F->OnConnect = nullptr;
    if (ends && F->Form.TCPClient->Connected()) {
        F->Peer.CloseWrite();
        stream.Ended = true;
    }
    CheckWindowTexts(sent);
    for (int i = 0; i < requests; ++i) {
        RequestOnce(stream, attempts);
        CheckWindowTexts(sent);
    }

    F->Form.Button2Click();
    FUZZ_CHECK(!F->Form.TCPClient->Connected() && !LampOn(),
               QStringLiteral("still connected after Disconnect"));
    CheckHeard(F->Peer.Received());
    CheckWindowTexts(sent);
    F->Peer.Drop();
    F->Dialogs.Calls.clear();
    FuzzDrainEvents();
    return 0;
}
