#pragma once
// The common module of both windows: the program directory, the reading value, and the small
// helpers of the client window.

#include "Reading.h"
#include "Stopwatch.h"
#include "Types.h"

#include <QString>

#include <cstdint>

class Dialogs;
class QLineEdit;

// The directory of the program file, without a trailing separator. The program works it out
// once and hands it to whatever looks for files beside the program.
QString GetProgramDir();

// The login name of the user running the program; empty when none can be found.
QString GetWindowsUserName();

// Reads the edit's trimmed text as a signed 32-bit integer. Empty: value 0, true, colour kept.
// A number: the value, clWindow, true. Otherwise: pale pink, a message box through the
// dialogs, value kept, false.
bool ReadIntEdit(QLineEdit* edit, std::int32_t& value, Dialogs& dialogs);

// The trimmed text is split at its first ':': head gets what lies before it, text what lies
// after it. Without a ':' head gets all and text becomes empty.
void SplitHeadTail(QString& text, QString& head);
