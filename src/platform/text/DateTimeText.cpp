/*
 * Joins the system locale's short date and long time; an invalid value gives an empty text, and
 * exact midnight gives the date alone.
 */
#include "TextFormat.h"

#include <QLocale>

QString DateTimeToStr(const QDateTime& t) {
    if (!t.isValid())
        return QString();
    const QLocale locale = QLocale::system();
    QString text = locale.toString(t.date(), QLocale::ShortFormat);
    if (t.time() == QTime(0, 0))
        return text;
    // Qt's long time format names the time zone, which the system's long time does not.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString timeFormat;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A t inside quotes is literal text and stays; a doubled quote toggles twice, leaving the
        // state unchanged.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        timeFormat += c;
    }
    // "HH:mm:ss t" has become "HH:mm:ss " with a blank left over.
    timeFormat = timeFormat.trimmed();
    return text + QLatin1Char(' ') + locale.toString(t.time(), timeFormat);
}
