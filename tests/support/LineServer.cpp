#include "LineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

constexpr int SliceMs = 20; // how often a waiting server looks whether the test is ending

int Listen(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

int MillisecondsLeft(std::chrono::steady_clock::time_point end) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                   end - std::chrono::steady_clock::now())
                   .count());
}

} // namespace

int ClosedPort() {
    int port = 0;
    const int fd = Listen(port);
    ::close(fd);
    return port;
}

Steps& Steps::Send(const QByteArray& bytes) {
    List.push_back([bytes](ServerSession& s) { return s.Send(bytes); });
    return *this;
}

Steps& Steps::Pause(int ms) {
    List.push_back([ms](ServerSession&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    });
    return *this;
}

Steps& Steps::AwaitLine() {
    List.push_back([](ServerSession& s) { return s.ReadLine(10000).has_value(); });
    return *this;
}

Steps& Steps::Close() {
    List.push_back([](ServerSession& s) {
        s.Close();
        return false;
    });
    return *this;
}

LineServer::LineServer(Script script) : TheScript(std::move(script)) {
    ListenFd = Listen(ListenPort);
    Worker = std::thread([this] { Run(); });
}

LineServer::LineServer(const Steps& steps) : HoldAfterScript(true) {
    TheScript = [list = steps.List](ServerSession& s) {
        for (const auto& step : list)
            if (!step(s))
                break;
    };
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
            fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
            break;
        }
    }
    if (fd >= 0) {
        const int one = 1; // each Send leaves as its own segment
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        AcceptedOne.store(true);
        ServerSession session(*this, fd);
        if (TheScript)
            TheScript(session);
        Done.store(true);
        if (HoldAfterScript)
            while (!session.Stopping() && session.Fd >= 0 && !session.PeerClosed)
                session.WaitForClose(1000);
        session.Close();
    }
    Done.store(true);
}

bool LineServer::WaitFinished(int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Done.load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

QStringList LineServer::Received() const {
    std::lock_guard<std::mutex> guard(Lock);
    return Lines;
}

QByteArray LineServer::ReceivedBytes() const {
    std::lock_guard<std::mutex> guard(Lock);
    return Bytes;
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
    while (!Stopping() && MillisecondsLeft(end) > 0) {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, std::min(SliceMs, MillisecondsLeft(end))) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(Fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            PeerClosed = true;
            return false;
        }
        Pending.append(chunk, n);
        std::lock_guard<std::mutex> guard(Owner.Lock);
        Owner.Bytes.append(chunk, n);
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
            std::lock_guard<std::mutex> guard(Owner.Lock);
            Owner.Lines << QString::fromLatin1(line);
            return line;
        }
        const int left = MillisecondsLeft(end);
        if (left <= 0 || !Fill(left))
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

bool ServerSession::Send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (Fd >= 0 && sent < bytes.size() && !Stopping()) {
        pollfd p{Fd, POLLOUT, 0};
        if (::poll(&p, 1, SliceMs) <= 0)
            continue;
        const ssize_t n = ::send(Fd, bytes.constData() + sent, size_t(bytes.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return Fd >= 0 && sent == bytes.size();
}

qsizetype ServerSession::Drip(const QByteArray& bytes, int gapMs) {
    qsizetype sent = 0;
    while (sent < bytes.size() && Send(bytes.mid(sent, 1))) {
        ++sent;
        // The pause between bytes is a wait for the client, whose line or close ends the drip.
        if (sent < bytes.size() && (!Pending.isEmpty() || Fill(gapMs) || PeerClosed))
            break;
    }
    return sent;
}

bool ServerSession::WaitForClose(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!PeerClosed) {
        const int left = MillisecondsLeft(end);
        if (left <= 0)
            return false;
        if (!Fill(left) && !PeerClosed)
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
