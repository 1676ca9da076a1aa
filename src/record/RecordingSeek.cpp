#include "RecordingReader.h"

#include <algorithm>
#include <cstring>

// Moving about a recording: Seek and the line counting it needs.

namespace {

constexpr qsizetype TimeLength = sizeof TRecordingReader::TimePattern - 1;

// Whether text, which may be cut short by the end of the file, starts as a line does: a time
// by the pattern and a comma.
bool LooksLikeLineStart(const char* text, qsizetype size) {
    for (qsizetype i = 0; i <= TimeLength && i < size; ++i) {
        const char want = i < TimeLength ? TRecordingReader::TimePattern[i] : ',';
        const char c = text[i];
        if (want == '0' ? c < '0' || c > '9' : c != want)
            return false;
    }
    return true;
}

} // namespace

bool TRecordingReader::Seek(std::int64_t pos) {
    if (!Device || Device->isSequential())
        return false;
    const std::int64_t from = Position();
    const int fromLine = NextLine;
    pos = std::clamp(pos, HeaderEnd, std::max(Size(), HeaderEnd));
    std::int64_t start = HeaderEnd;
    int lines = 0;
    bool read = pos == HeaderEnd || FindLineStart(pos, start);
    // The line breaks between the new place and the nearer of the old one and the first
    // reading.
    int line = FirstLine;
    if (read && start >= from) {
        read = CountLines(from, start, lines);
        line = fromLine + lines;
    } else if (read && start - HeaderEnd <= from - start) {
        read = CountLines(HeaderEnd, start, lines);
        line = FirstLine + lines;
    } else if (read) {
        read = CountLines(start, from, lines);
        line = fromLine - lines;
    }
    if (!read || !MoveTo(start)) {
        Fault(fromLine, QStringLiteral("the file cannot be read: %1").arg(Device->errorString()));
        Stopped = TStep::Fault;
        return false;
    }
    NextLine = line;
    Stopped = TStep::Reading;
    Cut = 0;
    return true;
}

bool TRecordingReader::MoveTo(std::int64_t pos) {
    Buffer.clear();
    BufferStart = pos;
    At = 0;
    AtEnd = false;
    return Device->seek(pos);
}

// The first line start after pos, which lies beyond the first reading's.
bool TRecordingReader::FindLineStart(std::int64_t pos, std::int64_t& start) {
    if (!MoveTo(pos - 1))
        return false;
    for (;;) {
        if (!Fill(1))
            return false;
        const char* const data = Buffer.constData();
        const char* const lf =
            static_cast<const char*>(std::memchr(data + At, '\n', std::size_t(Buffer.size() - At)));
        if (!lf) {
            At = Buffer.size();
            if (AtEnd) {
                start = Position();
                return true;
            }
            continue;
        }
        At = lf - data + 1;
        if (!Fill(TimeLength + 1))
            return false;
        if (LooksLikeLineStart(Buffer.constData() + At, Buffer.size() - At)) {
            start = Position();
            return true;
        }
    }
}

bool TRecordingReader::CountLines(std::int64_t from, std::int64_t to, int& lines) {
    lines = 0;
    if (!MoveTo(from))
        return false;
    while (Position() < to) {
        if (!Fill(1))
            return false;
        if (At == Buffer.size())
            return false; // the file is shorter than it was
        const qsizetype end = qsizetype(std::min<std::int64_t>(Buffer.size(), to - BufferStart));
        lines += int(std::count(Buffer.constData() + At, Buffer.constData() + end, '\n'));
        At = end;
    }
    return true;
}
