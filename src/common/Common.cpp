#include "Common.h"

#include <QCoreApplication>
#include <QDir>

QString GetProgramDir() {
    QString dir = QDir::fromNativeSeparators(QCoreApplication::applicationDirPath());
    // Paths are built as ProgramDir + "/...", so even the root folder loses its separator.
    while (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}
