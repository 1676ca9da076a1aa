#pragma once
// A one-connection TCP server on 127.0.0.1 with an ephemeral port, run on its own thread
// because the client under test blocks the GUI thread while it waits for answers. It plays the
// server's side of the conversation: a script written as code, or a list of steps.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class LineServer;

// The server's side of the accepted connection, used from a script.
class ServerSession {
public:
    // The next line without its CR LF, or nothing on a time-out or when the peer closed.
    std::optional<QByteArray> ReadLine(int timeoutMs = 5000);
    // Reads lines until one equals the given text; false when none came.
    bool WaitForLine(const QByteArray& line, int timeoutMs = 5000);
    // Sends all the bytes (each call leaves as its own segment); false when the connection
    // has gone or the test is ending.
    bool Send(const QByteArray& bytes);
    // Sends the bytes one at a time, gapMs apart, as a server that has slowed to a crawl
    // does, until the client sends anything or closes; how many bytes went out by then.
    qsizetype Drip(const QByteArray& bytes, int gapMs);
    // Reads, and records, until the client closes its end; false when it did not within the
    // time-out.
    bool WaitForClose(int timeoutMs = 5000);
    void Close();
    bool Stopping() const;

private:
    friend class LineServer;
    ServerSession(LineServer& owner, int fd) : Owner(owner), Fd(fd) {}
    bool Fill(int timeoutMs); // false on time-out or close

    LineServer& Owner;
    int Fd;
    QByteArray Pending;
    bool PeerClosed = false;
};

// Steps played in order once the client has connected. After the last one the connection
// stays open, and what the client sends is still recorded, until it closes or the test ends.
class Steps {
public:
    Steps& Send(const QByteArray& bytes);
    Steps& Pause(int ms);
    Steps& AwaitLine(); // waits (up to 10 s) for the client's next line
    Steps& Close();     // closes the connection; later steps are skipped

private:
    friend class LineServer;
    std::vector<std::function<bool(ServerSession&)>> List;
};

class LineServer {
public:
    using Script = std::function<void(ServerSession&)>;

    // Listens at once; the script runs when the client connects, and the connection closes
    // when the script returns.
    explicit LineServer(Script script);
    explicit LineServer(const Steps& steps);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    int Port() const { return ListenPort; }
    bool Accepted() const { return AcceptedOne.load(); }
    // True once the script or the steps have been played.
    bool Finished() const { return Done.load(); }
    bool WaitFinished(int timeoutMs = 10000) const;
    // Every line the server has read so far, in order, and every byte the client has sent.
    QStringList Received() const;
    QByteArray ReceivedBytes() const;
    // Lets the script go on: a script may wait for this before its next step.
    void Signal() { Go.store(true); }
    bool WaitSignal(int timeoutMs = 5000);

private:
    friend class ServerSession;
    void Run();

    Script TheScript;
    bool HoldAfterScript = false;
    int ListenFd = -1;
    int ListenPort = 0;
    std::atomic<bool> AcceptedOne{false};
    std::atomic<bool> Done{false};
    std::atomic<bool> Stop{false};
    std::atomic<bool> Go{false};
    mutable std::mutex Lock;
    QStringList Lines;
    QByteArray Bytes;
    std::thread Worker;
};

// A port on 127.0.0.1 where nobody listens.
int ClosedPort();
