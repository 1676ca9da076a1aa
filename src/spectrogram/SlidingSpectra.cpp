/*
 * Turns a stream of readings into a spectrum per channel at regular steps. AddReading stores a
 * value in each channel's ring at one shared position; when a set is due, ComputeSpectra opens a
 * history row, and for each channel Analyse unrolls and weights the ring and runs its engine,
 * after which the amplitudes go to the row and to the channel's statistics. The setters discard
 * spectra through StartHistory but leave the rings alone.
 */
#include "SlidingSpectra.h"

#include "DTF03.h"
#include "SensorTable.h"

#include <algorithm>

namespace {

// The one place a channel's engine is made: the console's settings, set once since the engine
// keeps them from one Compute to the next, and no phases, which the strips never show (the
// amplitudes are the same bit for bit).
std::unique_ptr<TDTF03> MakeFourierEngine(Dialogs& messages, Extended period) {
    auto engine = std::make_unique<TDTF03>(messages);
    engine->IntegrationRule = TIntegrationRule::Trapezoid;
    engine->PhaseInDegrees = false;
    engine->AmplitudesOnly = true;
    engine->SetArgStart(0);
    engine->SetArgEnd(period);
    return engine;
}

} // namespace

TSlidingSpectra::TSlidingSpectra(Dialogs& messages)
    : Shape(MakeWindowShape(TWindowFunction::Rectangular, High)), Kept(1, HarmonicCount, 1) {
    for (int i = 0; i < SensorCount; ++i) {
        const Extended period = SensorTable[std::size_t(i)].SpectrumPeriod;
        if (period <= 0)
            continue;
        TChannel& channel = Sensors.emplace_back();
        channel.Index = i;
        channel.Period = period;
        channel.Engine = MakeFourierEngine(messages, period);
    }
    // Kept starts as a one-channel placeholder, since the number of channels is known only after
    // the loop.
    Kept = TSpectraHistory(Channels(), HarmonicCount, HistoryRows());
}

// Defined here, where TDTF03 is complete: the header only declares it, and unique_ptr needs the
// whole type to delete an engine.
TSlidingSpectra::~TSlidingSpectra() = default;

int TSlidingSpectra::ChannelOf(int sensor) const {
    for (int c = 0; c < Channels(); ++c)
        if (Sensor(c) == sensor)
            return c;
    return -1;
}

Extended TSlidingSpectra::NominalFrequency(int channel, int harmonic) const {
    return (1 / Period(channel)) * 1000 * harmonic;
}

int TSlidingSpectra::HistoryRows() const {
    // Rounded up, so a step that does not divide evenly still covers the whole time: 30000
    // readings at step 7 give 30006 / 7 = 4286 rows, at step 401 only 75, where Visible takes
    // over.
    const int atFastest = (HistorySeconds * 1000 / FastestPollMs + StepReadings - 1) / StepReadings;
    return std::max(atFastest, Visible);
}

bool TSlidingSpectra::SetStep(int step) {
    if (step < 1 || step > MaxStep)
        return false;
    if (step != StepReadings) {
        // Set before Reset, because HistoryRows reads it.
        StepReadings = step;
        Kept.Reset(HistoryRows());
        StartHistory();
    }
    return true;
}

void TSlidingSpectra::SetWindow(TWindowFunction function) {
    if (function == Shape.Function)
        return;
    Shape = MakeWindowShape(function, High);
    StartHistory();
}

void TSlidingSpectra::SetVisibleRows(int rows) {
    rows = std::max(1, rows);
    if (rows == Visible)
        return;
    Visible = rows;
    // A larger span empties the history only if the ring is too small for it: at step 10 its 3000
    // rows take a span of 200, at step 401 its 150 do not.
    if (Kept.Capacity() < HistoryRows()) {
        Kept.Reset(HistoryRows());
        StartHistory();
        return;
    }
    // The span's peak and average, taken afresh from the rows kept.
    const int first = std::max(0, Kept.Count() - Visible);
    for (int c = 0; c < Channels(); ++c) {
        TVisibleStats& stats = Sensors[std::size_t(c)].Stats;
        stats = TVisibleStats(HarmonicCount, Visible);
        for (int row = first; row < Kept.Count(); ++row)
            stats.Push(Kept.Values(row, c));
    }
}

void TSlidingSpectra::StartHistory() {
    Kept.Clear();
    SinceSpectra = 0;
    for (TChannel& channel : Sensors) {
        if (channel.Stats.Span() != Visible)
            channel.Stats = TVisibleStats(HarmonicCount, Visible);
        else
            channel.Stats.Clear();
    }
}

bool TSlidingSpectra::AddReading(const TReading& reading, std::int64_t timeMs) {
    for (TChannel& channel : Sensors)
        channel.Ring[std::size_t(RingHead)] = reading.Values[std::size_t(channel.Index)];
    RingHead = (RingHead + 1) % WindowSize;
    ++ReadingCount;
    if (ReadingCount < WindowSize)
        return false;
    // The window is full from here on: the first spectra at once, then every Step readings.
    if (ReadingCount > WindowSize && ++SinceSpectra < StepReadings)
        return false;
    SinceSpectra = 0;
    ComputeSpectra(timeMs);
    return true;
}

void TSlidingSpectra::ComputeSpectra(std::int64_t timeMs) {
    double* row = Kept.AddRow(timeMs);
    for (int c = 0; c < Channels(); ++c) {
        TChannel& channel = Sensors[std::size_t(c)];
        Analyse(channel);
        double* values = row + std::size_t(c) * HarmonicCount;
        for (int n = 0; n < HarmonicCount; ++n)
            values[n] = double(channel.Amplitudes[std::size_t(n)]);
        channel.Stats.Push(values);
    }
}

void TSlidingSpectra::Analyse(TChannel& channel) {
    // The ring from its oldest reading on (RingHead, where the next one will go), in two runs.
    const int tail = WindowSize - RingHead;
    // With RingHead 3, slots 3 to 400 go to places 0 to 397 and slots 0 to 2 to places 398 to 400.
    // Weighting this copy leaves the ring unweighted for later windows.
    std::copy_n(channel.Ring.begin() + RingHead, tail, channel.Window.begin());
    std::copy_n(channel.Ring.begin(), RingHead, channel.Window.begin() + tail);
    const bool weighted = Shape.Function != TWindowFunction::Rectangular;
    if (weighted)
        for (int k = 0; k < WindowSize; ++k)
            channel.Window[std::size_t(k)] *= Shape.Weights[std::size_t(k)];
    channel.Engine->Compute(channel.Window.data(), High);
    for (int n = 0; n < HarmonicCount; ++n) {
        const Extended a = channel.Engine->Amplitude(std::uint16_t(n));
        channel.Amplitudes[std::size_t(n)] = weighted ? a * Shape.AmplitudeCorrection : a;
    }
}
