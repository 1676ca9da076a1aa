#pragma once
// A recording played back as a source of readings: each recorded reading is published to the
// feed, the same road as a live reading takes, in the file's order and with its values bit
// for bit, at the pace of the recorded times between readings times the speed.
//
// The file is read as a stream (TRecordingReader): opening reads its first and its last few
// kilobytes (for the first and the last time), so that a long recording opens as fast as a
// short one and memory does not grow with its size. A jump goes to a byte position (or a
// fraction of the file) and plays on from the first line that starts there; its time is
// estimated from the first and last lines' times, as no index of the file is kept.
//
// The timer (on the GUI thread, every TickMs) publishes every reading that is due: at a high
// speed several per tick, none left out; the windows may skip frames, never readings. A pause
// between two recorded readings counts as at most MaxGapMs (a recording with two sessions
// hours apart does not stand still for hours), and a time that goes back as none.
//
// The end of the file, a line cut short at it, or a line that is no reading stop the replay
// and are told once (OnEnd, OnFault); a jump plays on from the new place. OnNewStretch is told
// before the first reading after a jump, and before the first reading of another session in
// the file: the readings before it are not continued by the ones after it.

#include "ReadingFeed.h"
#include "RecordingReader.h"
#include "Result.h"
#include "SessionClock.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class TReplaySource {
public:
    enum class TState { Closed, Paused, Playing, Ended, Faulted };

    static constexpr int TickMs = 20;
    static constexpr std::int64_t MaxGapMs = 10000;
    static constexpr double MinSpeed = 0.1;
    static constexpr double MaxSpeed = 100;

    TReplaySource(TReadingFeed& feed, const TSessionClock& clock);
    ~TReplaySource();
    TReplaySource(const TReplaySource&) = delete;
    TReplaySource& operator=(const TReplaySource&) = delete;

    // Opens the recording, paused before its first reading; the reader's reason when it is no
    // recording ("line N: ...") or cannot be read.
    TStatus Open(const QString& fileName);
    void Close();

    void Play();
    void Pause();
    // Publishes the next reading alone, and pauses; false when there is none.
    bool Step();
    // Clamped to MinSpeed .. MaxSpeed; while playing, the pace changes from now on.
    void SetSpeed(double speed);
    double Speed() const { return Pace; }

    // Plays on from the first line at or after this byte (or this fraction of the readings'
    // bytes, 0 .. 1); a replay that had ended is paused there. False when the file cannot be
    // read there (OnFault has been told).
    bool SeekByte(std::int64_t pos);
    bool SeekFraction(double fraction);

    // What the timer does: publishes every reading due by now. Public for the tests, which
    // move a fake clock and call it themselves.
    void Tick();

    TState State() const { return Now; }
    bool IsOpen() const { return Now != TState::Closed; }
    const QString& FileName() const { return Name; }
    // Milliseconds from the first reading to the next one to be published (to the last one
    // once the replay has ended), and from the first to the last.
    std::int64_t PositionMs() const;
    std::int64_t DurationMs() const { return LastMs - FirstMs; }
    // Where the next reading starts, as a fraction of the readings' bytes.
    double Fraction() const;
    // The time a jump to this fraction lands near, estimated from the first and last times.
    std::int64_t EstimatedMsAt(double fraction) const;
    // The session of the last reading published (0 before one, and in a recording without
    // sessions), and the readings published since the file was opened.
    int Session() const { return LastSession; }
    std::int64_t Published() const { return Count; }

    std::function<void()> OnEnd;
    std::function<void(const QString& reason)> OnFault;
    std::function<void()> OnNewStretch;

private:
    void ReadAhead();
    void PublishPending();
    void Anchor();
    void Finish();
    TStatus FindEnds(const QString& fileName);

    TReadingFeed& Feed;
    const TSessionClock& Clock;
    QTimer Timer;
    TRecordingReader Reader;
    QString Name;
    TState Now = TState::Closed;
    double Pace = 1;

    TRecordedReading Pending;          // the next reading to publish
    bool HavePending = false;          // Pending holds one
    std::int64_t PendingPos = 0;       // where its line starts
    std::int64_t PendingVirtualMs = 0; // its time on the replay's own clock (gaps bounded)
    TRecordingReader::TStep Stop = TRecordingReader::TStep::Reading; // why nothing is pending
    bool Told = false;          // the end or the fault has been told
    bool StretchStarts = false; // the next reading starts a new stretch
    bool InTick = false;

    std::int64_t AnchorClockMs = 0;   // the clock when the pace was last set
    std::int64_t AnchorVirtualMs = 0; // the replay's own time then
    std::int64_t FirstMs = 0;
    std::int64_t LastMs = 0;
    std::int64_t LastPublishedMs = 0;
    int LastSession = 0;
    std::int64_t Count = 0;
};
