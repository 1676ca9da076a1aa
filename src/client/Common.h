#pragma once
// The common module of both windows: the stopwatch, the program directory, the program-wide
// record buffers and the window pointers.

#include "Types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// A millisecond stopwatch over the tick counter; a plain value owned by its user.
struct TStopwatch {
    std::int16_t Off = 0;        // non-zero once reading the tick counter failed
    std::uint32_t StartTime = 0; // tick count at the start
    std::uint32_t StopTime = 0;  // tick count at the last stop
};

// Starts timing; the text becomes empty, or "Выкл." when the tick counter fails.
void StopwatchStart(TStopwatch& w, QString& text);
// The milliseconds since the start as decimal text; "Выкл." when the counter fails now.
// The text is left as it was when the stopwatch is off or the difference is negative.
void StopwatchStop(TStopwatch& w, QString& text);

// The step both stopwatch variants share: reads the counter into StopTime and puts the
// milliseconds since StartTime into the text unless the difference is negative. False, with
// the stopwatch turned off, when the counter cannot be read.
bool StopwatchReadElapsed(TStopwatch& w, QString& text);

// The directory of the program file, without a trailing separator.
QString GetProgramDir();
extern QString ProgramDir; // set once by the client window's creation

// The sensor record block as read from the server, and the reading decoded from it.
inline constexpr int Rec1Size = 287;
extern std::array<std::uint8_t, Rec1Size> Rec1Buffer;

struct TReading {
    QString Stamp;
    std::array<Extended, 12> Values{};
};
extern TReading Reading;

class TClientForm;
class TUserApp01Form;
extern TClientForm* ClientForm;
extern TUserApp01Form* UserApp01Form;

// The console's reading handler; the console sets it when it is created, so that the client
// can hand over a reading without linking to the console.
extern std::function<void()> ConsoleShowReading;
