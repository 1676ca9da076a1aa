/*
 * Keeps a sliding maximum and mean for each bin over the latest spectra. Push stores a spectrum in
 * a ring indexed by serial number, corrects the running sums and updates the peak queues; Peak and
 * Average then read their result without a scan. Pushed is both the count and the next serial, so
 * it advances only after all bins are done.
 */
#include "VisibleStats.h"

#include <algorithm>

TVisibleStats::TVisibleStats(int bins, int span)
    : BinCount(std::max(1, bins)), SpanCount(std::max(1, span)),
      Values(std::size_t(BinCount) * std::size_t(SpanCount)), Sums(std::size_t(BinCount)),
      Queues(std::size_t(BinCount) * std::size_t(SpanCount)), Heads(std::size_t(BinCount)),
      Lengths(std::size_t(BinCount)) {}

void TVisibleStats::Clear() {
    // Values and Queues may keep old contents: with zero counts and lengths, nothing reads a place
    // before it is written again.
    Pushed = 0;
    std::fill(Sums.begin(), Sums.end(), 0.0L);
    std::fill(Heads.begin(), Heads.end(), 0);
    std::fill(Lengths.begin(), Lengths.end(), 0);
}

void TVisibleStats::PushPeak(int bin, double value) {
    std::int64_t* queue = &Queues[std::size_t(bin) * std::size_t(SpanCount)];
    int& head = Heads[std::size_t(bin)];
    int& length = Lengths[std::size_t(bin)];
    const auto wrap = [this](int i) { return i >= SpanCount ? i - SpanCount : i; };
    // The front leaves once the span has moved past it.
    if (length > 0 && queue[head] <= Pushed - SpanCount) {
        head = wrap(head + 1);
        --length;
    }
    // A spectrum at least as high as those behind it outlives them all.
    while (length > 0 && Stored(queue[wrap(head + length - 1)], bin) <= value)
        --length;
    // With a span of 3, the values 5, 3, 4 leave serials 0 and 2 queued and a peak of 5; a
    // following 2 expires serial 0, and the peak becomes 4.
    queue[wrap(head + length)] = Pushed;
    ++length;
}

void TVisibleStats::Push(const double* values) {
    const bool full = Pushed >= SpanCount;
    double* slots = &Stored(Pushed, 0);
    for (int b = 0; b < BinCount; ++b) {
        double& slot = slots[b];
        // The slot still holds the value leaving the span, so it is subtracted before being
        // overwritten.
        if (full)
            Sums[std::size_t(b)] -= slot;
        slot = values[b];
        Sums[std::size_t(b)] += values[b];
        PushPeak(b, values[b]);
    }
    ++Pushed;
    if (Pushed % SpanCount == 0)
        Resum();
}

void TVisibleStats::Resum() {
    const int count = Count();
    for (int b = 0; b < BinCount; ++b) {
        long double sum = 0;
        for (int i = 0; i < count; ++i)
            sum += Stored(Pushed - 1 - i, b);
        Sums[std::size_t(b)] = sum;
    }
}

double TVisibleStats::Peak(int bin) const {
    if (Pushed == 0 || bin < 0 || bin >= BinCount)
        return 0;
    return Stored(
        Queues[std::size_t(bin) * std::size_t(SpanCount) + std::size_t(Heads[std::size_t(bin)])],
        bin);
}

double TVisibleStats::Average(int bin) const {
    if (Pushed == 0 || bin < 0 || bin >= BinCount)
        return 0;
    return double(Sums[std::size_t(bin)] / Count());
}
