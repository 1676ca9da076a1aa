#pragma once
// The simulator's command line: its options with their help, and the settings they make.
//
// The password never comes on the command line, where other users could read it from the
// process list: it is taken from WINGLOAD_SIM_PASSWORD or from a file.

#include "Result.h"
#include "SimServer.h"

#include <QString>

class QCoreApplication;

namespace sim {

struct TSimOptions {
    TSimSettings Settings;
    int Port = 9099;    // 0 picks a free one
    QString UserName;   // as given, for the log
    QString ReplayPath; // empty unless a recording is replayed
};

// Reads the command line `app` was given; --help prints the help and exits, as Qt's parser
// does. A failure's reason is the message for the user, without the program's name.
TResult<TSimOptions> ReadOptions(const QCoreApplication& app);

} // namespace sim
