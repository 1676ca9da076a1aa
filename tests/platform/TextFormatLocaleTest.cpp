#include "TestPlatform.h"

#include "TextFormat.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// A C-library locale whose decimal separator is a comma, as a Russian desktop has: Qt's
// application object makes the user's locale the C library's, so the number texts must not
// take their separator from there. Taken from the installed locales or, failing that, built
// from the locale sources into a temporary folder.
locale_t CommaLocale(QTemporaryDir& dir) {
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"}) {
        if (locale_t l = newlocale(LC_NUMERIC_MASK, name, locale_t(0)))
            return l;
    }
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty() || !dir.isValid())
        return locale_t(0);
    QProcess build;
    build.start(localedef, {QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"),
                            QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("ru_RU.UTF-8"))});
    if (!build.waitForFinished(120000) || build.exitStatus() != QProcess::NormalExit)
        return locale_t(0);
    const QByteArray old = qgetenv("LOCPATH");
    const bool hadOld = qEnvironmentVariableIsSet("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    locale_t l = newlocale(LC_NUMERIC_MASK, "ru_RU.UTF-8", locale_t(0));
    if (hadOld)
        qputenv("LOCPATH", old);
    else
        qunsetenv("LOCPATH");
    return l;
}

} // namespace

void TestPlatform::formatsIgnoreCLibraryLocale() {
    QTemporaryDir dir;
    const locale_t comma = CommaLocale(dir);
    if (comma == locale_t(0))
        QSKIP("no C-library locale with a decimal comma on this machine");
    const locale_t previous = uselocale(comma);
    QCOMPARE(localeconv()->decimal_point, ",");

    SetDecimalSeparator(QLatin1Char('.'));
    const QString e = FloatToStrE(0.25L);
    const QString f = Format(QStringLiteral("%6.3f"), 3.14159L);
    const QString label = Format(LabelFormat(12.5L), 12.5L);
    const QString general = FloatToStr(-1.5E-7L);
    SetDecimalSeparator(QLatin1Char(','));
    const QString eComma = FloatToStrE(0.25L);
    const QString fComma = Format(QStringLiteral("%6.3f"), 3.14159L);
    Extended v = 0;
    const bool parsed = TextToFloat(QStringLiteral("12.5"), v, QLatin1Char('.'));

    uselocale(previous);
    freelocale(comma);

    QCOMPARE(e, QStringLiteral("2.50000000000000E-001"));
    QCOMPARE(f, QStringLiteral(" 3.142"));
    QCOMPARE(label, QStringLiteral("12.500"));
    QCOMPARE(general, QStringLiteral("-1.5E-7"));
    QCOMPARE(eComma, QStringLiteral("2,50000000000000E-001"));
    QCOMPARE(fComma, QStringLiteral(" 3,142"));
    QVERIFY(parsed);
    QCOMPARE(v, 12.5L);
}
