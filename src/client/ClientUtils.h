#pragma once
// Helpers of the client window: its stopwatch variant, the user name, the integer edit reader
// and the reply splitter.

#include "Common.h"

#include <QString>

#include <cstdint>

class QLineEdit;

// Starts timing, no text.
void ClockStart(TStopwatch& w);
// The milliseconds since the start as decimal text, or "-1" when the stopwatch is off or the
// counter fails now; the text is left as it was when the difference is negative.
void ClockElapsed(TStopwatch& w, QString& text);

// The login name of the user running the program; empty when none can be found.
QString GetWindowsUserName();

// Reads the edit's trimmed text as a signed 32-bit integer. Empty: value 0, true, colour kept.
// A number: the value, clWindow, true. Otherwise: pale pink, a message box, value kept, false.
bool ReadIntEdit(QLineEdit* edit, std::int32_t& value);

// The trimmed text is split at its first ':': head gets what lies before it, text what lies
// after it. Without a ':' head gets all and text becomes empty.
void SplitHeadTail(QString& text, QString& head);
