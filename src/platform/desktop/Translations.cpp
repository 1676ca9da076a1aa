/*
 * Loads the Russian qtbase catalogue from the given folder and installs it application-wide; a
 * failed load only logs a warning.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

bool InstallRussianQtTranslations(QCoreApplication& app, const QString& folder) {
    // Parented to the application, which deletes it at exit, because installTranslator() takes no
    // ownership.
    auto* translator = new QTranslator(&app);
    // qtbase covers the widgets' dialogs and the platform theme's button texts.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        // Never installed, so it need not linger until the application ends.
        delete translator;
        qWarning("No Russian translation of Qt in %s: its standard dialogs stay in English",
                 qPrintable(folder));
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
