#pragma once
// The common module of both windows: the program directory, the program-wide record buffers,
// the window pointers, and the small helpers of the client window.

#include "Reading.h"
#include "Stopwatch.h"
#include "Types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QLineEdit;

// The directory of the program file, without a trailing separator.
QString GetProgramDir();
extern QString ProgramDir; // set once by the client window's creation

// The sensor record block as read from the server, and the reading decoded from it.
extern std::array<std::uint8_t, Rec1Size> Rec1Buffer;

extern TReading Reading;

class TClientForm;
class TUserApp01Form;
extern TClientForm* ClientForm;
extern TUserApp01Form* UserApp01Form;

// The console's reading handler; the console sets it when it is created, so that the client
// can hand over a reading without linking to the console.
extern std::function<void()> ConsoleShowReading;

// The login name of the user running the program; empty when none can be found.
QString GetWindowsUserName();

// Reads the edit's trimmed text as a signed 32-bit integer. Empty: value 0, true, colour kept.
// A number: the value, clWindow, true. Otherwise: pale pink, a message box, value kept, false.
bool ReadIntEdit(QLineEdit* edit, std::int32_t& value);

// The trimmed text is split at its first ':': head gets what lies before it, text what lies
// after it. Without a ':' head gets all and text becomes empty.
void SplitHeadTail(QString& text, QString& head);
