// TcpClient against real sockets on 127.0.0.1: a scripted server thread plays the peer.

#include "LineServer.h"
#include "TcpClient.h"
#include "TcpExpect.h"

#include <QtTest>

#include <vector>

namespace {

QByteArray Block(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 37 + 11) & 0xff); // NULs, LFs and high bytes all occur
    return b;
}

// The client wired to counters, connected to the given server.
struct Fixture {
    TcpClient Client;
    int Connects = 0;
    int Disconnects = 0;
    std::vector<TcpStatus> Statuses;

    explicit Fixture(int port) {
        Client.SetHost(QStringLiteral("127.0.0.1"));
        Client.SetPort(port);
        Client.OnConnected = [this] { ++Connects; };
        Client.OnDisconnected = [this] { ++Disconnects; };
        Client.OnStatus = [this](TcpStatus s, const QString& text) {
            QVERIFY(!text.isEmpty());
            Statuses.push_back(s);
        };
    }
};

} // namespace

Q_DECLARE_METATYPE(TTcpFailure)
Q_DECLARE_METATYPE(Steps)

class TestTcpClient : public QObject {
    Q_OBJECT
private slots:
    void connectRunsOnConnectedInside();
    void connectFails_data();
    void connectFails();
    void readLine_data();
    void readLine();
    void lineSplitAcrossPackets();
    void readLineTimeoutKeepsPartialLine();
    void blockWithLineStaysBuffered();
    void blockInSeveralPieces();
    void readIntoBufferTimeout();
    void longWaitIsNoticed_data();
    void longWaitIsNoticed();
    void serverClose_data();
    void serverClose();
    void idleServerCloseIsReported();
    void clientDisconnectReportsOnce();
    void overLongLine_data();
    void overLongLine();
    void floodFillsTheBufferOnlyToItsBound();
    void lineLongerThanTheBoundIsNoOverflow();
    void cyrillicOnTheWire();
    void notConnectedRaises();
    void versionNamesQt();
};

void TestTcpClient::connectRunsOnConnectedInside() {
    LineServer server(Steps().AwaitLine().Send("YES:welcome\r\n"));
    Fixture f(server.Port());
    QString reply;
    bool connectedInHook = false;
    f.Client.OnConnected = [&] {
        connectedInHook = f.Client.Connected();
        Must(f.Client.WriteLn(QStringLiteral("CNN:user:secret")));
        reply = Must(f.Client.ReadLn(5000));
    };
    Must(f.Client.Connect());
    QVERIFY(connectedInHook);
    QCOMPARE(reply, QStringLiteral("YES:welcome"));
    QVERIFY(f.Client.Connected());
    QCOMPARE(server.ReceivedBytes(), QByteArray("CNN:user:secret\r\n"));
    QVERIFY(f.Statuses.size() >= 2);
    QCOMPARE(f.Statuses.front(), TcpStatus::Resolving);
    QCOMPARE(f.Statuses.back(), TcpStatus::Connected);
    QCOMPARE(f.Disconnects, 0);
}

void TestTcpClient::connectFails_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("closed port") << "127.0.0.1" << ClosedPort();
    QTest::newRow("port 0") << "127.0.0.1" << 0;
    QTest::newRow("port too big") << "127.0.0.1" << 70000;
    QTest::newRow("no host") << "" << 9;
}

void TestTcpClient::connectFails() {
    QFETCH(QString, host);
    QFETCH(int, port);
    Fixture f(port);
    f.Client.SetHost(host);
    QCOMPARE(KindOf(f.Client.Connect()), TTcpFailure::ConnectFailed);
    QVERIFY(!f.Client.Connected());
    QCOMPARE(f.Connects, 0);
    QCOMPARE(f.Disconnects, 0);
    QCOMPARE(KindOf(f.Client.ReadLn(10)), TTcpFailure::NotConnected);
}

void TestTcpClient::readLine_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("YES\r\n") << QStringList{"YES"};
    QTest::newRow("LF only") << QByteArray("NOT:busy\n") << QStringList{"NOT:busy"};
    QTest::newRow("CR inside is kept") << QByteArray("A\rB\r\n") << QStringList{"A\rB"};
    QTest::newRow("two in one packet") << QByteArray("YES\r\nNOT\n") << QStringList{"YES", "NOT"};
    QTest::newRow("empty line then text") << QByteArray("\r\nX\r\n") << QStringList{"", "X"};
}

void TestTcpClient::readLine() {
    QFETCH(QByteArray, wire);
    QFETCH(QStringList, lines);
    LineServer server(Steps().Send(wire));
    Fixture f(server.Port());
    Must(f.Client.Connect());
    for (const QString& expected : lines)
        QCOMPARE(Must(f.Client.ReadLn(5000)), expected);
    QCOMPARE(f.Client.InputBufferSize(), 0);
}

void TestTcpClient::lineSplitAcrossPackets() {
    LineServer server(
        Steps().Send("YE").Pause(100).Send("S:o").Pause(100).Send("k\r").Pause(100).Send("\n"));
    Fixture f(server.Port());
    Must(f.Client.Connect());
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("YES:ok"));
}

void TestTcpClient::readLineTimeoutKeepsPartialLine() {
    LineServer server(Steps().Send("YE").AwaitLine().Send("S\r\n"));
    Fixture f(server.Port());
    Must(f.Client.Connect());
    // The first half arrives; no whole line within the time-out gives an empty text.
    for (int i = 0; i < 100 && f.Client.InputBufferSize() < 2; ++i)
        QCOMPARE(Must(f.Client.ReadLn(20)), QString());
    QCOMPARE(f.Client.InputBufferSize(), 2);
    QCOMPARE(Must(f.Client.ReadLn(0)), QString());
    Must(f.Client.WriteLn(QStringLiteral("GO")));
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("YES"));
    QVERIFY(f.Client.Connected());
}

void TestTcpClient::blockWithLineStaysBuffered() {
    const QByteArray block = Block(287);
    LineServer server(Steps().Send("YES\r\n" + block + "NEXT\r\n"));
    Fixture f(server.Port());
    Must(f.Client.Connect());
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("YES"));
    QCOMPARE(f.Client.InputBufferSize(), block.size() + 6);
    QCOMPARE(QByteArray(f.Client.InputBufferData(), block.size()), block);
    f.Client.InputBufferRemove(block.size());
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("NEXT"));
}

void TestTcpClient::blockInSeveralPieces() {
    const QByteArray block = Block(287);
    LineServer server(Steps()
                          .Send("YES\r\n" + block.left(5))
                          .Pause(80)
                          .Send(block.mid(5, 100))
                          .Pause(80)
                          .Send(block.mid(105, 100))
                          .Pause(80)
                          .Send(block.mid(205) + "tail"));
    Fixture f(server.Port());
    Must(f.Client.Connect());
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("YES"));
    int reads = 0;
    while (f.Client.InputBufferSize() < block.size()) {
        const auto before = f.Client.InputBufferSize();
        Must(f.Client.ReadIntoBuffer(5000));
        QVERIFY(f.Client.InputBufferSize() > before);
        QVERIFY(++reads <= 4);
    }
    QCOMPARE(QByteArray(f.Client.InputBufferData(), block.size()), block);
    f.Client.InputBufferRemove(block.size());
    while (f.Client.InputBufferSize() < 4)
        Must(f.Client.ReadIntoBuffer(5000));
    QCOMPARE(QByteArray(f.Client.InputBufferData(), 4), QByteArray("tail"));
    f.Client.InputBufferRemove(100); // more than held: empties the buffer
    QCOMPARE(f.Client.InputBufferSize(), 0);
}

void TestTcpClient::readIntoBufferTimeout() {
    LineServer server(Steps{});
    Fixture f(server.Port());
    Must(f.Client.Connect());
    QCOMPARE(KindOf(f.Client.ReadIntoBuffer(50)), TTcpFailure::Timeout);
    QVERIFY(f.Client.Connected());
    QCOMPARE(f.Disconnects, 0);
    Must(f.Client.CheckForDisconnect()); // still open: does not fail
}

// OnLongWait comes once per wait that lasts beyond WaitNoticeMs, while nothing has arrived,
// and the wait then goes on to its own end, within its own time-out: a line that comes after
// the time-out but before the time-out plus the notice time is left for the next read. (The
// notice time is long here so that a loaded machine cannot make an answer sent at once look
// late; each row's times are at least 200 ms apart.)
void TestTcpClient::longWaitIsNoticed_data() {
    QTest::addColumn<Steps>("server");
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("notices");
    const QByteArray block = Block(287);
    QTest::newRow("line at once") << Steps().Send("YES\r\n") << "line" << 0;
    QTest::newRow("line late") << Steps().Pause(800).Send("YES\r\n") << "line" << 1;
    QTest::newRow("line in two late pieces")
        << Steps().Pause(800).Send("YE").Pause(800).Send("S\r\n") << "line" << 2;
    QTest::newRow("line after the time-out")
        << Steps().Pause(1000).Send("YES\r\n") << "line after 800 ms" << 1;
    QTest::newRow("block at once") << Steps().Send(block) << "block" << 0;
    QTest::newRow("block late") << Steps().Pause(800).Send(block) << "block" << 1;
}

void TestTcpClient::longWaitIsNoticed() {
    QFETCH(Steps, server);
    QFETCH(QString, read);
    QFETCH(int, notices);
    LineServer peer(server);
    Fixture f(peer.Port());
    f.Client.WaitNoticeMs = 400;
    std::vector<std::int64_t> bufferedAtNotice;
    f.Client.OnLongWait = [&] { bufferedAtNotice.push_back(f.Client.InputBufferSize()); };
    Must(f.Client.Connect());
    if (read == "line") {
        QCOMPARE(Must(f.Client.ReadLn(10000)), QStringLiteral("YES"));
    } else if (read == "line after 800 ms") {
        QCOMPARE(Must(f.Client.ReadLn(800)), QString());
    } else {
        while (f.Client.InputBufferSize() < 287)
            Must(f.Client.ReadIntoBuffer(10000));
        QCOMPARE(QByteArray(f.Client.InputBufferData(), 287), Block(287));
    }
    QCOMPARE(int(bufferedAtNotice.size()), notices);
    // Each notice came before the wait's bytes, in the first line's case before any byte.
    if (notices > 0)
        QCOMPARE(bufferedAtNotice.front(), 0);
    if (notices == 2)
        QCOMPARE(bufferedAtNotice.back(), 2);
    if (read == "line after 800 ms")
        QCOMPARE(Must(f.Client.ReadLn(10000)), QStringLiteral("YES"));
    QVERIFY(f.Client.Connected());
}

void TestTcpClient::serverClose_data() {
    QTest::addColumn<QString>("during");
    QTest::newRow("ReadLn") << "ReadLn";
    QTest::newRow("ReadIntoBuffer") << "ReadIntoBuffer";
    QTest::newRow("CheckForDisconnect") << "CheckForDisconnect";
    QTest::newRow("WriteLn") << "WriteLn";
}

void TestTcpClient::serverClose() {
    QFETCH(QString, during);
    LineServer server(Steps().Send("YES\r\npartial").Pause(100).Close());
    Fixture f(server.Port());
    Must(f.Client.Connect());
    // A whole line that came before the close is still handed out.
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("YES"));
    std::function<TTcpStatus()> op;
    if (during == "ReadLn")
        op = [&] { return f.Client.ReadLn(5000).Status(); };
    else if (during == "ReadIntoBuffer")
        op = [&] { return f.Client.ReadIntoBuffer(5000); };
    else if (during == "CheckForDisconnect")
        op = [&] { return f.Client.CheckForDisconnect(); };
    else
        op = [&] { return f.Client.WriteLn(QStringLiteral("SRV:GET:REC1")); };
    // Until the close reaches us the operation may succeed; it must fail once it has.
    TTcpFailure kind{};
    bool failed = false;
    for (int i = 0; i < 250 && !failed; ++i) {
        const TTcpStatus done = op();
        if (done) {
            QTest::qSleep(20);
        } else {
            kind = done.Kind();
            failed = true;
        }
    }
    QVERIFY(failed);
    if (during == "WriteLn")
        QVERIFY(kind == TTcpFailure::NotConnected || kind == TTcpFailure::WriteFailed);
    else
        QCOMPARE(kind, TTcpFailure::Closed);
    QCOMPARE(f.Disconnects, 1);
    QVERIFY(!f.Client.Connected());
    QCOMPARE(f.Statuses.back(), TcpStatus::Disconnected);
    // The bytes that came before the close are not lost.
    QCOMPARE(QByteArray(f.Client.InputBufferData(), f.Client.InputBufferSize()),
             QByteArray("partial"));
    // Asking again fails again but reports the close only once.
    QCOMPARE(KindOf(f.Client.CheckForDisconnect()), TTcpFailure::Closed);
    QCOMPARE(KindOf(f.Client.ReadLn(10)), TTcpFailure::Closed);
    f.Client.Disconnect();
    QCOMPARE(f.Disconnects, 1);
}

void TestTcpClient::idleServerCloseIsReported() {
    LineServer server(Steps().Pause(50).Close());
    Fixture f(server.Port());
    Must(f.Client.Connect());
    // Nothing is read: the event loop alone must bring the news.
    QTRY_COMPARE_WITH_TIMEOUT(f.Disconnects, 1, 10000);
    QVERIFY(!f.Client.Connected());
    QCOMPARE(KindOf(f.Client.ReadIntoBuffer(10)), TTcpFailure::Closed);
    QCOMPARE(f.Disconnects, 1);
}

void TestTcpClient::clientDisconnectReportsOnce() {
    LineServer server(Steps().AwaitLine());
    Fixture f(server.Port());
    Must(f.Client.Connect());
    Must(f.Client.WriteLn(QStringLiteral("DCN")));
    f.Client.Disconnect();
    QCOMPARE(f.Disconnects, 1);
    QVERIFY(!f.Client.Connected());
    const std::vector<TcpStatus> tail(f.Statuses.end() - 2, f.Statuses.end());
    QCOMPARE(tail, (std::vector<TcpStatus>{TcpStatus::Disconnecting, TcpStatus::Disconnected}));
    f.Client.Disconnect();
    QCOMPARE(f.Disconnects, 1);
    QVERIFY(server.WaitFinished());
    QCOMPARE(server.ReceivedBytes(), QByteArray("DCN\r\n")); // the last line left before the close
    // The same client connects again to a fresh server.
    LineServer second(Steps().Send("YES\r\n"));
    f.Client.SetPort(second.Port());
    Must(f.Client.Connect());
    QCOMPARE(f.Connects, 2);
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("YES"));
    QCOMPARE(KindOf(f.Client.Connect()), TTcpFailure::ConnectFailed);
    QVERIFY(f.Client.Connected()); // a refused second connect leaves the session alone
}

void TestTcpClient::overLongLine_data() {
    QTest::addColumn<QByteArray>("first");  // sent at once
    QTest::addColumn<QByteArray>("second"); // sent once the client has answered "GO"
    QTest::addColumn<bool>("tooLong");
    const QByteArray x100(100, 'x');
    const QByteArray x150(150, 'x');
    QTest::newRow("whole line buffered") << x150 + "\r\n" << QByteArray("NEXT\r\n") << true;
    QTest::newRow("partial line over the limit") << x150 << QByteArray(50, 'y') + "\r\nNEXT\r\n"
                                                 << true;
    QTest::newRow("rest after LF kept in same packet") << x150 << QByteArray("y\nNEXT\r\n") << true;
    QTest::newRow("exactly the limit") << x100 + "\r\n" << QByteArray("NEXT\r\n") << false;
    QTest::newRow("limit with pending CR") << x100 + "\r" << QByteArray("\nNEXT\r\n") << false;
}

void TestTcpClient::overLongLine() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, tooLong);
    LineServer server(Steps().Send(first).AwaitLine().Send(second));
    Fixture f(server.Port());
    f.Client.MaxLineLength = 100;
    Must(f.Client.Connect());
    for (int i = 0; i < 100 && f.Client.InputBufferSize() < first.size(); ++i)
        Must(f.Client.ReadIntoBuffer(5000));
    if (tooLong) {
        QCOMPARE(KindOf(f.Client.ReadLn(5000)), TTcpFailure::LineTooLong);
        Must(f.Client.WriteLn(QStringLiteral("GO")));
    } else {
        Must(f.Client.WriteLn(QStringLiteral("GO")));
        QCOMPARE(Must(f.Client.ReadLn(5000)), QString(100, 'x'));
    }
    // The session goes on with the next line, not with the rest of the long one.
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("NEXT"));
    QVERIFY(f.Client.Connected());
    QCOMPARE(f.Disconnects, 0);
}

void TestTcpClient::floodFillsTheBufferOnlyToItsBound() {
    LineServer server(Steps().Send(QByteArray(4 << 20, 'x'))); // 4 MB and not one line end
    Fixture f(server.Port());
    f.Client.MaxInputSize = 10000;
    int overflows = 0;
    f.Client.OnOverflow = [&] { ++overflows; };
    Must(f.Client.Connect());
    // Nobody reads: only the event loop takes in what comes.
    QTRY_COMPARE_WITH_TIMEOUT(overflows, 1, 10000);
    QCOMPARE(f.Client.InputBufferSize(), 10000);
    QVERIFY(f.Client.Connected()); // the owner decides what to do about it
    QCOMPARE(KindOf(f.Client.ReadIntoBuffer(10)), TTcpFailure::Overflow);
    QTest::qWait(50);
    QCOMPARE(overflows, 1);
    QCOMPARE(f.Client.InputBufferSize(), 10000);
    f.Client.Disconnect();
    QCOMPARE(f.Client.InputBufferSize(), 0);
    QCOMPARE(f.Disconnects, 1);
}

void TestTcpClient::lineLongerThanTheBoundIsNoOverflow() {
    LineServer server(Steps().Send(QByteArray(50000, 'x') + "\r\nNEXT\r\n"));
    Fixture f(server.Port());
    f.Client.MaxLineLength = 100;
    f.Client.MaxInputSize = 128;
    int overflows = 0;
    f.Client.OnOverflow = [&] { ++overflows; };
    Must(f.Client.Connect());
    QCOMPARE(KindOf(f.Client.ReadLn(5000)), TTcpFailure::LineTooLong);
    QTest::qWait(100); // the event loop takes in the rest of the long line
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("NEXT"));
    QCOMPARE(overflows, 0);
    QVERIFY(f.Client.Connected());
}

void TestTcpClient::cyrillicOnTheWire() {
    // "ДА:Принято" in Windows-1251
    LineServer server(Steps().AwaitLine().Send("\xc4\xc0:\xcf\xf0\xe8\xed\xff\xf2\xee\r\n"));
    Fixture f(server.Port());
    Must(f.Client.Connect());
    Must(f.Client.WriteLn(QStringLiteral("CNN:Иван:пароль")));
    QCOMPARE(Must(f.Client.ReadLn(5000)), QStringLiteral("ДА:Принято"));
    QCOMPARE(server.ReceivedBytes(),
             QByteArray("CNN:\xc8\xe2\xe0\xed:\xef\xe0\xf0\xee\xeb\xfc\r\n"));
}

void TestTcpClient::notConnectedRaises() {
    TcpClient client;
    QVERIFY(!client.Connected());
    QCOMPARE(KindOf(client.WriteLn(QStringLiteral("X"))), TTcpFailure::NotConnected);
    QCOMPARE(KindOf(client.ReadIntoBuffer(10)), TTcpFailure::NotConnected);
    QCOMPARE(KindOf(client.CheckForDisconnect()), TTcpFailure::NotConnected);
    client.Disconnect(); // nothing to do, and no hook to call
    QCOMPARE(client.InputBufferSize(), 0);
}

void TestTcpClient::versionNamesQt() {
    const QString v = TcpClient::Version();
    QVERIFY(v.startsWith(QStringLiteral("Qt ")));
    QVERIFY(v.contains(QLatin1String(qVersion())));
    QVERIFY(v.size() <= 20); // fits the client's small version field
}

QTEST_MAIN(TestTcpClient)
#include "tst_tcpclient.moc"
