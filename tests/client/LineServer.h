#pragma once
// A one-connection TCP server on 127.0.0.1 with an ephemeral port, run on its own thread
// because the client under test blocks the GUI thread while it waits for answers.
// A test gives it a script that plays the server's side of the conversation.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class LineServer;

// The server's side of one accepted connection, used from the script.
class ServerSession {
public:
    // The next line without its CR LF, or nothing on a time-out or when the peer closed.
    std::optional<QByteArray> ReadLine(int timeoutMs = 5000);
    // Reads lines until one equals the given text; false when none came.
    bool WaitForLine(const QByteArray& line, int timeoutMs = 5000);
    void Send(const QByteArray& bytes);
    // Waits until the client closes its end; false when it did not within the time-out.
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

class LineServer {
public:
    using Script = std::function<void(ServerSession&)>;

    // Starts listening at once; the script runs when the client connects.
    explicit LineServer(Script script);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    int Port() const { return ListenPort; }
    bool Accepted() const { return AcceptedOne.load(); }
    bool Finished() const { return Done.load(); }
    // Every line the server has read so far, in order.
    QStringList Received() const;
    // Lets the script go on: a script may wait for this before its next step.
    void Signal() { Go.store(true); }
    bool WaitSignal(int timeoutMs = 5000);

private:
    friend class ServerSession;
    void Run();
    void Record(const QByteArray& line);

    Script TheScript;
    int ListenFd = -1;
    int ListenPort = 0;
    std::atomic<bool> AcceptedOne{false};
    std::atomic<bool> Done{false};
    std::atomic<bool> Stop{false};
    std::atomic<bool> Go{false};
    mutable std::mutex Lock;
    QStringList Lines;
    std::thread Worker;
};

// A port on 127.0.0.1 where nobody listens.
int ClosedPort();
