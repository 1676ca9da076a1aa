#pragma once
// The simulator's TCP side: accepts connections on 127.0.0.1 and answers the line protocol,
// misbehaving on purpose when a fault mode is chosen.

#include "ReplayFile.h"
#include "SimSignals.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpServer>

#include <cstdint>
#include <memory>
#include <vector>

namespace sim {

enum class TFault {
    None,
    Refuse,
    Silent,
    Late,
    Split,
    Drip,
    NoBlock,
    Garbage,
    LongLine,
    CloseMid,
    Nagle // the acknowledgement and the block leave in two writes with Nagle's algorithm on
};
// Which acknowledgements the silent, late, garbage and longline faults spoil.
enum class TFaultOn { Both, Login, Get };

bool ParseFault(const QString& name, TFault& fault);

// A line of the simulator's log, "wingload-sim: " in front, on its standard error.
void Log(const QString& text);

struct TReplay {
    // The readings of the replay: held in memory, or read from a recording as they are
    // served; with neither the readings are generated.
    std::vector<TReplayRecord> Records;
    std::shared_ptr<TReplayFile> File;
    double Speed = 1;  // the recorded pace sped up this many times
    bool Loop = false; // after the last reading, the first again
    // The longest the replay holds a block back: the client waits for one at most 10 s.
    int MaxHoldMs = 5000;
};

struct TSimSettings {
    QByteArray User;     // Windows-1251, compared byte for byte
    QByteArray Password; // Windows-1251; never printed
    TSimConfig Signals;
    TFault Fault = TFault::None;
    TFaultOn FaultOn = TFaultOn::Both;
    int DelayMs = -1;           // -1: the fault's own default
    int LongLineLength = 20000; // beyond the client's 16384-byte line limit
    TReplay Replay;
};

class TSimServer {
public:
    explicit TSimServer(TSimSettings settings);
    ~TSimServer();
    TSimServer(const TSimServer&) = delete;
    TSimServer& operator=(const TSimServer&) = delete;

    // Listens on 127.0.0.1 only; port 0 picks a free one.
    bool Listen(int port, QString& error);
    int Port() const;

    const TSimSettings& Settings() const { return Config; }
    int Delay() const; // the fault's pause in ms
    std::uint64_t NextSeq() { return ++Seq; }
    QByteArray Garbage(); // an acknowledgement line of junk bytes, CR LF included

    bool Replaying() const { return !Config.Replay.Records.empty() || Config.Replay.File; }
    // The next reading of the replay (valid until the next call) and how long to hold it back
    // so that the readings keep their recorded pace; false after the last one (unless the
    // replay loops). Readings go out in order whatever the client's pace: a client that asks
    // sooner waits, one that asks later gets the next reading at once, and one that falls more
    // than a second behind sets the pace anew from there. All connections share the one
    // replay: a client that connects again goes on where the last one left off.
    bool NextReplay(const TReplayRecord*& record, int& holdMs);
    // The same at a given moment, in milliseconds on any clock that only goes forward.
    bool NextReplayAt(double nowMs, const TReplayRecord*& record, int& holdMs);

private:
    void Accept();
    const TReplayRecord* NextRecord(); // none after the last of this round
    void Rewind();

    TSimSettings Config;
    QTcpServer Server;
    std::uint64_t Seq = 0;
    std::uint64_t GarbageCount = 0;
    std::size_t ReplayNext = 0;    // the next of the records held in memory
    std::int64_t ServedTimeMs = 0; // when the reading last served was recorded
    bool RoundStarted = false;     // a reading of this round has been served
    QElapsedTimer ReplayClock;
    double ReplayDueMs = 0; // when the reading last served was due, on ReplayClock
};

} // namespace sim
