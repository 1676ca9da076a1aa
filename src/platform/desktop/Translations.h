#pragma once
// Qt's own texts, the captions and buttons of its standard dialogs ("Save As", "Cancel"), in
// Russian like every other text of the program, whatever language the desktop is set to.

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

// Installs Qt's Russian translations (Debian package qt6-translations-l10n) into the
// application, for as long as it lives. False, and Qt's texts stay English, when the folder
// holds no Russian translation of Qt.
bool InstallRussianQtTranslations(QCoreApplication& app, const QString& folder = QLibraryInfo::path(
                                                             QLibraryInfo::TranslationsPath));
