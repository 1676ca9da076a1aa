#include "ScriptServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

ScriptServer::ScriptServer() {
    ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (ListenFd < 0)
        throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(ListenFd, 1) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t len = sizeof addr;
    ::getsockname(ListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    ListenPort = ntohs(addr.sin_port);
}

ScriptServer::~ScriptServer() {
    Stop = true;
    if (Thread.joinable())
        Thread.join();
    if (Fd >= 0)
        ::close(Fd);
    if (ListenFd >= 0)
        ::close(ListenFd);
}

ScriptServer& ScriptServer::Send(const QByteArray& bytes) {
    Steps.push_back([this, bytes] {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(Fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    });
    return *this;
}

ScriptServer& ScriptServer::Pause(int ms) {
    Steps.push_back([ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    });
    return *this;
}

ScriptServer& ScriptServer::AwaitLine() {
    Steps.push_back([this] {
        const qsizetype wanted = ++LinesSeen;
        for (int round = 0; round < 200 && !Stop; ++round) {
            {
                std::lock_guard<std::mutex> guard(Lock);
                if (Got.count('\n') >= wanted)
                    return true;
            }
            if (!ReadSome(50) && Fd < 0)
                return false;
        }
        return false;
    });
    return *this;
}

ScriptServer& ScriptServer::Close() {
    Steps.push_back([this] {
        ::close(Fd);
        Fd = -1;
        return false;
    });
    return *this;
}

void ScriptServer::Start() {
    Thread = std::thread([this] { Run(); });
}

void ScriptServer::Finish() {
    for (int i = 0; i < 1000 && !Done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

QByteArray ScriptServer::Received() const {
    std::lock_guard<std::mutex> guard(Lock);
    return Got;
}

bool ScriptServer::ReadSome(int timeoutMs) {
    if (Fd < 0)
        return false;
    pollfd p{Fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buf[4096];
    const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
    if (n <= 0) {
        ::close(Fd);
        Fd = -1;
        return false;
    }
    std::lock_guard<std::mutex> guard(Lock);
    Got.append(buf, n);
    return true;
}

void ScriptServer::Run() {
    pollfd p{ListenFd, POLLIN, 0};
    while (!Stop && ::poll(&p, 1, 50) == 0) {
    }
    if (Stop) {
        Done = true;
        return;
    }
    Fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (Fd >= 0) {
        const int one = 1; // each Send should leave as its own segment
        ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    for (auto& step : Steps)
        if (Fd < 0 || !step())
            break;
    Done = true;
    // Keep the connection open, and keep recording, until the test ends or the client closes.
    while (!Stop && Fd >= 0)
        ReadSome(20);
}
