#include "SimServer.h"

#include "Cp1251.h"
#include "Rec1Block.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <deque>

namespace sim {

void Log(const QString& text) {
    std::fprintf(stderr, "wingload-sim: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

namespace {

constexpr qsizetype kMaxRequestLine = 65536; // a peer sending more without LF is dropped
constexpr int kMaxRefusedLogins = 3;

// Peer text made safe for a terminal and kept short.
QString Printable(const QByteArray& bytes) {
    QString text = FromCp1251(bytes.left(80));
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('?');
    if (bytes.size() > 80)
        text += QStringLiteral("...");
    return text;
}

// The password part of a login line is never shown.
QString Describe(const QByteArray& line) {
    if (!line.startsWith("CNN:"))
        return Printable(line);
    const QByteArray rest = line.mid(4);
    const qsizetype colon = rest.indexOf(':');
    return QStringLiteral("CNN:%1:<password hidden>")
        .arg(Printable(colon < 0 ? rest : rest.left(colon)));
}

// Compares without an early exit, so the time taken tells nothing about the secret.
bool SameSecret(const QByteArray& a, const QByteArray& b) {
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(char(a[i] ^ (i < b.size() ? b[i] : 0)));
    return diff == 0;
}

struct TAction {
    enum class Kind { Send, Pause, Close } What;
    QByteArray Bytes;
    int Ms = 0;
};

enum class TStage { Login, Get };

// One client connection. Answers go through a queue of actions so that pauses (the late,
// split and drip faults) keep the order of everything sent after them.
class TSimSession {
public:
    TSimSession(TSimServer& server, QTcpSocket* socket) : Server(server), Socket(socket) {
        Peer =
            QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    }

    QString PeerName() const { return Peer; }

    void ReadyRead() {
        In += Socket->readAll();
        qsizetype lf;
        while (!Closing && (lf = In.indexOf('\n')) >= 0) {
            QByteArray line = In.left(lf);
            In.remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            Handle(line);
        }
        if (!Closing && In.size() > kMaxRequestLine) {
            Log(QStringLiteral("%1: request line too long, closing").arg(Peer));
            Closing = true;
            Socket->abort();
        }
    }

private:
    const TSimSettings& Settings() const { return Server.Settings(); }

    void Handle(const QByteArray& line) {
        Log(QStringLiteral("%1: request %2").arg(Peer, Describe(line)));
        if (line == "DCN") {
            Log(QStringLiteral("%1: DCN, closing").arg(Peer));
            Queue({TAction::Kind::Close, {}, 0});
        } else if (line.startsWith("CNN:")) {
            Login(line.mid(4));
        } else if (line == "SRV:GET:REC1" && LoggedIn) {
            Get();
        } else {
            Reply(TStage::Get, "NOT");
        }
    }

    void Login(const QByteArray& rest) {
        const qsizetype colon = rest.indexOf(':');
        const QByteArray user = colon < 0 ? rest : rest.left(colon);
        const QByteArray password = colon < 0 ? QByteArray() : rest.mid(colon + 1);
        const bool userOk = user == Settings().User;
        const bool passwordOk = SameSecret(password, Settings().Password);
        LoggedIn = Settings().Fault != TFault::Refuse && userOk && passwordOk;
        Log(QStringLiteral("%1: login of \"%2\" %3")
                .arg(Peer, Printable(user), LoggedIn ? "accepted" : "refused"));
        Reply(TStage::Login, LoggedIn ? "YES" : "NOT");
        if (!LoggedIn && ++Refused >= kMaxRefusedLogins) {
            Log(QStringLiteral("%1: %2 refused logins, closing").arg(Peer).arg(Refused));
            Queue({TAction::Kind::Close, {}, 0});
        }
    }

    bool Spoils(TStage stage) const {
        const TFaultOn on = Settings().FaultOn;
        return on == TFaultOn::Both || (on == TFaultOn::Login) == (stage == TStage::Login);
    }

    // Sends one acknowledgement; false when the fault spoilt it and no block may follow.
    bool Reply(TStage stage, const QByteArray& head) {
        if (Spoils(stage)) {
            switch (Settings().Fault) {
            case TFault::Silent:
                Log(QStringLiteral("%1: (silent) no answer").arg(Peer));
                return false;
            case TFault::Late:
                Queue({TAction::Kind::Pause, {}, Server.Delay()});
                break;
            case TFault::Garbage:
                Queue({TAction::Kind::Send, Server.Garbage(), 0});
                return false;
            case TFault::LongLine:
                Queue({TAction::Kind::Send,
                       head + ':' + QByteArray(Settings().LongLineLength, 'x') + "\r\n", 0});
                return false;
            default:
                break;
            }
        }
        Queue({TAction::Kind::Send, head + "\r\n", 0});
        return true;
    }

    void Get() {
        const TReplayRecord* replayed = nullptr;
        int hold = 0;
        if (Server.Replaying() && !Server.NextReplay(replayed, hold)) {
            Log(QStringLiteral("%1: the recording has no more readings").arg(Peer));
            Reply(TStage::Get, "NOT");
            return;
        }
        if (!Reply(TStage::Get, "YES"))
            return;
        const TFault fault = Settings().Fault;
        if (fault == TFault::NoBlock) {
            Log(QStringLiteral("%1: (noblock) YES without a block").arg(Peer));
            return;
        }
        QByteArray block;
        if (replayed) {
            block = replayed->Block;
            Log(QStringLiteral("%1: REC1 %2 (line %3 of the recording)")
                    .arg(Peer, Printable(QByteArray(block.constData())) /* up to its NUL */)
                    .arg(replayed->Line));
            if (hold > 0)
                Queue({TAction::Kind::Pause, {}, hold});
        } else {
            const std::uint64_t seq = Server.NextSeq();
            block = Rec1For(Settings().Signals, seq);
            Log(QStringLiteral("%1: REC1 %2").arg(Peer, QString::fromLatin1(StampText(seq))));
        }
        const int delay = Server.Delay();
        if (fault == TFault::Split) {
            const qsizetype cuts[] = {0, 40, 140, 230, Rec1Size};
            for (int i = 0; i + 1 < int(std::size(cuts)); ++i) {
                Queue({TAction::Kind::Pause, {}, delay});
                Queue({TAction::Kind::Send, block.mid(cuts[i], cuts[i + 1] - cuts[i]), 0});
            }
        } else if (fault == TFault::Drip) {
            for (qsizetype at = 0; at < block.size(); at += 8) {
                Queue({TAction::Kind::Pause, {}, delay});
                Queue({TAction::Kind::Send, block.mid(at, 8), 0});
            }
        } else if (fault == TFault::CloseMid) {
            Queue({TAction::Kind::Send, block.left(Rec1Size / 2), 0});
            Log(QStringLiteral("%1: (closemid) closing inside the block").arg(Peer));
            Queue({TAction::Kind::Close, {}, 0});
        } else {
            Queue({TAction::Kind::Send, block, 0});
        }
    }

    void Queue(TAction action) {
        if (Closing)
            return;
        Out.push_back(std::move(action));
        if (!Waiting)
            Pump();
    }

    void Pump() {
        Waiting = false;
        while (!Out.empty() && !Closing) {
            TAction a = std::move(Out.front());
            Out.pop_front();
            switch (a.What) {
            case TAction::Kind::Send:
                Socket->write(a.Bytes);
                Socket->flush(); // a piece leaves now, not merged with the one after a pause
                break;
            case TAction::Kind::Pause:
                Waiting = true;
                QTimer::singleShot(a.Ms, Socket, [this] { Pump(); });
                return;
            case TAction::Kind::Close:
                Out.clear();
                Closing = true;
                Socket->disconnectFromHost(); // after what is already written
                return;
            }
        }
    }

    TSimServer& Server;
    QTcpSocket* Socket;
    QString Peer;
    QByteArray In;
    std::deque<TAction> Out;
    bool Waiting = false;
    bool Closing = false;
    bool LoggedIn = false;
    int Refused = 0;
};

} // namespace

bool ParseFault(const QString& name, TFault& fault) {
    static const struct {
        const char* Name;
        TFault Fault;
    } kFaults[] = {{"none", TFault::None},         {"refuse", TFault::Refuse},
                   {"silent", TFault::Silent},     {"late", TFault::Late},
                   {"split", TFault::Split},       {"drip", TFault::Drip},
                   {"noblock", TFault::NoBlock},   {"garbage", TFault::Garbage},
                   {"longline", TFault::LongLine}, {"closemid", TFault::CloseMid},
                   {"nagle", TFault::Nagle}};
    for (const auto& f : kFaults)
        if (name == QLatin1String(f.Name)) {
            fault = f.Fault;
            return true;
        }
    return false;
}

TSimServer::TSimServer(TSimSettings settings) : Config(std::move(settings)) {
    QObject::connect(&Server, &QTcpServer::newConnection, &Server, [this] { Accept(); });
}

TSimServer::~TSimServer() = default;

bool TSimServer::Listen(int port, QString& error) {
    if (Server.listen(QHostAddress::LocalHost, quint16(port)))
        return true;
    error = Server.errorString();
    return false;
}

int TSimServer::Port() const {
    return Server.serverPort();
}

int TSimServer::Delay() const {
    if (Config.DelayMs >= 0)
        return Config.DelayMs;
    switch (Config.Fault) {
    case TFault::Late:
        return 500;
    case TFault::Drip:
        return 20;
    default:
        return 50;
    }
}

QByteArray TSimServer::Garbage() {
    QByteArray g(24, '\0');
    std::uint64_t bits = 0;
    for (int i = 0; i < g.size(); ++i) {
        if (i % 8 == 0)
            bits = SplitMix(Config.Signals.Seed ^ (++GarbageCount * 0x2545f4914f6cdd1dULL));
        char c = char(bits >> (8 * (i % 8)));
        g[i] = c == '\n' || c == '\r' ? '\0' : c;
    }
    // Starts with a NUL and a byte no reply begins with, and carries a NUL inside.
    g[0] = '\0';
    g[1] = char(0xff);
    g[12] = '\0';
    return g + "\r\n";
}

bool TSimServer::NextReplay(const TReplayRecord*& record, int& holdMs) {
    if (!ReplayClock.isValid())
        ReplayClock.start();
    return NextReplayAt(double(ReplayClock.elapsed()), record, holdMs);
}

bool TSimServer::NextReplayAt(double now, const TReplayRecord*& record, int& holdMs) {
    const TReplay& replay = Config.Replay;
    const TReplayRecord* next = NextRecord();
    if (!next && replay.Loop && RoundStarted) {
        Rewind();
        next = NextRecord();
    }
    if (!next)
        return false;
    if (!RoundStarted) {
        ReplayDueMs = now; // a round starts at once
    } else {
        const std::int64_t recorded = next->TimeMs - ServedTimeMs;
        // A clock put back while recording counts as no pause.
        const double gap = std::min(double(std::max<std::int64_t>(recorded, 0)) / replay.Speed,
                                    double(replay.MaxHoldMs));
        ReplayDueMs += gap;
        if (now - ReplayDueMs > 1000)
            ReplayDueMs = now;
    }
    holdMs = int(std::max(0.0, ReplayDueMs - now));
    RoundStarted = true;
    ServedTimeMs = next->TimeMs;
    record = next;
    return true;
}

const TReplayRecord* TSimServer::NextRecord() {
    if (Config.Replay.File)
        return Config.Replay.File->Next();
    const std::vector<TReplayRecord>& records = Config.Replay.Records;
    return ReplayNext < records.size() ? &records[ReplayNext++] : nullptr;
}

void TSimServer::Rewind() {
    RoundStarted = false;
    ReplayNext = 0;
    if (Config.Replay.File)
        Config.Replay.File->Rewind();
}

void TSimServer::Accept() {
    while (QTcpSocket* socket = Server.nextPendingConnection()) {
        // Each answer is written as the acknowledgement and then the block. With Nagle's
        // algorithm on, the block waits until the client has acknowledged the first write,
        // as it does behind many line-protocol servers.
        socket->setSocketOption(QAbstractSocket::LowDelayOption,
                                Config.Fault == TFault::Nagle ? 0 : 1);
        auto session = std::make_shared<TSimSession>(*this, socket);
        Log(QStringLiteral("connection from %1").arg(session->PeerName()));
        QObject::connect(socket, &QIODevice::readyRead, socket,
                         [session] { session->ReadyRead(); });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, [session, socket] {
            Log(QStringLiteral("%1: connection closed").arg(session->PeerName()));
            socket->deleteLater();
        });
    }
}

} // namespace sim
