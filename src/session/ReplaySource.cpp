#include "ReplaySource.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// What is read at the end of the file to find its last time: a few hundred lines.
constexpr std::int64_t EndWindow = 64 * 1024;
// A tick publishes at most this many readings (100x a 1 ms recording is 2000 a tick), so that
// a replay that cannot keep up still lets the windows draw.
constexpr int MaxPerTick = 20000;

// Whether a line starts at data[at]: a time by the pattern and a comma.
bool LooksLikeLineStart(const QByteArray& data, qsizetype at) {
    const qsizetype length = sizeof TRecordingReader::TimePattern; // the comma included
    if (data.size() - at < length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        const char want = i < length - 1 ? TRecordingReader::TimePattern[i] : ',';
        const char c = data[at + i];
        if (want == '0' ? c < '0' || c > '9' : c != want)
            return false;
    }
    return true;
}

} // namespace

TReplaySource::TReplaySource(TReadingFeed& feed, const TSessionClock& clock)
    : Feed(feed), Clock(clock) {
    Timer.setInterval(TickMs);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Tick(); });
}

TReplaySource::~TReplaySource() = default;

TStatus TReplaySource::Open(const QString& fileName) {
    Close();
    QString error;
    if (!Reader.Open(fileName, error))
        return TStatus::Failure(error);
    if (TStatus ends = FindEnds(fileName); !ends) {
        Reader.Close();
        return ends;
    }
    Name = fileName;
    Now = TState::Paused;
    Count = 0;
    LastSession = 0;
    Told = false;
    StretchStarts = false;
    PendingVirtualMs = 0;
    ReadAhead();
    LastPublishedMs = FirstMs;
    return TStatus::Success();
}

// The first reading's time, and the last one's from the file's last lines, read apart from
// the reader: its Seek counts the lines it passes, which at the end of a long file is all.
TStatus TReplaySource::FindEnds(const QString& fileName) {
    TRecordedReading r;
    const TRecordingReader::TStep first = Reader.Next(r);
    const bool rewound = Reader.Seek(Reader.FirstPosition());
    if (!rewound)
        return TStatus::Failure(Reader.Error());
    FirstMs = LastMs = first == TRecordingReader::TStep::Reading ? r.TimeMs : 0;
    if (first != TRecordingReader::TStep::Reading)
        return TStatus::Success();
    QFile file(fileName);
    const std::int64_t from = std::max(Reader.FirstPosition(), Reader.Size() - EndWindow);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return TStatus::Failure(file.errorString());
    const QByteArray tail = file.read(EndWindow);
    // The first line that starts in the tail, read behind the file's own header.
    qsizetype start = from == Reader.FirstPosition() ? 0 : -1;
    for (qsizetype at = tail.indexOf('\n'); start < 0 && at >= 0; at = tail.indexOf('\n', at + 1))
        if (LooksLikeLineStart(tail, at + 1))
            start = at + 1;
    TRecordingText text;
    QString error;
    const QByteArray& header = Reader.HasSessions() ? RecordingHeader() : LegacyRecordingHeader();
    // A line there that is no reading is the replay's to find when it gets there; the lines
    // before it still tell the time.
    if (start >= 0)
        (void)ReadRecording(header + tail.mid(start), text, error);
    if (!text.Readings.empty())
        LastMs = text.Readings.back().TimeMs;
    return TStatus::Success();
}

void TReplaySource::Close() {
    Timer.stop();
    Reader.Close();
    Name.clear();
    HavePending = false;
    Now = TState::Closed;
}

void TReplaySource::ReadAhead() {
    const std::int64_t previousMs = HavePending ? Pending.TimeMs : -1;
    PendingPos = Reader.Position();
    Stop = Reader.Next(Pending);
    HavePending = Stop == TRecordingReader::TStep::Reading;
    if (HavePending && previousMs >= 0)
        PendingVirtualMs += std::clamp<std::int64_t>(Pending.TimeMs - previousMs, 0, MaxGapMs);
}

void TReplaySource::PublishPending() {
    if (Count > 0 && Pending.Session != LastSession)
        StretchStarts = true;
    if (StretchStarts) {
        StretchStarts = false;
        if (OnNewStretch)
            OnNewStretch();
    }
    TReading reading;
    reading.Stamp = Pending.Stamp;
    reading.Values = Pending.Values;
    LastPublishedMs = Pending.TimeMs;
    LastSession = Pending.Session;
    ++Count;
    ReadAhead(); // before the feed, whose subscribers may ask where the replay stands
    Feed.Publish(reading);
}

// The end or the fault, told once.
void TReplaySource::Finish() {
    Timer.stop();
    const bool fault = Stop == TRecordingReader::TStep::Fault;
    Now = fault ? TState::Faulted : TState::Ended;
    if (Told)
        return;
    Told = true;
    if (fault && OnFault)
        OnFault(Reader.Error());
    else if (!fault && OnEnd)
        OnEnd();
}

void TReplaySource::Anchor() {
    AnchorClockMs = Clock.MonotonicMs();
    AnchorVirtualMs = PendingVirtualMs;
}

void TReplaySource::Play() {
    if (Now != TState::Paused)
        return;
    Now = TState::Playing;
    Anchor();
    Timer.start();
    Tick();
}

void TReplaySource::Pause() {
    if (Now == TState::Playing)
        Now = TState::Paused;
    Timer.stop();
}

bool TReplaySource::Step() {
    Pause();
    if (Now != TState::Paused)
        return false;
    if (!HavePending) {
        Finish();
        return false;
    }
    PublishPending();
    if (!HavePending)
        Finish();
    return true;
}

void TReplaySource::SetSpeed(double speed) {
    if (!std::isfinite(speed))
        return;
    const double clamped = std::clamp(speed, MinSpeed, MaxSpeed);
    if (Now == TState::Playing) {
        // From the replay's time now on, at the new pace.
        const std::int64_t now = Clock.MonotonicMs();
        AnchorVirtualMs += std::int64_t(std::llround(double(now - AnchorClockMs) * Pace));
        AnchorClockMs = now;
    }
    Pace = clamped;
}

void TReplaySource::Tick() {
    if (Now != TState::Playing || InTick)
        return;
    InTick = true;
    const std::int64_t due =
        AnchorVirtualMs +
        std::int64_t(std::llround(double(Clock.MonotonicMs() - AnchorClockMs) * Pace));
    for (int n = 0;
         n < MaxPerTick && HavePending && PendingVirtualMs <= due && Now == TState::Playing; ++n)
        PublishPending();
    InTick = false;
    if (!HavePending && Now == TState::Playing)
        Finish();
}

bool TReplaySource::SeekByte(std::int64_t pos) {
    if (Now == TState::Closed)
        return false;
    if (!Reader.Seek(pos)) {
        HavePending = false;
        Stop = TRecordingReader::TStep::Fault;
        Told = false;
        Finish();
        return false;
    }
    if (Now == TState::Ended || Now == TState::Faulted)
        Now = TState::Paused;
    Told = false;
    HavePending = false;
    PendingVirtualMs = 0;
    StretchStarts = true;
    ReadAhead();
    Anchor();
    return true;
}

bool TReplaySource::SeekFraction(double fraction) {
    if (!std::isfinite(fraction))
        return false;
    const std::int64_t first = Reader.FirstPosition();
    const double f = std::clamp(fraction, 0.0, 1.0);
    return SeekByte(first + std::int64_t(std::llround(double(Reader.Size() - first) * f)));
}

std::int64_t TReplaySource::PositionMs() const {
    return (HavePending ? Pending.TimeMs : LastPublishedMs) - FirstMs;
}

double TReplaySource::Fraction() const {
    const std::int64_t first = Reader.FirstPosition();
    const std::int64_t bytes = Reader.Size() - first;
    if (!HavePending || bytes <= 0)
        return Now == TState::Closed ? 0 : 1;
    return double(PendingPos - first) / double(bytes);
}

std::int64_t TReplaySource::EstimatedMsAt(double fraction) const {
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    return std::int64_t(std::llround(double(DurationMs()) * f));
}
