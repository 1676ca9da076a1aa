#pragma once
// A plain client of a started wingload-sim, for the simulator's own tests: logs in as
// SimProcess::User() and fetches blocks, waiting at most 5 s for each answer.

#include "SimProcess.h"

#include <QByteArray>
#include <QTcpSocket>

class SimClient {
public:
    // Connected and logged in.
    bool Open(const SimProcess& sim);
    // Sends the line and returns the answer line without its CR LF; null when none came.
    QByteArray Ask(const QByteArray& line);
    // Asks for a record: its 287 bytes after "YES", empty after any other answer (kept in
    // Reply) or when the block did not come whole.
    QByteArray Block();

    QByteArray Reply;

private:
    QByteArray Take(qsizetype n);

    QTcpSocket Socket;
    QByteArray Buffer;
};
