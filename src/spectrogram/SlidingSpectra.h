#pragma once
// The sliding spectra of the vibrometers: for every sensor with a spectrum period, the window of
// its last 401 readings, and every Step readings a new spectrum of that window through the
// console's Fourier engine, under a chosen window function; the spectra kept with their times,
// and peak hold and average over the last VisibleRows of them.
//
// The first spectra come with the 401st reading, then one set every Step readings (1 to 401,
// 10 by default: five a second at the fastest polling of 20 ms). Each channel has one engine,
// set up once the console's way (trapezoid rule, phases in radians, arguments 0 to the sensor's
// spectrum period, amplitudes only) and reused, so that its transform plans are made once. With the
// rectangular window the samples go in as they are, and a window that coincides with one of the
// console's gives its amplitudes bit for bit; the other windows weight the samples and correct the
// amplitudes by their coherent gain (WindowFunctions.h).
//
// History: the spectra of the last HistorySeconds (600) at the fastest polling, that is
// 30000 / Step rows (3000 at Step 10: 14.6 MB once full; 146 MB at Step 1), and never fewer
// than VisibleRows. A change of Step or window function starts the history afresh (a history
// of mixed windows would compare what cannot be compared); the readings' window is kept, so the
// next spectra come Step readings later.
//
// Everything runs on the caller's thread and allocates nothing per reading.

#include "Common.h"
#include "SpectraHistory.h"
#include "VisibleStats.h"
#include "WindowFunctions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TDTF03;

class Dialogs;

class TSlidingSpectra {
public:
    static constexpr int WindowSize = 401;
    static constexpr int High = WindowSize - 1;
    static constexpr int HarmonicCount = High / 4 + 1; // 0 … 100
    static constexpr int DefaultStep = 10;
    static constexpr int MaxStep = WindowSize;
    static constexpr int HistorySeconds = 600;
    static constexpr int FastestPollMs = 20;
    static constexpr int DefaultVisibleRows = 150;

    // The engines show their interval errors through messages (they have none: every period
    // is positive).
    explicit TSlidingSpectra(Dialogs& messages);
    ~TSlidingSpectra();
    TSlidingSpectra(const TSlidingSpectra&) = delete;
    TSlidingSpectra& operator=(const TSlidingSpectra&) = delete;

    // The channels: the sensors with a spectrum period, in the sensor table's order.
    int Channels() const { return int(Sensors.size()); }
    int Sensor(int channel) const { return Sensors[std::size_t(channel)].Index; }
    Extended Period(int channel) const { return Sensors[std::size_t(channel)].Period; }
    // The channel of a sensor index, -1 for a sensor without a spectrum.
    int ChannelOf(int sensor) const;
    // Harmonic n of the channel in Hz, as the console's readout computes it: (1 / T)·1000·n.
    // Nominal: it takes the readings to be evenly spaced over the spectrum period.
    Extended NominalFrequency(int channel, int harmonic) const;

    int Step() const { return StepReadings; }
    // False, and nothing changes, outside 1 … MaxStep.
    bool SetStep(int step);
    TWindowFunction Window() const { return Shape.Function; }
    void SetWindow(TWindowFunction function);
    const TWindowShape& WindowShape() const { return Shape; }
    int VisibleRows() const { return Visible; }
    // Peak and average are taken anew from the history over the new span; at least 1.
    void SetVisibleRows(int rows);

    // Takes one reading, which arrived at timeMs (milliseconds since the epoch). True when it
    // completed new spectra: they are then the history's newest row.
    bool AddReading(const TReading& reading, std::int64_t timeMs);
    std::int64_t Readings() const { return ReadingCount; }

    // The last spectrum of a channel as the engine gave it, corrected for the window; all 0
    // before the first.
    const std::array<Extended, HarmonicCount>& Amplitudes(int channel) const {
        return Sensors[std::size_t(channel)].Amplitudes;
    }
    const TSpectraHistory& History() const { return Kept; }
    const TVisibleStats& Stats(int channel) const { return Sensors[std::size_t(channel)].Stats; }

private:
    struct TChannel {
        int Index = 0;
        Extended Period = 0;
        std::unique_ptr<TDTF03> Engine;
        std::array<Extended, WindowSize> Ring{}; // the readings, from RingHead on the oldest
        std::array<Extended, WindowSize> Window{};
        std::array<Extended, HarmonicCount> Amplitudes{};
        TVisibleStats Stats{HarmonicCount, DefaultVisibleRows};
    };

    int HistoryRows() const;
    void StartHistory();
    void ComputeSpectra(std::int64_t timeMs);
    void Analyse(TChannel& channel);

    std::vector<TChannel> Sensors;
    TWindowShape Shape;
    int StepReadings = DefaultStep;
    int Visible = DefaultVisibleRows;
    int RingHead = 0;              // where the next reading goes, and the oldest one lies
    std::int64_t ReadingCount = 0; // readings taken in
    int SinceSpectra = 0;          // readings since the last spectra, once the window is full
    TSpectraHistory Kept;
};
