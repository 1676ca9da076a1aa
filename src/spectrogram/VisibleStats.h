#pragma once
// Peak hold and average, bin by bin, over the last Span spectra of one channel: what a strip
// shows of its history. Each new spectrum costs a few operations per bin whatever the span: the
// average is a running sum, summed afresh once per Span spectra so that rounding cannot build
// up, and the peak comes from a queue per bin of the spectra that can still become its maximum
// (each later spectrum that is at least as high drops the ones before it).

#include <algorithm>
#include <cstdint>
#include <vector>

class TVisibleStats {
public:
    // Span spectra of Bins values each; both at least 1.
    TVisibleStats(int bins, int span);

    int Bins() const { return BinCount; }
    int Span() const { return SpanCount; }
    // The spectra taken in, up to Span.
    int Count() const { return std::int32_t(std::min<std::int64_t>(Pushed, SpanCount)); }

    void Clear();
    // Takes in one spectrum of Bins values; the oldest of the span drops out.
    void Push(const double* values);

    // 0 for every bin while no spectrum has come.
    double Peak(int bin) const;
    double Average(int bin) const;

private:
    double& Stored(std::int64_t serial, int bin) {
        return Values[std::size_t(serial % SpanCount) * std::size_t(BinCount) + std::size_t(bin)];
    }
    double Stored(std::int64_t serial, int bin) const {
        return Values[std::size_t(serial % SpanCount) * std::size_t(BinCount) + std::size_t(bin)];
    }
    void PushPeak(int bin, double value);
    void Resum();

    int BinCount = 1;
    int SpanCount = 1;
    std::int64_t Pushed = 0;       // spectra taken in since the last Clear
    std::vector<double> Values;    // the last Span spectra, by serial modulo Span
    std::vector<long double> Sums; // per bin, over the spectra in the span
    // Per bin a queue of serials, falling in value from the front (the peak) to the back; a
    // ring of Span places each, from Heads[bin], Lengths[bin] long.
    std::vector<std::int64_t> Queues;
    std::vector<int> Heads;
    std::vector<int> Lengths;
};
