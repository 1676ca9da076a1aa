#pragma once
// A one-connection TCP server on 127.0.0.1 with an ephemeral port that plays a script on its
// own thread. The client under test blocks the GUI thread, so the server cannot live in the
// test's event loop.

#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ScriptServer {
public:
    ScriptServer();
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Script steps, played in order once a client has connected.
    ScriptServer& Send(const QByteArray& bytes);
    ScriptServer& Pause(int ms);
    ScriptServer& AwaitLine(); // blocks the script until the client has sent one more LF
    ScriptServer& Close();     // closes the connection; later steps are skipped

    void Start();  // accepts and plays the script on the server thread
    void Finish(); // waits until the script has been played (or 10 s)
    int Port() const { return ListenPort; }
    QByteArray Received() const; // every byte the client sent so far

private:
    void Run();
    bool ReadSome(int timeoutMs);

    int ListenFd = -1;
    int Fd = -1;
    int ListenPort = 0;
    std::vector<std::function<bool()>> Steps;
    std::thread Thread;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Done{false};
    mutable std::mutex Lock;
    QByteArray Got;
    qsizetype LinesSeen = 0;
};
