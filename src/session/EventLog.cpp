/*
 * Keeps session events in a bounded list and, while a descriptor is open, appends each as a CSV
 * line. Opening a file adopts it first: an empty one gets the header, a continued one must begin
 * with it and loses an unfinished last line. Add updates the list before writing, so memory holds
 * the event even when the write fails. A negative Fd means nothing is being written, the state a
 * failed append returns to.
 */
#include "EventLog.h"

#include "FileLines.h"
#include "ValueText.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t TailWindow = 64 * 1024;

} // namespace

TEventLog::~TEventLog() {
    CloseFile();
}

QString TEventLog::EventsFileName(const QString& recordingName) {
    QString base = recordingName;
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".events.csv");
}

const std::string& TEventLog::Header() {
    static const std::string header = "time,kind,sensor,value,alarm,detail\r\n";
    return header;
}

std::string TEventLog::Line(const TSessionEvent& event) {
    std::string line = EventTimeText(event.Time).toStdString();
    line += ',';
    line += EventKindName(event.Kind);
    line += ',';
    AppendCsvQuoted(line, event.Sensor);
    line += ',';
    if (event.HasValue)
        AppendValueText(line, event.Value);
    line += event.Alarm ? ",1," : ",0,";
    AppendCsvQuoted(line, event.Detail);
    line += "\r\n";
    return line;
}

TStatus TEventLog::OpenFile(const QString& fileName) {
    CloseFile();
    const QByteArray path = QFile::encodeName(fileName);
    // O_APPEND puts each write at the file's current end, so no seek is needed after Adopt has
    // read or shortened it.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return TStatus::Failure(SystemErrorText(errno));
    // Adopt works through Fd, so it is set before the file is accepted.
    Fd = fd;
    struct stat info {};
    TStatus adopted = ::fstat(fd, &info) != 0 ? TStatus::Failure(SystemErrorText(errno))
                      : !S_ISREG(info.st_mode)
                          ? TStatus::Failure(QStringLiteral("это не обычный файл"))
                          : Adopt(info.st_size);
    if (!adopted) {
        CloseFile();
        return adopted;
    }
    Name = fileName;
    return TStatus::Success();
}

// An empty file gets the header; an events file loses a line cut short at its end.
TStatus TEventLog::Adopt(std::int64_t size) {
    if (size == 0)
        return Append(Header());
    const std::string& header = Header();
    QByteArray start;
    // Compared before anything is cut, so a foreign file keeps its bytes; one shorter than the
    // header is refused too.
    if (size < std::int64_t(header.size()) || !ReadAt(Fd, 0, std::int64_t(header.size()), start) ||
        start.toStdString() != header)
        return TStatus::Failure(
            QStringLiteral("файл не является журналом событий и оставлен как есть"));
    const std::int64_t from = std::max<std::int64_t>(0, size - TailWindow);
    QByteArray tail;
    if (!ReadAt(Fd, from, size - from, tail))
        return TStatus::Failure(SystemErrorText(errno));
    // With size 100000 the window starts at 34464; a last newline at tail index 65000 gives 34464
    // + 65000 + 1 = 99465, and the 535 bytes after it are cut.
    const std::int64_t wholeEnd = from + tail.lastIndexOf('\n') + 1;
    if (wholeEnd < size && ::ftruncate(Fd, wholeEnd) != 0)
        return TStatus::Failure(SystemErrorText(errno));
    return TStatus::Success();
}

void TEventLog::CloseFile() {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

TStatus TEventLog::Append(const std::string& line) {
    // The size before the write is where a partial line is cut back to: 20 bytes written at 1000
    // leave 1020, then 1000 again.
    struct stat info {};
    if (::fstat(Fd, &info) != 0)
        return TStatus::Failure(SystemErrorText(errno));
    std::size_t written = 0;
    if (const int error = WriteAll(Fd, line, written); error != 0) {
        struct stat now {};
        // The part that went would run into the next line; it goes only while it is last.
        if (written > 0 && ::fstat(Fd, &now) == 0 &&
            now.st_size == info.st_size + std::int64_t(written))
            (void)::ftruncate(Fd, info.st_size);
        CloseFile();
        return TStatus::Failure(SystemErrorText(error));
    }
    return TStatus::Success();
}

TStatus TEventLog::Add(const TSessionEvent& event) {
    List.push_back(event);
    if (event.Alarm && !event.Acknowledged)
        ++Pending;
    while (List.size() > MaxEvents) {
        // Pending counts the unacknowledged alarms still in the list, so one dropped from the
        // front leaves the count too.
        if (List.front().Alarm && !List.front().Acknowledged)
            --Pending;
        List.pop_front();
    }
    if (Fd < 0)
        return TStatus::Success();
    const QString name = Name;
    TStatus written = Append(Line(event));
    // Append has closed the file by now, so the failure is reported once and later events return
    // success.
    if (!written)
        return TStatus::Failure(QStringLiteral("Запись событий в файл\n%1\nпрекращена: %2")
                                    .arg(name, written.Reason()));
    return written;
}

TStatus TEventLog::Acknowledge(const QDateTime& time) {
    if (Pending == 0)
        return TStatus::Success();
    // Taken before the reset, because the new event's detail carries it.
    const int count = Pending;
    for (TSessionEvent& e : List)
        if (e.Alarm)
            e.Acknowledged = true;
    Pending = 0;
    return Add(MakeEvent(time, TEventKind::AlarmsAcknowledged, QString::number(count)));
}
