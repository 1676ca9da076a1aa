#pragma once
// The program's command line: its options described, --help and --version answered before
// the window system is reached, and the rest read into the program's options.
//
// A broker is given as --publish URL (every reading shown is published there too) or
// --subscribe URL (the program is a viewer of what another one publishes), not both; the
// user name, the TLS files and the password file come with it. The broker password comes
// from that file or from the environment (BrokerOptions.h), never from the command line,
// where the process list would show it.

#include "Program.h"

class QApplication;

// --help, --help-all and --version only print a text, which needs no window system: they are
// answered here, before the application object is made, and the program ends. Anything else
// returns and waits for ReadCommandLine.
void AnswerTextRequests(int& argc, char** argv);

// False, with the reason printed, when the command line is not one the program takes.
// --help and --version print their text and end the program here.
bool ReadCommandLine(const QApplication& app, TProgramOptions& options);
