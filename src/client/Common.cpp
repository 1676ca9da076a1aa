#include "Common.h"

#include "TickClock.h"

#include <QCoreApplication>
#include <QDir>

QString ProgramDir;
std::array<std::uint8_t, Rec1Size> Rec1Buffer{};
TReading Reading;
TClientForm* ClientForm = nullptr;
TUserApp01Form* UserApp01Form = nullptr;
std::function<void()> ConsoleShowReading;

namespace {

const QString& OffText() {
    static const QString text = QString::fromUtf8("Выкл.");
    return text;
}

} // namespace

void StopwatchStart(TStopwatch& w, QString& text) {
    text.clear();
    try {
        w.StartTime = TickCount();
        w.Off = 0;
    } catch (const TickClockError&) {
        w.Off = 1;
        text = OffText();
    }
}

bool StopwatchReadElapsed(TStopwatch& w, QString& text) {
    try {
        const std::uint32_t now = TickCount();
        w.StopTime = now;
        // The counter wraps; the signed difference stays right across the wrap.
        const std::int32_t diff = static_cast<std::int32_t>(now - w.StartTime);
        if (diff >= 0)
            text = QString::number(diff);
        return true;
    } catch (const TickClockError&) {
        w.Off = 1;
        return false;
    }
}

void StopwatchStop(TStopwatch& w, QString& text) {
    if (w.Off != 0)
        return;
    if (!StopwatchReadElapsed(w, text))
        text = OffText();
}

QString GetProgramDir() {
    QString dir = QDir::fromNativeSeparators(QCoreApplication::applicationDirPath());
    // Paths are built as ProgramDir + "/...", so even the root folder loses its separator.
    while (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}
