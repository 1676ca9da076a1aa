#pragma once
// A secret (a password) given to a program from a file whose first line it is, or else from an
// environment variable, never from its command line, where every user of the machine sees it.

#include "Result.h"

#include <QString>

// The secret from file when one is named, else from the environment variable; the variable is
// removed from the environment either way, so that nothing the program starts inherits it. An
// empty secret is a success (whether one is needed is the caller's to say). Failures: "cannot
// read the <what> file FILE: why", "the <what> must be one line".
TResult<QString> ReadSecret(const QString& file, const char* variable, const QString& what);
