#pragma once
// What wingload-soak counts while the program's windows poll: each reading checked against
// what the simulator sent, the gaps between readings, the spectra completed, the CPU time and
// the memory.

#include "Reading.h"
#include "Rec1Layout.h"
#include "SimSignals.h"
#include "SoakFigures.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>

class TUserApp01Form;

namespace soak {

// The process's CPU time, user and system, in seconds.
double ProcessCpuSeconds();
double MiB(std::int64_t kib);

struct TOptions {
    double Minutes = 30;
    int PeriodMs = 20;
    int Sensor = 2;
};

// Everything counted while the windows poll.
struct TSoak {
    explicit TSoak(const TOptions& o) : Options(o), Gaps(o.PeriodMs) {}

    const TOptions& Options;
    const sim::TSimConfig Config = sim::DefaultConfig();
    soak::TTickGaps Gaps;
    QElapsedTimer Clock; // from the first reading on the timer
    double LastMs = 0;
    double CpuAtStart = 0;
    double CheckCpu = 0; // the soak's own checks, taken out of the program's figure
    std::int64_t Done = 0;
    std::int64_t Mismatches = 0;
    std::int64_t SequenceBreaks = 0;
    std::uint64_t LastSeq = 0;
    std::int64_t Spectra = 0;
    std::int64_t WrongSpectra = 0;
    std::int64_t OscClosed = 0; // readings while the floating oscillograph was not open
    std::int32_t LastFill = -1; // the console's spectrum window after the last reading
    std::int64_t RssStart = -1, RssMinute = -1, RssEnd = -1, RssPeak = -1;
    std::int64_t AnonStart = -1, AnonMinute = -1, AnonEnd = -1;
    int MinutesPrinted = 0;
    bool Finished = false;
    QString Failure; // what stopped the run early

    double ElapsedMs() const { return double(Clock.nsecsElapsed()) * 1e-6; }
    double ProgramCpu() const { return ProcessCpuSeconds() - CpuAtStart - CheckCpu; }

    // A line of progress, once a minute.
    void Progress(double ms);
    // What differs, for the first few mismatches.
    void ShowMismatch(std::uint64_t seq, const TReading& reading, const TRec1Block& block) const;
    // After the console has had the reading, decoded from the block. The console's spectrum
    // window changes with the readings alone while the soak runs: what it held after the last
    // one is what it held before this one.
    void Add(const TUserApp01Form& console, const TReading& reading, const TRec1Block& block);
};

} // namespace soak
