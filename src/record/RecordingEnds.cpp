#include "RecordingEnds.h"

#include "FileLines.h"

#include "Recording.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Read at each end: the longest line and the one before it, and room to spare.
constexpr std::int64_t Window = 4 * RecordingMaxLine;

// "yyyy-MM-dd HH:mm:ss.zzz," at data[at].
bool IsTimeAt(const QByteArray& data, qsizetype at) {
    static constexpr char Pattern[] = "0000-00-00 00:00:00.000,";
    constexpr qsizetype Length = sizeof Pattern - 1;
    if (data.size() - at < Length)
        return false;
    for (qsizetype i = 0; i < Length; ++i) {
        const char c = data[at + i];
        if (Pattern[i] == '0' ? c < '0' || c > '9' : c != Pattern[i])
            return false;
    }
    return true;
}

// Where the first line that starts inside the tail starts, -1 when none does.
qsizetype FirstLineStart(const QByteArray& tail) {
    for (qsizetype at = tail.indexOf('\n'); at >= 0; at = tail.indexOf('\n', at + 1))
        if (IsTimeAt(tail, at + 1))
            return at + 1;
    return -1;
}

TEndsCheck Unreadable(QString& reason) {
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return TEndsCheck::Unreadable;
}

} // namespace

TEndsCheck CheckRecordingEnds(int fd, std::int64_t size, TRecordingEnds& ends, QString& reason) {
    const bool whole = size <= 2 * Window;
    QByteArray data;
    if (!ReadAt(fd, 0, whole ? size : Window, data))
        return Unreadable(reason);
    TRecordingText text;
    if (!ReadRecording(data, text, reason, true))
        return TEndsCheck::NotRecording;
    ends.HasSessions = text.HasSessions;
    ends.LastSession = text.LastSession;
    if (whole) {
        ends.WholeEnd = text.WholeEnd;
        return TEndsCheck::Recording;
    }
    const std::int64_t tailStart = size - Window;
    if (!ReadAt(fd, tailStart, Window, data))
        return Unreadable(reason);
    const qsizetype start = FirstLineStart(data);
    if (start < 0) {
        reason = QStringLiteral("no line of a recording in its last %1 bytes").arg(Window);
        return TEndsCheck::NotRecording;
    }
    // The lines from there on, read behind a header as the beginning of a recording.
    const QByteArray& header = ends.HasSessions ? RecordingHeader() : LegacyRecordingHeader();
    if (!ReadRecording(header + data.mid(start), text, reason, true)) {
        // Their line numbers count from that header, not from the file's start.
        reason = QStringLiteral("near the end: ") + reason.section(QStringLiteral(": "), 1);
        return TEndsCheck::NotRecording;
    }
    ends.WholeEnd = tailStart + start + (text.WholeEnd - header.size());
    if (text.LastSession > 0)
        ends.LastSession = text.LastSession;
    return TEndsCheck::Recording;
}
