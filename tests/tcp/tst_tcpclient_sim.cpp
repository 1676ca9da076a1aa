// TcpClient against the real simulator, used the way the client window uses it: login inside
// Connect, acknowledgements read as up to 11 lines of 20 ms, blocks read through the buffer.

#include "Rec1Block.h"
#include "SimProcess.h"
#include "TcpClient.h"
#include "TcpExpect.h"

#include <QtTest>

namespace {

// What the window does for one acknowledgement: up to 11 reads of 20 ms.
TTcpResult<QString> ReadReply(TcpClient& c) {
    QString text;
    for (int i = 0; i < 11 && text.isEmpty(); ++i) {
        const TTcpResult<QString> line = c.ReadLn(20);
        if (!line)
            return line.Status();
        text = *line;
    }
    return text;
}

// What the window does for a block: wait while too little is buffered, then take it whole.
TTcpResult<QByteArray> ReadBlock(TcpClient& c, int size, int timeoutMs) {
    while (c.InputBufferSize() < size) {
        if (const TTcpStatus read = c.ReadIntoBuffer(timeoutMs); !read)
            return read;
        if (const TTcpStatus open = c.CheckForDisconnect(); !open)
            return open;
    }
    QByteArray block(c.InputBufferData(), size);
    c.InputBufferRemove(size);
    return block;
}

struct Session {
    TcpClient Client;
    QString LoginReply;
    int Disconnects = 0;

    explicit Session(const SimProcess& sim) {
        Client.SetHost(QStringLiteral("localhost")); // a name, not only an address
        Client.SetPort(sim.Port);
        Client.OnConnected = [this, &sim] {
            Must(Client.WriteLn("CNN:" + SimProcess::User() + ":" + sim.Password));
            LoginReply = Must(ReadReply(Client));
        };
        Client.OnDisconnected = [this] { ++Disconnects; };
        Must(Client.Connect());
    }
};

bool IsBlock(const QByteArray& block) {
    return block.size() == Rec1Size && block.mid(0, 8).toULongLong() > 0 && block.at(8) == '\0';
}

} // namespace

class TestTcpClientSim : public QObject {
    Q_OBJECT
private slots:
    void blocks_data();
    void blocks();
    void noBlockTimesOut();
    void closeInsideBlock();
    void longLineDoesNotWedge();
    void silentServer();
    void dcnThenServerCloses();
};

void TestTcpClientSim::blocks_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain") << QStringList{};
    QTest::newRow("split") << QStringList{"--fault", "split", "--delay", "40"};
    QTest::newRow("drip") << QStringList{"--fault", "drip", "--delay", "5"};
    QTest::newRow("late") << QStringList{"--fault", "late", "--fault-on", "get", "--delay", "150"};
}

void TestTcpClientSim::blocks() {
    QFETCH(QStringList, args);
    SimProcess sim;
    QVERIFY(sim.Start(args));
    Session s(sim);
    QCOMPARE(s.LoginReply, QStringLiteral("YES"));
    QByteArray last;
    for (int i = 0; i < 3; ++i) {
        Must(s.Client.WriteLn(QStringLiteral("SRV:GET:REC1")));
        QString reply;
        for (int round = 0; round < 50 && reply.isEmpty(); ++round) // "late" needs more than 220 ms
            reply = Must(ReadReply(s.Client));
        QCOMPARE(reply, QStringLiteral("YES"));
        const QByteArray block = Must(ReadBlock(s.Client, Rec1Size, 10000));
        QVERIFY(IsBlock(block));
        if (!last.isEmpty())
            QCOMPARE(block.mid(0, 8).toULongLong(), last.mid(0, 8).toULongLong() + 1);
        last = block;
    }
    QCOMPARE(s.Client.InputBufferSize(), 0);
    Must(s.Client.WriteLn(QStringLiteral("DCN")));
    s.Client.Disconnect();
    QCOMPARE(s.Disconnects, 1);
}

void TestTcpClientSim::noBlockTimesOut() {
    SimProcess sim;
    QVERIFY(sim.Start({"--fault", "noblock"}));
    Session s(sim);
    Must(s.Client.WriteLn(QStringLiteral("SRV:GET:REC1")));
    QCOMPARE(Must(ReadReply(s.Client)), QStringLiteral("YES"));
    const TTcpResult<QByteArray> block = ReadBlock(s.Client, Rec1Size, 200);
    if (block)
        QFAIL("no block came, yet the read succeeded");
    QCOMPARE(block.Kind(), TTcpFailure::Timeout);
    QVERIFY(s.Client.Connected());
    QCOMPARE(s.Disconnects, 0);
}

void TestTcpClientSim::closeInsideBlock() {
    SimProcess sim;
    QVERIFY(sim.Start({"--fault", "closemid"}));
    Session s(sim);
    Must(s.Client.WriteLn(QStringLiteral("SRV:GET:REC1")));
    QCOMPARE(Must(ReadReply(s.Client)), QStringLiteral("YES"));
    const TTcpResult<QByteArray> block = ReadBlock(s.Client, Rec1Size, 10000);
    if (block)
        QFAIL("half a block was taken for a whole one");
    QCOMPARE(block.Kind(), TTcpFailure::Closed);
    QCOMPARE(s.Disconnects, 1);
    QVERIFY(!s.Client.Connected());
    QVERIFY(s.Client.InputBufferSize() > 0 && s.Client.InputBufferSize() < Rec1Size);
}

void TestTcpClientSim::longLineDoesNotWedge() {
    SimProcess sim;
    QVERIFY(sim.Start({"--fault", "longline", "--fault-on", "get"}));
    Session s(sim);
    QCOMPARE(s.LoginReply, QStringLiteral("YES"));
    Must(s.Client.WriteLn(QStringLiteral("SRV:GET:REC1")));
    TTcpResult<QString> reply = QString();
    for (int i = 0; i < 500 && reply; ++i) // the 20-kB line may take a few reads to arrive
        reply = ReadReply(s.Client);
    if (reply)
        QFAIL("an over-long line was accepted");
    QCOMPARE(reply.Kind(), TTcpFailure::LineTooLong);
    // The next answer (a login, which this fault leaves alone) is read cleanly, not the rest
    // of the long line.
    Must(s.Client.WriteLn(QStringLiteral("CNN:pilot:wrong")));
    QString next;
    for (int i = 0; i < 50 && next.isEmpty(); ++i)
        next = Must(ReadReply(s.Client));
    QCOMPARE(next, QStringLiteral("NOT"));
    QVERIFY(s.Client.Connected());
}

void TestTcpClientSim::silentServer() {
    SimProcess sim;
    QVERIFY(sim.Start({"--fault", "silent"}));
    Session s(sim);
    QCOMPARE(s.LoginReply, QString()); // nothing within 11 reads
    QVERIFY(s.Client.Connected());
}

void TestTcpClientSim::dcnThenServerCloses() {
    SimProcess sim;
    QVERIFY(sim.Start({}));
    Session s(sim);
    Must(s.Client.WriteLn(QStringLiteral("DCN")));
    // The simulator closes on DCN; the event loop alone brings the news.
    QTRY_COMPARE_WITH_TIMEOUT(s.Disconnects, 1, 10000);
    QVERIFY(!s.Client.Connected());
    const TTcpStatus check = s.Client.CheckForDisconnect();
    if (check)
        QFAIL("a closed connection passed the check");
    QCOMPARE(check.Kind(), TTcpFailure::Closed);
    QCOMPARE(s.Disconnects, 1);
}

QTEST_MAIN(TestTcpClientSim)
#include "tst_tcpclient_sim.moc"
