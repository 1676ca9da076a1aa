#pragma once
// Shared pieces of the client window tests: REC1 blocks, a scripted server that logs the
// client in and answers its requests, and a form filled in for that server.

#include "LineServer.h"
#include "Main.h"

#include <QLineEdit>
#include <QList>
#include <QThread>

#include <cstring>

inline const QString TestPassword = QStringLiteral("Pw-7f3q!x");
inline const QString Rule = QString(80, '-');

// A 287-byte REC1 block with the given stamp and value texts, NUL-padded.
inline QByteArray MakeBlock(const QByteArray& stamp, const QList<QByteArray>& values) {
    QByteArray block(287, '\0');
    std::memcpy(block.data(), stamp.constData(), size_t(qMin<qsizetype>(stamp.size(), 11)));
    for (int i = 0; i < values.size() && i < 12; ++i)
        std::memcpy(block.data() + 11 + 23 * i, values[i].constData(),
                    size_t(qMin<qsizetype>(values[i].size(), 23)));
    return block;
}

inline QByteArray SampleBlock() {
    return MakeBlock("12:00:01",
                     {"-12.5", "1.5E2", "3", "4.25", "5", "6", "7", "8", "9", "10", "11", "12"});
}

// How the server answers one request line: pieces sent with a pause between them, and
// whether it closes the connection after the last piece.
struct Answer {
    QList<QByteArray> Pieces;
    int GapMs = 0;
    bool CloseAfter = false;
};

// Reads the login line, answers it, then answers each request line with the next answer;
// afterwards keeps the connection until the client closes it.
inline LineServer::Script LoginAndServe(QByteArray loginReply, QList<Answer> answers = {}) {
    return [loginReply, answers](ServerSession& s) {
        if (!s.ReadLine())
            return;
        if (!loginReply.isNull())
            s.Send(loginReply + "\r\n");
        for (const Answer& a : answers) {
            if (!s.ReadLine(10000))
                return;
            for (qsizetype i = 0; i < a.Pieces.size(); ++i) {
                if (i > 0 && a.GapMs > 0)
                    QThread::msleep(a.GapMs);
                s.Send(a.Pieces[i]);
            }
            if (a.CloseAfter)
                return;
        }
        s.WaitForClose(30000);
    };
}

inline void PrepareForm(TClientForm& form, int port, const QString& name = "pilot") {
    form.edIP->setText("127.0.0.1");
    form.edPort->setText(QString::number(port));
    form.edName->setText(name);
    form.edPSW->setText(TestPassword);
}
