#pragma once
// Pieces of the client window tests: a sample block, a scripted server that logs the client
// in and answers its requests, and a form filled in for that server.

#include "ClientMatchers.h"
#include "LineServer.h"
#include "Main.h"
#include "ReadingFeed.h"
#include "Rec1Builder.h"

#include <QList>
#include <QThread>

inline const QString TestPassword = QStringLiteral("Pw-7f3q!x");

inline QByteArray SampleBlock() {
    return Rec1Block("12:00:01",
                     {"-12.5", "1.5E2", "3", "4.25", "5", "6", "7", "8", "9", "10", "11", "12"});
}

// How the server answers one request line: pieces sent with a pause between them, and
// whether it closes the connection after the last piece.
struct Answer {
    QList<QByteArray> Pieces;
    int GapMs = 0;
    bool CloseAfter = false;
};
Q_DECLARE_METATYPE(Answer)

// Reads the login line, answers it, then answers each request line with the next answer;
// afterwards keeps the connection until the client closes it.
inline LineServer::Script LoginAndServe(const QByteArray& loginReply,
                                        const QList<Answer>& answers = {}) {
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
    FillForm(form, port, name, TestPassword);
}
