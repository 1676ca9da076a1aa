// The client's line and block reading against a peer that sends fuzzed bytes over a real
// loopback connection, in fuzzed pieces between the client's reads.
//
// A model of the stream says what each read must give: the next line (CR before LF dropped,
// Windows-1251), an empty text when no whole line is there, LineTooLong for a line over the
// limit (dropped whole, up to its LF, even when its rest comes later), the next 287 bytes for
// a block read of the client window, its TimeOut or Disconnect message when they are not all
// there, Closed once the peer has ended the stream and nothing whole is left. After every
// step the client's input buffer must be exactly the next bytes of the stream, and when the
// peer has closed, the client must hold everything it did not hand out: no byte lost, none
// garbled or repeated. Lines the client writes must reach the peer as written.
//
// Input: byte 0 picks the line limit; then steps, each one byte (its low three bits the
// kind, the rest an argument):
//   0 the peer sends the next (following byte + 1) bytes of the input
//   1 ReadLn      2 ReadIntoBuffer      3 CheckForDisconnect
//   4 the window's ReadBlock of 287 bytes     5 InputBufferRemove(argument)
//   6 the peer ends its stream                7 WriteLn of a request line
// Every wait of the client is 0 ms: the peer has always delivered before the client reads.

#include "FuzzPeer.h"
#include "FuzzSupport.h"

#include "Common.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "Main.h"
#include "ReadingFeed.h"
#include "TcpClient.h"

#include <array>
#include <cstring>
#include <exception>

namespace {

constexpr int kLimits[] = {0, 1, 8, 64, 300, 16384};
constexpr int kMaxSteps = 256;
const QString RequestLine = QStringLiteral("SRV:GET:REC1");

TClientForm* Form = nullptr;
FuzzPeer* Peer = nullptr;

enum class Outcome { Value, Empty, TooLong, Closed, Timeout, Other };

Outcome Failed(TTcpFailure kind) {
    switch (kind) {
    case TTcpFailure::LineTooLong:
        return Outcome::TooLong;
    case TTcpFailure::Closed:
    case TTcpFailure::NotConnected:
        return Outcome::Closed;
    case TTcpFailure::Timeout:
        return Outcome::Timeout;
    default:
        return Outcome::Other;
    }
}

const char* Name(Outcome o) {
    switch (o) {
    case Outcome::Value:
        return "a value";
    case Outcome::Empty:
        return "an empty text";
    case Outcome::TooLong:
        return "LineTooLong";
    case Outcome::Closed:
        return "Closed";
    case Outcome::Timeout:
        return "Timeout";
    case Outcome::Other:
        break;
    }
    return "another error";
}

class Session {
public:
    explicit Session(int limit) : Client(*Form->TCPClient), Limit(limit) {}

    void Send(const QByteArray& bytes) {
        if (PeerClosed)
            return; // nothing can follow the end of the stream
        Sent += bytes.left(Peer->Send(bytes));
        Settle();
    }
    void CloseWrite() {
        if (PeerClosed)
            return;
        Peer->CloseWrite();
        PeerClosed = true;
    }

    Outcome ReadLn() {
        const QByteArray next = Next();
        const qsizetype lf = next.indexOf('\n');
        Outcome want = Outcome::Empty;
        QString line;
        if (lf >= 0) {
            const qsizetype length = lf > 0 && next.at(lf - 1) == '\r' ? lf - 1 : lf;
            want = length > Limit ? Outcome::TooLong : Outcome::Value;
            line = FromCp1251(next.left(length));
        } else if (next.size() - (next.endsWith('\r') ? 1 : 0) > Limit) {
            want = Outcome::TooLong;
        } else if (PeerClosed) {
            want = Outcome::Closed;
        }

        Outcome got = Outcome::Value;
        QString text;
        if (const TTcpResult<QString> read = Client.ReadLn(0)) {
            text = *read;
            // An empty line and an empty read look the same; the model knows which is due.
            if (text.isEmpty() && want != Outcome::Value)
                got = Outcome::Empty;
        } else {
            got = Failed(read.Kind());
        }
        // The end of the stream shows on the read after the peer's last bytes: the read that
        // took those bytes in may come back empty, with the connection still open.
        const bool lateClose =
            want == Outcome::Closed && got == Outcome::Empty && Client.Connected();
        FUZZ_CHECK(got == want || lateClose,
                   QStringLiteral("ReadLn gave %1 (%2), expected %3 (%4) before %5")
                       .arg(QLatin1String(Name(got)), Shown(text), QLatin1String(Name(want)),
                            Shown(line), Shown(next.left(64))));
        if (got == Outcome::Value) {
            FUZZ_CHECK(text == line,
                       QStringLiteral("ReadLn gave %1, expected %2").arg(Shown(text), Shown(line)));
            Pos += lf + 1;
        } else if (got == Outcome::TooLong) {
            DropLine();
        }
        CheckBuffer("ReadLn");
        return got;
    }

    void ReadIntoBuffer() {
        const bool more = Next().size() > Client.InputBufferSize();
        const Outcome want = more         ? Outcome::Value
                             : PeerClosed ? Outcome::Closed
                                          : Outcome::Timeout;
        const TTcpStatus read = Client.ReadIntoBuffer(0);
        const Outcome got = read ? Outcome::Value : Failed(read.Kind());
        // As with ReadLn: a read that took in the peer's last bytes (kept or dropped) may time
        // out before it sees the end of the stream behind them.
        const bool lateClose =
            want == Outcome::Closed && got == Outcome::Timeout && Client.Connected();
        FUZZ_CHECK(got == want || lateClose,
                   QStringLiteral("ReadIntoBuffer gave %1, expected %2")
                       .arg(QLatin1String(Name(got)), QLatin1String(Name(want))));
        CheckBuffer("ReadIntoBuffer");
        CheckAllTaken("ReadIntoBuffer");
    }

    void CheckForDisconnect() {
        const TTcpStatus check = Client.CheckForDisconnect();
        const Outcome got = check ? Outcome::Value : Failed(check.Kind());
        const Outcome want = PeerClosed ? Outcome::Closed : Outcome::Value;
        FUZZ_CHECK(got == want, QStringLiteral("CheckForDisconnect gave %1, expected %2")
                                    .arg(QLatin1String(Name(got)), QLatin1String(Name(want))));
        CheckBuffer("CheckForDisconnect");
        CheckAllTaken("CheckForDisconnect");
    }

    void ReadBlock() {
        const QByteArray next = Next();
        std::array<std::uint8_t, Rec1Size> block;
        block.fill(0xA5);
        const auto untouched = block;
        QString message = QStringLiteral("untouched");
        const bool ok = Form->ReadBlock(block.data(), Rec1Size, message);
        if (next.size() >= Rec1Size) {
            FUZZ_CHECK(
                ok && message.startsWith(QStringLiteral("Команда GET : УСПЕШНО ВЫПОЛНЕНА: ")),
                QStringLiteral("ReadBlock with %1 bytes there: %2").arg(next.size()).arg(message));
            FUZZ_CHECK(std::memcmp(block.data(), next.constData(), Rec1Size) == 0,
                       QStringLiteral("ReadBlock gave other bytes than those sent: %1")
                           .arg(Shown(FuzzBytes(block.data(), 64))));
            Pos += Rec1Size;
        } else {
            // A closed peer is a disconnection whichever step of the read sees it first.
            const QString want = PeerClosed ? QStringLiteral("Команда GET : ОТКАЗ, Disconnect")
                                            : QStringLiteral("Команда GET : ОТКАЗ, TimeOut");
            FUZZ_CHECK(!ok && message == want,
                       QStringLiteral("ReadBlock with %1 bytes there: %2, expected %3")
                           .arg(next.size())
                           .arg(message, want));
            FUZZ_CHECK(block == untouched, QStringLiteral("a failed ReadBlock wrote the block"));
            CheckAllTaken("ReadBlock");
        }
        CheckBuffer("ReadBlock");
    }

    void Remove(int count) {
        const auto removed = qMin<std::int64_t>(count, Client.InputBufferSize());
        Client.InputBufferRemove(count);
        Pos += qsizetype(removed);
        CheckBuffer("InputBufferRemove");
    }

    void WriteLn() {
        const bool ok = Client.WriteLn(RequestLine).Ok();
        // A peer that has gone is noticed before a line is written into the void.
        FUZZ_CHECK(ok == !PeerClosed, QStringLiteral("WriteLn %1 with the peer %2")
                                          .arg(QLatin1String(ok ? "passed" : "failed"),
                                               QLatin1String(PeerClosed ? "gone" : "there")));
        if (ok)
            Written += ToCp1251(RequestLine) + "\r\n";
        CheckBuffer("WriteLn");
    }

    // The peer ends the stream; the client hands out the lines still there and then the
    // close, and holds the rest of the stream whole.
    void Finish() {
        CloseWrite();
        const qsizetype rounds = Next().count('\n') + 3;
        Outcome last = Outcome::Value;
        for (qsizetype round = 0; round < rounds && last != Outcome::Closed; ++round)
            last = ReadLn();
        FUZZ_CHECK(last == Outcome::Closed && !Client.Connected(),
                   QStringLiteral("the client did not notice the peer's close"));
        CheckAllTaken("the close");
        const QByteArray received = Peer->Received();
        FUZZ_CHECK(
            received == Written,
            QStringLiteral("the peer got %1, expected %2").arg(Shown(received), Shown(Written)));
    }

private:
    // The bytes the client has still to hand out, as far as they have come.
    QByteArray Next() const { return Sent.mid(Pos); }

    // After an over-long line everything up to its LF goes, also what is still to come.
    void DropLine() {
        Discarding = true;
        Settle();
    }
    void Settle() {
        if (!Discarding)
            return;
        const qsizetype lf = Sent.indexOf('\n', Pos);
        Pos = lf < 0 ? Sent.size() : lf + 1;
        Discarding = lf < 0;
    }

    void CheckBuffer(const char* after) const {
        const QByteArray held(Client.InputBufferData(), qsizetype(Client.InputBufferSize()));
        FUZZ_CHECK(held == Sent.mid(Pos, held.size()),
                   QStringLiteral("after %1 the client holds %2, the stream goes on with %3")
                       .arg(QLatin1String(after), Shown(held.left(64)), Shown(Sent.mid(Pos, 64))));
    }
    void CheckAllTaken(const char* after) const {
        FUZZ_CHECK(Client.InputBufferSize() == Sent.size() - Pos,
                   QStringLiteral("after %1 the client holds %2 of the %3 bytes there")
                       .arg(QLatin1String(after))
                       .arg(Client.InputBufferSize())
                       .arg(Sent.size() - Pos));
    }

    TcpClient& Client;
    int Limit;
    QByteArray Sent;   // every byte the peer has sent
    qsizetype Pos = 0; // how many of them the client has handed out or dropped
    bool Discarding = false;
    bool PeerClosed = false;
    QByteArray Written; // every byte the client has written
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    // The window's reads only: nothing here shows a message or decodes a block.
    Form = new TClientForm(*new TReadingFeed, *new ScriptedDialogs);
    // The stream is read step by step here; the window's login exchange stays out of it.
    Form->TCPClient->OnConnected = nullptr;
    Form->BlockReadTimeout = 0;
    Peer = new FuzzPeer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int limit = kLimits[data[0] % std::size(kLimits)];
    TcpClient& client = *Form->TCPClient;
    client.MaxLineLength = limit;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(Peer->Port());
    const TTcpStatus connected = client.Connect();
    FUZZ_CHECK(connected.Ok(), QStringLiteral("cannot connect: %1").arg(connected.Reason()));
    FUZZ_CHECK(Peer->Accept(), QStringLiteral("no connection came in"));

    Session s(limit);
    std::size_t i = 1;
    for (int step = 0; step < kMaxSteps && i < size; ++step) {
        const std::uint8_t op = data[i++];
        switch (op & 7) {
        case 0: {
            const std::size_t n = i < size ? std::size_t(data[i++]) + 1 : 0;
            const std::size_t take = std::min(n, size - i);
            s.Send(FuzzBytes(data + i, take));
            i += take;
            break;
        }
        case 1:
            s.ReadLn();
            break;
        case 2:
            s.ReadIntoBuffer();
            break;
        case 3:
            s.CheckForDisconnect();
            break;
        case 4:
            s.ReadBlock();
            break;
        case 5:
            s.Remove(op >> 3);
            break;
        case 6:
            s.CloseWrite();
            break;
        case 7:
            s.WriteLn();
            break;
        }
    }
    s.Finish();
    client.Disconnect();
    Peer->Drop();
    FuzzDrainEvents();
    return 0;
}
