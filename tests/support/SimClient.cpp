#include "SimClient.h"

#include "Rec1Layout.h"

bool SimClient::Open(const SimProcess& sim) {
    Socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(sim.Port));
    return Socket.waitForConnected(5000) &&
           Ask("CNN:" + SimProcess::User().toUtf8() + ":" + sim.Password.toUtf8()) == "YES";
}

QByteArray SimClient::Ask(const QByteArray& line) {
    Socket.write(line + "\r\n");
    while (!Buffer.contains('\n'))
        if (!Socket.waitForReadyRead(5000))
            return {};
        else
            Buffer += Socket.readAll();
    const qsizetype lf = Buffer.indexOf('\n');
    QByteArray reply = Buffer.left(lf);
    Buffer.remove(0, lf + 1);
    if (reply.endsWith('\r'))
        reply.chop(1);
    return reply;
}

QByteArray SimClient::Block() {
    Reply = Ask("SRV:GET:REC1");
    return Reply == "YES" ? Take(Rec1Size) : QByteArray();
}

QByteArray SimClient::Take(qsizetype n) {
    while (Buffer.size() < n && Socket.waitForReadyRead(5000))
        Buffer += Socket.readAll();
    if (Buffer.size() < n)
        return {};
    QByteArray out = Buffer.left(n);
    Buffer.remove(0, n);
    return out;
}
