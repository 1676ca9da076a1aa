#include "WorkbookFiles.h"

#include "AutomationErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::function<QDateTime()> WorkbookClock;

QDateTime Now() {
    return WorkbookClock ? WorkbookClock() : QDateTime::currentDateTime();
}

// The program a name means: a path when it has a separator, else a name on the PATH.
QString Executable(const QString& name) {
    if (!name.contains('/'))
        return QStandardPaths::findExecutable(name);
    const QFileInfo file(name);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

// True when xdg-mime names a desktop application for .xlsx files. A desktop without one
// answers with nothing; one that does not answer at all is given a few seconds.
bool DesktopHasXlsxDefault(const QString& xdgMime) {
    QProcess query;
    query.setProgram(xdgMime);
    query.setArguments(
        {QStringLiteral("query"), QStringLiteral("default"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    query.setStandardInputFile(QProcess::nullDevice());
    query.start();
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

// The folder as the user set it, not resolved: a TMPDIR that names nothing must fail here
// rather than turn into an empty folder name, which would put the file in the root folder.
QString TemporaryFolder() {
    const QString folder = qEnvironmentVariable("TMPDIR");
    return folder.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(folder);
}

} // namespace

QString FindSpreadsheetProgram() {
    const QString chosen = qEnvironmentVariable("WINGLOAD_SPREADSHEET");
    if (!chosen.isEmpty()) {
        QString program = Executable(chosen);
        if (program.isEmpty())
            RaiseAutomationSysError(
                QStringLiteral("WINGLOAD_SPREADSHEET names no program that can run: %1")
                    .arg(chosen));
        return program;
    }
    QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgOpen.isEmpty() && !xdgMime.isEmpty() && DesktopHasXlsxDefault(xdgMime))
        return xdgOpen;
    for (const char* name : {"libreoffice", "soffice"}) {
        QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            return program;
    }
    RaiseAutomationSysError(QStringLiteral(
        "No spreadsheet program to open the workbook with: WINGLOAD_SPREADSHEET is not set, "
        "the desktop has no default application for .xlsx files, and neither libreoffice nor "
        "soffice is on the PATH"));
}

void OpenWithSpreadsheetProgram(const QString& program, const QString& fileName) {
    QProcess process;
    process.setProgram(program);
    process.setArguments({fileName});
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        RaiseAutomationSysError(QStringLiteral("Cannot start %1 to open %2: %3")
                                    .arg(program, fileName, process.errorString()));
}

QString ReserveWorkbookFile() {
    const QString folder = TemporaryFolder();
    const QString stem =
        folder + QStringLiteral("/wingload-") + Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    int failure = EEXIST; // when every name is taken
    for (int n = 1; n <= 9999; ++n) {
        QString name =
            stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".xlsx");
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            failure = errno;
            break;
        }
    }
    RaiseAutomationErrno(
        QStringLiteral("Cannot create a workbook file in the temporary folder %1").arg(folder),
        failure);
}

void SetWorkbookClock(std::function<QDateTime()> clock) {
    WorkbookClock = std::move(clock);
}
