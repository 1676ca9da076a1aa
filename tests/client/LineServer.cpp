#include "LineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr int SliceMs = 20; // how often a waiting script looks whether the test is ending

int Listen(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 4) != 0)
        qFatal("test server: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

int ClosedPort() {
    int port = 0;
    const int fd = Listen(port);
    ::close(fd);
    return port;
}

LineServer::LineServer(Script script) : TheScript(std::move(script)) {
    ListenFd = Listen(ListenPort);
    Worker = std::thread([this] { Run(); });
}

LineServer::~LineServer() {
    Stop.store(true);
    Worker.join();
    ::close(ListenFd);
}

void LineServer::Run() {
    int fd = -1;
    while (!Stop.load()) {
        pollfd p{ListenFd, POLLIN, 0};
        if (::poll(&p, 1, SliceMs) > 0) {
            fd = ::accept(ListenFd, nullptr, nullptr);
            break;
        }
    }
    if (fd >= 0) {
        AcceptedOne.store(true);
        ServerSession session(*this, fd);
        if (TheScript)
            TheScript(session);
        session.Close();
    }
    Done.store(true);
}

void LineServer::Record(const QByteArray& line) {
    std::lock_guard<std::mutex> guard(Lock);
    Lines << QString::fromLatin1(line);
}

QStringList LineServer::Received() const {
    std::lock_guard<std::mutex> guard(Lock);
    return Lines;
}

bool LineServer::WaitSignal(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Go.load()) {
        if (Stop.load() || std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Go.store(false);
    return true;
}

bool ServerSession::Stopping() const {
    return Owner.Stop.load();
}

bool ServerSession::Fill(int timeoutMs) {
    if (Fd < 0 || PeerClosed)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Stopping() && std::chrono::steady_clock::now() < end) {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, SliceMs) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(Fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            PeerClosed = true;
            return false;
        }
        Pending.append(chunk, n);
        return true;
    }
    return false;
}

std::optional<QByteArray> ServerSession::ReadLine(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const qsizetype lf = Pending.indexOf('\n');
        if (lf >= 0) {
            QByteArray line = Pending.left(lf);
            Pending.remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            Owner.Record(line);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Fill(int(left.count())))
            return std::nullopt;
    }
}

bool ServerSession::WaitForLine(const QByteArray& line, int timeoutMs) {
    for (;;) {
        const auto got = ReadLine(timeoutMs);
        if (!got)
            return false;
        if (*got == line)
            return true;
    }
}

void ServerSession::Send(const QByteArray& bytes) {
    if (Fd >= 0)
        ::send(Fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

bool ServerSession::WaitForClose(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!PeerClosed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (!Fill(int(left.count())) && !PeerClosed)
            return false;
        // Lines that came before the close are recorded too.
        while (Pending.indexOf('\n') >= 0)
            ReadLine(0);
    }
    return true;
}

void ServerSession::Close() {
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
}
