#include "Recorder.h"

#include "FileLines.h"
#include "RecordingEnds.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the recorder's lock on the file: 0, or the error number (EWOULDBLOCK: another
// recorder has it).
int Lock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

} // namespace

TRecorder::~TRecorder() {
    Close();
}

QString TRecorder::OpenFailureText(const QString& fileName, const QString& reason) {
    return QStringLiteral("Не удалось открыть файл для записи показаний:\n%1\n%2\n"
                          "Программа работает без записи.")
        .arg(fileName, reason);
}

QString TRecorder::WriteFailureText(const QString& fileName, const QString& reason, TLeft left) {
    QString text =
        QStringLiteral("Запись показаний в файл\n%1\nпрекращена: %2").arg(fileName, reason);
    switch (left) {
    case TLeft::WholeLines:
        return text + QStringLiteral("\nВ файле остались все строки, записанные до сбоя.");
    case TLeft::WholeLinesSinceCut:
        return text + QStringLiteral("\nВ файле остались все строки, записанные до сбоя с тех "
                                     "пор, как другая программа урезала файл.");
    case TLeft::MaybePart:
        return text + QStringLiteral("\nФайл тем временем изменила другая программа, поэтому в "
                                     "нём могло остаться начало строки, записанной при сбое.");
    case TLeft::Part:
        return text + QStringLiteral("\nВ конце файла осталось начало строки, записанной при "
                                     "сбое: его не удалось удалить.");
    case TLeft::AsFound:
        break;
    }
    return text;
}

bool TRecorder::Open(const QString& fileName, QString& error) {
    Close();
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    Fd = fd;
    auto refuse = [&](const QString& reason) {
        Close();
        error = reason;
        return false;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refuse(SystemErrorText(errno));
    if (!S_ISREG(info.st_mode))
        return refuse(QStringLiteral("это не обычный файл"));
    // Before anything is read or written: the lines of a recorder that has the file would
    // interleave with ours, and its line in flight would look cut short.
    if (const int e = Lock(fd); e != 0)
        return refuse(e == EWOULDBLOCK
                          ? QStringLiteral("в файл уже записывает показания другая программа")
                          : SystemErrorText(e));
    // Its size once more: a recorder that had it until now may have added to it meanwhile.
    if (::fstat(fd, &info) != 0)
        return refuse(SystemErrorText(errno));
    CutFromOutside = false;
    CurrentSession = 0;
    NewSession = true;
    QString reason;
    TLeft left = TLeft::AsFound;
    if (!Adopt(info.st_size, reason, left))
        return refuse(reason);
    Name = fileName;
    Line.reserve(1024);
    return true;
}

// Takes the file of this size as a recording to go on with: an empty one gets the header, a
// line cut short at the end of a recording is cut off; anything else is left as it is. On
// false, reason in the user's words and what the file was left with.
bool TRecorder::Adopt(std::int64_t size, QString& reason, TLeft& left) {
    if (size == 0) {
        const QByteArray& header = RecordingHeader();
        HasSessions = true;
        left = TLeft::WholeLines;
        const int e =
            Append(std::string_view(header.constData(), std::size_t(header.size())), 0, left);
        if (e != 0)
            reason = SystemErrorText(e);
        return e == 0;
    }
    left = TLeft::AsFound;
    TRecordingEnds ends;
    switch (CheckRecordingEnds(Fd, size, ends, reason)) {
    case TEndsCheck::Recording:
        break;
    case TEndsCheck::NotRecording:
        reason = QStringLiteral("файл не является записью показаний (%1) и оставлен как есть")
                     .arg(reason);
        return false;
    case TEndsCheck::Unreadable:
        return false;
    }
    // The line a killed program left unfinished would run into the next one.
    if (ends.WholeEnd < size && ::ftruncate(Fd, ends.WholeEnd) != 0) {
        reason = SystemErrorText(errno);
        return false;
    }
    End = ends.WholeEnd;
    HasSessions = ends.HasSessions;
    // A file cut back from outside keeps the session under way; one opened goes on after its
    // last.
    CurrentSession = std::max(CurrentSession, ends.LastSession);
    return true;
}

// Appends data to the file, which ended at start just before; 0, or the error number of a
// failed write with what it left in the file.
int TRecorder::Append(std::string_view data, std::int64_t start, TLeft& left) {
    std::size_t written = 0;
    if (const int e = WriteAll(Fd, data, written); e != 0) {
        left = TakeBack(start, written);
        return e;
    }
    End = start + std::int64_t(data.size());
    return 0;
}

// After a failed write: the part of the line that went would read as a line of its own, so it
// is cut off, but only while the file ends where that part ends. Had another program written
// meanwhile, the cut would take its lines.
TRecorder::TLeft TRecorder::TakeBack(std::int64_t start, std::size_t written) {
    const TLeft whole = CutFromOutside ? TLeft::WholeLinesSinceCut : TLeft::WholeLines;
    if (written == 0)
        return whole;
    struct stat info {};
    if (::fstat(Fd, &info) != 0 || info.st_size != start + std::int64_t(written))
        return TLeft::MaybePart;
    return ::ftruncate(Fd, start) == 0 ? whole : TLeft::Part;
}

void TRecorder::Close() {
    if (Fd < 0)
        return;
    ::close(Fd); // and with it the lock
    Fd = -1;
}

const char* TRecorder::Now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != ShownSecond) {
        tm local{};
        ::localtime_r(&now.tv_sec, &local);
        std::strftime(TimeText, sizeof TimeText, "%Y-%m-%d %H:%M:%S", &local);
        ShownSecond = now.tv_sec;
    }
    const long ms = now.tv_nsec / 1000000;
    char* p = TimeText + 19;
    p[0] = '.';
    p[1] = char('0' + ms / 100);
    p[2] = char('0' + ms / 10 % 10);
    p[3] = char('0' + ms % 10);
    p[4] = '\0';
    return TimeText;
}

void TRecorder::Record(const TReading& reading) {
    if (Fd < 0)
        return;
    RecordAt(Now(), reading);
}

void TRecorder::RecordAt(std::string_view time, const TReading& reading) {
    if (Fd < 0)
        return;
    struct stat info {};
    if (::fstat(Fd, &info) != 0) {
        Fail(errno, CutFromOutside ? TLeft::WholeLinesSinceCut : TLeft::WholeLines);
        return;
    }
    std::int64_t start = info.st_size; // beyond End when another program has added lines
    if (start < End) {
        // Emptied or cut back by another program (a log rotation that copies the file and
        // truncates it): without this the lines would go on with no header, or into a line
        // cut in two.
        CutFromOutside = true;
        QString reason;
        TLeft left = TLeft::AsFound;
        if (!Adopt(start, reason, left)) {
            Stop(WriteFailureText(Name, reason, left));
            return;
        }
        start = End;
    }
    if (NewSession) {
        ++CurrentSession;
        NewSession = false;
    }
    Line.clear();
    AppendRecordLine(Line, time, HasSessions ? CurrentSession : 0, reading.Stamp, reading.Values);
    TLeft left = TLeft::WholeLines;
    if (const int e = Append(Line, start, left); e != 0)
        Fail(e, left);
}

void TRecorder::Fail(int error, TLeft left) {
    Stop(WriteFailureText(Name, SystemErrorText(error), left));
}

void TRecorder::Stop(const QString& message) {
    Close();
    if (!OnFailure)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        OnFailure(message);
        return;
    }
    // The reading cycle that is running goes on undisturbed; the message comes after it.
    QMetaObject::invokeMethod(
        app, [report = OnFailure, message] { report(message); }, Qt::QueuedConnection);
}

TReadingFeed::TToken SubscribeRecorder(TReadingFeed& feed, TRecorder& recorder) {
    return feed.Subscribe([&recorder](const TReading& reading) { recorder.Record(reading); });
}
