#pragma once
// The program in the test process, made as its entry makes it (Program.h) but with the test's
// dialogs and without the stored settings: the client window hands each decoded reading to the
// console, which is shown and has its floating oscillograph open. Each reading the console takes is
// checked against the simulator's own values and leaves a snapshot of everything a reading changes,
// so that a test can tell whether a failed read changed any of it.

#include "Main.h"
#include "Program.h"
#include "SimSignals.h"
#include "Types.h"
#include "UserApp01Main.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Everything a reading changes, from the record buffer to the pixels of the gauges.
struct TReadingState {
    QByteArray Rec1;
    QString Stamp;
    std::vector<Extended> Values;
    std::vector<Extended> Gauges; // value, sample count and sum of each gauge, in table order
    std::vector<Extended> FloatingHistory;
    Extended FloatingLast = 0;
    std::int32_t FillIndex = -1;
    std::vector<Extended> Samples;
    std::vector<double> Spectrum; // amplitude, phase of each harmonic
    std::vector<Extended> HarmonicHistory;
    int Extracts = 0;
    QImage Picture;
    QImage FloatingPicture;
    QStringList Texts; // the times shown and the floating oscillograph's value

    bool operator==(const TReadingState&) const = default;
    // The parts that differ, for a failure message; empty when none does.
    QString Differences(const TReadingState& other) const;
};

// An oscillograph's history, oldest first.
std::vector<Extended> History(TOscillograph& osc);

class TProgramWindows {
public:
    // Both windows, their messages going to the dialogs, the console shown and its floating
    // oscillograph open.
    explicit TProgramWindows(Dialogs& dialogs);
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows&) = delete;
    TProgramWindows& operator=(const TProgramWindows&) = delete;

    TProgram Program;
    TClientForm& Client;
    TUserApp01Form& Console;

    // After each reading the console took, in order.
    int Readings = 0;
    // Readings whose record or decoded values were not what the simulator serves for their
    // stamp, described.
    QStringList Mismatches;
    // The stamp and the selected sensor's value of every reading, in order.
    QStringList Stamps;
    std::vector<Extended> SelectedValues;
    TReadingState LastGood;
    // Called after each reading, once the checks above are done.
    std::function<void()> OnReading;

    // Timer ticks so far, and the status of the last operation after each of them.
    int Ticks = 0;
    QStringList TickStatuses;

    // The first tick after a good reading that did not end in one: its status, what the
    // reading state was then and what the last good reading had left.
    struct TFailure {
        QString Status;
        int Readings = 0;
        TReadingState State;
        TReadingState LastGood;
    };
    std::optional<TFailure> Failure;

    TReadingState State();
    // Polls on the fastest timer.
    void StartPolling();
    void StopPolling();

private:
    void ReadingTaken();
    sim::TSimConfig Config = sim::DefaultConfig();
};
