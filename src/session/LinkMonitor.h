#pragma once
// The link to the data server as the session sees it, apart from any window: whether it is up,
// when and why it was lost, how many reads in a row have failed, and when the next login of
// the reconnect schedule is due. It is told what happens (a login, a read, an end) and says
// each change as an event; the client does the talking and asks it what to do next.
//
//   Offline ──Connected──▶ Online ──SessionEnded / N failed reads──▶ Lost
//   Lost ──AttemptStarted──▶ Reconnecting ──Connected──▶ Online ("reconnected")
//                                         └─AttemptFailed──▶ Lost (the next pause)
//   any ──Disconnect (the user's)──▶ Offline, the schedule stopped
//
// A connected link counts as lost after FailedReadsThreshold consecutive failed reads
// (DefaultFailedReadsThreshold, 3: one failure is a blip, three at 20 ms are a dead link); a
// good read starts the count again. The reconnect pauses grow 1, 2, 4, 8, 16 s and then stay
// at 30 s; a successful login starts them again from 1 s.

#include "SessionClock.h"
#include "SessionEvent.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

inline constexpr int DefaultFailedReadsThreshold = 3;

// The pauses between reconnect attempts, counted from the loss or from the attempt that
// failed. Pure: it is given the times.
class TReconnectSchedule {
public:
    // The pause before attempt n (from 1): 1000, 2000, 4000, 8000, 16000, 30000, 30000 ... ms.
    static std::int64_t PauseMs(int attempt);

    // Arms the next attempt, PauseMs(attempts made + 1) after nowMs.
    void ScheduleNext(std::int64_t nowMs);
    void AttemptMade() { ++Made; }
    // After a successful login: the next loss starts again from the first pause.
    void Reset();
    // The user's Disconnect: no attempt is due until the next ScheduleNext.
    void Stop() { DueMs.reset(); }

    bool IsArmed() const { return DueMs.has_value(); }
    bool IsDue(std::int64_t nowMs) const { return DueMs && nowMs >= *DueMs; }
    std::optional<std::int64_t> DueAtMs() const { return DueMs; }
    int AttemptsMade() const { return Made; }

private:
    std::optional<std::int64_t> DueMs;
    int Made = 0;
};

enum class TLinkStatus { Offline, Online, Lost, Reconnecting };

enum class TLossReason {
    None,         // the link has not been lost
    ServerClosed, // the server closed the connection
    TimedOut,     // the server said nothing within the designed time-out
    FailedReads,  // FailedReadsThreshold reads in a row failed
};

class TLinkMonitor {
public:
    explicit TLinkMonitor(const TSessionClock& clock,
                          int failedReadsThreshold = DefaultFailedReadsThreshold);

    // Whether an unintended end starts the reconnect schedule (on by default).
    void SetReconnect(bool on);
    bool Reconnect() const { return ReconnectOn; }

    // A login succeeded: the user's own, or an attempt of the schedule.
    void Connected();
    // A reading came in whole.
    void ReadSucceeded();
    // A read failed while connected; the threshold's failure loses the link.
    void ReadFailed(const QString& why);
    // The session ended without the user's Disconnect.
    void SessionEnded(TLossReason reason, const QString& why);
    // The user's Disconnect or closing the window: Offline, and no more attempts.
    void Disconnect();

    // An attempt of the schedule begins (only when one is due); and how it ended, when not in
    // Connected.
    void AttemptStarted();
    void AttemptFailed(const QString& why);
    // Whether the client should start an attempt now.
    bool AttemptDue() const;

    TLinkStatus Status() const { return State; }
    // The time the link was lost; invalid while it has not been since the last login.
    const QDateTime& LostAt() const { return LostTime; }
    TLossReason Reason() const { return Loss; }
    const QString& ReasonText() const { return LossText; }
    int FailedReads() const { return Failures; }
    int FailedReadsThreshold() const { return Threshold; }
    // The attempts made since the link was lost, the one under way included.
    int Attempts() const { return Schedule.AttemptsMade(); }
    // The monotonic time the next attempt is due; none while it is not armed.
    std::optional<std::int64_t> NextAttemptMs() const { return Schedule.DueAtMs(); }

    // Told every change, as it happens.
    std::function<void(const TSessionEvent& event)> OnEvent;

private:
    void Lose(TLossReason reason, const QString& why);
    void Tell(TEventKind kind, const QString& detail = {});

    const TSessionClock& Clock;
    int Threshold = DefaultFailedReadsThreshold;
    bool ReconnectOn = true;
    TLinkStatus State = TLinkStatus::Offline;
    QDateTime LostTime;
    TLossReason Loss = TLossReason::None;
    QString LossText;
    int Failures = 0;
    TReconnectSchedule Schedule;
};
