#pragma once
// The soak's bookkeeping, apart from the windows: the gaps between readings and the ticks they
// lost, each record against the one the simulator sent for its sequence number, each spectrum
// against the harmonics the simulator puts into the followed vibrometer, and the resident
// memory of the process.

#include "Rec1Layout.h"
#include "SimSignals.h"
#include "SpectrScopes02.h"
#include "Types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace soak {

// The time between consecutive readings of a timer polling every PeriodMs.
class TTickGaps {
public:
    explicit TTickGaps(double periodMs);

    void Add(double gapMs);

    std::int64_t Gaps() const { return Count; }
    // Gaps of 1.5 periods or more, and the ticks they stand for beyond the one that came.
    std::int64_t LongGaps() const { return Long; }
    std::int64_t SkippedTicks() const { return Skipped; }
    double LongestMs() const { return Longest; }
    // The gap that this fraction of all gaps do not exceed, to the millisecond.
    double PercentileMs(double fraction) const;

private:
    double Period;
    std::int64_t Count = 0, Long = 0, Skipped = 0;
    double Longest = 0;
    std::vector<std::int64_t> Histogram; // one bin per millisecond, the last holds the rest
};

// The readings a timer of this period should have given from its first one at 0 to elapsedMs,
// less those that came: the ticks missed. A reading that came a little before its tick is
// jitter, not a tick gained, so the figure is never below 0.
std::int64_t MissedTicks(double elapsedMs, double periodMs, std::int64_t done);

// The sequence number of the stamp the simulator writes ("00001234"); 0 for any other text.
std::uint64_t StampSequence(const QString& stamp);

// Whether the block and the decoded values are those the simulator sends as its seq-th record:
// the same bytes, and each value the extended number nearest to the text of its field.
bool SameRecord(const sim::TSimConfig& config, std::uint64_t seq,
                const std::array<std::uint8_t, Rec1Size>& block,
                const std::array<Extended, Rec1ValueCount>& values);

// How many harmonics of a spectrum of one of the simulator's full periods differ from the
// amplitudes the simulator gives the vibrometer by more than tolerance; an empty spectrum
// counts as one.
int WrongHarmonics(const sim::TSimConfig& config, int sensor, const TArrSpectr& spectrum,
                   double tolerance);

// Whether memory measured after the first minute (-1: not measured) has grown by at most
// limitKiB at the end; shrinking is flat.
bool FlatAfterFirstMinute(std::int64_t minuteKiB, std::int64_t endKiB, std::int64_t limitKiB);

// The process's resident memory in KiB (VmRSS of /proc/self/status), -1 when it cannot be read.
std::int64_t ResidentKiB();
// Its anonymous part (RssAnon): the heap and the other memory of its own, which the kernel
// cannot take back without swap, unlike the pages of the libraries and fonts it has mapped.
// What a leak grows.
std::int64_t AnonymousKiB();

} // namespace soak
