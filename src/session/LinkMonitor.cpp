/*
 * Tracks the link as a small state machine driven by the caller's reports of logins, reads, ends
 * and attempts. A loss arms the reconnect schedule, AttemptDue polls it against the monotonic
 * clock, and a failed attempt arms the next, longer pause. Reports that don't fit the current
 * state are mostly ignored, and state is updated before the event is told, so a listener sees the
 * new status.
 */
#include "LinkMonitor.h"

#include <algorithm>

namespace {

constexpr std::int64_t FirstPauseMs = 1000;
constexpr std::int64_t LongestPauseMs = 30000;

} // namespace

std::int64_t TReconnectSchedule::PauseMs(int attempt) {
    // 1 s doubled for each attempt before it, up to 30 s (and no overflow on a long outage).
    const int doublings = std::clamp(attempt - 1, 0, 5);
    // Attempt 5 gives 1000 << 4 = 16000; from attempt 6 on, 1000 << 5 = 32000 is cut to 30000.
    return std::min(FirstPauseMs << doublings, LongestPauseMs);
}

void TReconnectSchedule::ScheduleNext(std::int64_t nowMs) {
    DueMs = nowMs + PauseMs(Made + 1);
}

void TReconnectSchedule::Reset() {
    DueMs.reset();
    Made = 0;
}

TLinkMonitor::TLinkMonitor(const TSessionClock& clock, int failedReadsThreshold)
    : Clock(clock), Threshold(std::max(1, failedReadsThreshold)) {}

void TLinkMonitor::SetReconnect(bool on) {
    ReconnectOn = on;
    if (!on)
        Schedule.Stop();
    else if (State == TLinkStatus::Lost && !Schedule.IsArmed())
        Schedule.ScheduleNext(Clock.MonotonicMs());
}

void TLinkMonitor::Tell(TEventKind kind, const QString& detail) {
    if (OnEvent)
        OnEvent(MakeEvent(Clock.Now(), kind, detail));
}

void TLinkMonitor::Connected() {
    // Read before State is overwritten; a login while the link is lost counts as healed even
    // without a scheduled attempt.
    const bool healed = State == TLinkStatus::Reconnecting || State == TLinkStatus::Lost;
    State = TLinkStatus::Online;
    Failures = 0;
    Schedule.Reset();
    LostTime = QDateTime();
    Loss = TLossReason::None;
    LossText.clear();
    Tell(healed ? TEventKind::Reconnected : TEventKind::Connected);
}

void TLinkMonitor::ReadSucceeded() {
    Failures = 0;
}

void TLinkMonitor::ReadFailed(const QString& why) {
    if (State != TLinkStatus::Online)
        return;
    if (++Failures >= Threshold)
        Lose(TLossReason::FailedReads, why);
}

void TLinkMonitor::SessionEnded(TLossReason reason, const QString& why) {
    if (State == TLinkStatus::Online)
        Lose(reason, why);
}

void TLinkMonitor::Lose(TLossReason reason, const QString& why) {
    State = TLinkStatus::Lost;
    LostTime = Clock.Now();
    Loss = reason;
    LossText = why;
    // Reset comes first: it zeroes the count, so the pause armed next is 1000 ms, and afterwards
    // it would disarm it.
    Schedule.Reset();
    if (ReconnectOn)
        Schedule.ScheduleNext(Clock.MonotonicMs());
    Tell(TEventKind::LinkLost, why);
}

void TLinkMonitor::Disconnect() {
    const bool wasOffline = State == TLinkStatus::Offline;
    State = TLinkStatus::Offline;
    Failures = 0;
    Schedule.Reset();
    if (!wasOffline)
        Tell(TEventKind::Disconnected);
}

bool TLinkMonitor::AttemptDue() const {
    return State == TLinkStatus::Lost && ReconnectOn && Schedule.IsDue(Clock.MonotonicMs());
}

void TLinkMonitor::AttemptStarted() {
    if (!AttemptDue())
        return;
    State = TLinkStatus::Reconnecting;
    Schedule.AttemptMade();
    Tell(TEventKind::ReconnectAttempt, QString::number(Schedule.AttemptsMade()));
}

void TLinkMonitor::AttemptFailed(const QString& why) {
    // A failure arriving after Disconnect or a login is dropped, so it cannot arm the schedule
    // again.
    if (State != TLinkStatus::Reconnecting)
        return;
    State = TLinkStatus::Lost;
    if (ReconnectOn)
        Schedule.ScheduleNext(Clock.MonotonicMs());
    Tell(TEventKind::ReconnectFailed, why);
}
