// Recording the next points handed to AddValue into an oscillogram text file.

#include "Oscillograph02.h"

#include "Cp1251.h"
#include "Dialogs.h"
#include "FileNames.h"
#include "TextFormat.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QScopeGuard>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace {

QString PointLine(std::int32_t number, Extended v) {
    return QStringLiteral("   ") + QString::number(number) + QLatin1Char('\t') + FloatToStr(v);
}

// One save dialog at a time. A modal dialog runs the event loop, which would open the dialog
// of a second recording ended by the same reading over the first one, and the user, answering
// the dialog on top first, would give the first name to the later recording. The later one
// waits until the open dialog has closed; it is dropped if its oscillograph goes meanwhile.
void SaveInTurn(QObject* owner, std::function<void()> save) {
    static bool dialogOpen = false;
    static std::deque<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    waiting.emplace_back(owner, std::move(save));
    if (dialogOpen)
        return;
    dialogOpen = true;
    const auto closed = qScopeGuard([] { dialogOpen = false; });
    while (!waiting.empty()) {
        auto [alive, next] = std::move(waiting.front());
        waiting.pop_front();
        if (alive)
            next();
    }
}

} // namespace

void TOscillograph::AskRecordPoints() {
    const std::optional<QString> text = Messages.InputText(
        QStringLiteral("Новое число точек для записи в файл"),
        QStringLiteral("Текущее значение числа точек : ") + QString::number(RecordPoints),
        QString());
    if (text) {
        std::int32_t n = 0;
        if (TextToInt(*text, n))
            RecordPoints = n; // any integer: zero and negatives end a recording at point 1
        else
            Messages.Message(TMsgKind::mtInformation,
                             QStringLiteral("Не могу преобразовать введеный\r\n"
                                            "текст в целое число ...\r\n"
                                            "Число точек осталось прежним.  "),
                             TMsgButtons::mbOK);
    }
    UpdateTitle();
}

void TOscillograph::RecordPoint(Extended V) {
    if (!Recording)
        return;
    if (RecordedCount == 0) {
        RecordLines->clear();
        RecordLines->append(QStringLiteral("// Осциллограмма : ") + Title);
        RecordLines->append(QStringLiteral("// Дата и время записи : ") +
                            DateTimeToStr(QDateTime::currentDateTime()));
        RecordLines->append(QStringLiteral("// Точка\tЗначение"));
        RecordLines->append(PointLine(0, V));
        RecordedCount = 1;
        return;
    }
    RecordLines->append(PointLine(RecordedCount, V));
    ++RecordedCount;
    if (RecordedCount >= RecordPoints) {
        // Recording is off before the modal save dialog opens, so readings that arrive while
        // it is open are neither recorded nor mixed into this file. The dialog opens from the
        // event loop once this reading has been shown everywhere, never inside it: the readings
        // that come while it is open would otherwise overtake this one on its way to the
        // windows after the oscillograph (the spectrum's window would get them out of order).
        Recording = false;
        auto lines = std::make_shared<const QStringList>(std::move(*RecordLines));
        RecordLines->clear();
        RecordedCount = 0;
        UpdateTitle();
        // Dropped with the oscillograph's panel if the oscillograph goes first.
        QFrame* panel = Panel.get();
        QMetaObject::invokeMethod(
            panel,
            [this, panel, lines] { SaveInTurn(panel, [this, lines] { SaveRecording(*lines); }); },
            Qt::QueuedConnection);
    }
}

void TOscillograph::SaveRecording(const QStringList& lines) {
    const QString ext = QStringLiteral(".txt");
    const QString filter =
        QStringLiteral("Oscillogramma (*") + ext.toLower() + QStringLiteral(")|*") + ext.toUpper();
    const std::optional<QString> chosen = Messages.SaveFile(filter);
    if (!chosen)
        return;
    const QString name = WithFileExt(*chosen, ext);
    if (!SaveLinesCp1251(name, lines))
        Messages.Message(TMsgKind::mtError, QStringLiteral("ОШИБКА ЗАПИСИ В ФАЙЛ : \r\n") + name,
                         TMsgButtons::mbOK);
}
