#pragma once
// The spectra kept: a ring of rows, each the time of one set of spectra and the amplitudes of
// every channel, oldest first. Once full, each new row replaces the oldest.
//
// The memory of a row is 8 bytes of time and Channels × Bins doubles (six channels of 101
// harmonics: 4856 bytes). It is taken at once for the whole ring but written only as rows come,
// so that what the system really commits grows with the rows kept.

#include <cstdint>
#include <memory>

class TSpectraHistory {
public:
    TSpectraHistory(int channels, int bins, int capacity);

    int Channels() const { return ChannelCount; }
    int Bins() const { return BinCount; }
    int Capacity() const { return RowCapacity; }
    int Count() const { return RowCount; }
    // Bytes a full ring holds.
    std::int64_t FullBytes() const;

    // Rows added since the history was made, cleared or reset: row r is the
    // (Added() − Count() + r)th of them, counting from 0.
    std::int64_t Added() const { return AddedRows; }

    void Clear() {
        RowCount = 0;
        AddedRows = 0;
    }
    // A ring of another capacity, empty.
    void Reset(int capacity);

    // A new newest row, to be filled by the caller: its amplitudes, channel after channel
    // (channel c from c × Bins on). Once the ring is full the oldest row gives up its place.
    double* AddRow(std::int64_t timeMs);
    double* Values(int row, int channel);

    // Row 0 is the oldest, Count() − 1 the newest.
    std::int64_t Time(int row) const { return Times[Slot(row)]; }
    const double* Values(int row, int channel) const;

private:
    std::size_t Slot(int row) const { return std::size_t((First + row) % RowCapacity); }

    int ChannelCount;
    int BinCount;
    int RowCapacity = 1;
    int First = 0; // the slot of row 0
    int RowCount = 0;
    std::int64_t AddedRows = 0;
    std::unique_ptr<std::int64_t[]> Times;
    std::unique_ptr<double[]> Amplitudes;
};
