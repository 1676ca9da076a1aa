/*
 * Keeps rows in a ring addressed by age: Slot turns a row number into a place counted from First,
 * and AddRow moves First on once the ring is full. Pointers from Values and AddRow last until
 * Reset, which replaces both arrays.
 */
#include "SpectraHistory.h"

#include <algorithm>

TSpectraHistory::TSpectraHistory(int channels, int bins, int capacity)
    : ChannelCount(std::max(1, channels)), BinCount(std::max(1, bins)) {
    Reset(capacity);
}

std::int64_t TSpectraHistory::FullBytes() const {
    return std::int64_t(RowCapacity) *
           std::int64_t(sizeof(std::int64_t) +
                        sizeof(double) * std::size_t(ChannelCount) * std::size_t(BinCount));
}

void TSpectraHistory::Reset(int capacity) {
    // At least one row, since Slot divides by the capacity.
    RowCapacity = std::max(1, capacity);
    First = 0;
    RowCount = 0;
    AddedRows = 0;
    // Left uninitialised on purpose: the pages are committed as rows are written.
    Times.reset(new std::int64_t[std::size_t(RowCapacity)]);
    Amplitudes.reset(
        new double[std::size_t(RowCapacity) * std::size_t(ChannelCount) * std::size_t(BinCount)]);
}

// With capacity 3, the fourth row moves First to 1 and lands in slot (1 + 2) % 3 = 0, the oldest
// row's.
double* TSpectraHistory::AddRow(std::int64_t timeMs) {
    if (RowCount < RowCapacity)
        ++RowCount;
    else
        First = (First + 1) % RowCapacity;
    ++AddedRows;
    Times[Slot(RowCount - 1)] = timeMs;
    return Values(RowCount - 1, 0);
}

double* TSpectraHistory::Values(int row, int channel) {
    return &Amplitudes[(Slot(row) * std::size_t(ChannelCount) + std::size_t(channel)) *
                       std::size_t(BinCount)];
}

const double* TSpectraHistory::Values(int row, int channel) const {
    return &Amplitudes[(Slot(row) * std::size_t(ChannelCount) + std::size_t(channel)) *
                       std::size_t(BinCount)];
}
