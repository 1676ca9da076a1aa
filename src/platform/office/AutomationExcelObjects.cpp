// What every object of "Excel.Application" shares: the session's finish, the member check and
// the readers of arguments.

#include "AutomationExcelObjects.h"

#include "AutomationErrors.h"
#include "WorkbookFiles.h"

#include <QFile>

#include <cmath>
#include <optional>

namespace excel_server {

// Covers a session that goes without Release having finished it; after a Finish this does nothing.
// The exception has to stop here, because one leaving a destructor ends the process.
ExcelSession::~ExcelSession() {
    try {
        Finish();
    } catch (...) {
        // Nobody is left to tell; a system failure is kept as the last system error.
    }
}

void ExcelSession::Finish() {
    if (Finished)
        return;
    // Set before the work, not after it. If the second workbook fails to save, the destructor's
    // later call returns at once instead of writing and opening the first one again.
    Finished = true;
    // A visible application without workbooks has nothing to open either, so it also gives its
    // reserved file back.
    if (!Visible || Books.empty()) {
        QFile::remove(FirstFile);
        return;
    }
    for (std::size_t i = 0; i < Books.size(); ++i) {
        // Only the first workbook has a file waiting; the others reserve theirs when their turn
        // comes. A failure ends the loop, so workbooks before it are already open and those after
        // it are not written.
        const QString file = i == 0 ? FirstFile : ReserveWorkbookFile();
        SaveWorkbookXlsx(Books[i], file);
        OpenWithSpreadsheetProgram(Program, file);
    }
}

QString Number(int n) {
    return QString::number(n);
}

// The place of the matching table entry is what Invoke receives, so the order of a member table
// and the cases of its Invoke must change together. Once the checks pass, Invoke may rely on value
// being set exactly for written members and on args having an allowed length.
OleVariant ExcelObject::Dispatch(const QString& member, const OleVariant* value,
                                 const OleArgs& args) {
    for (std::size_t i = 0; i < Members.size(); ++i) {
        const MemberInfo& m = Members[i];
        if (member.compare(QLatin1String(m.Name), Qt::CaseInsensitive) != 0)
            continue;
        if (m.Written != (value != nullptr))
            RaiseAutomationSysError(QStringLiteral("Member not found: %1 can only be %2")
                                        .arg(What(i), m.Written ? "written" : "read"));
        const int n = static_cast<int>(args.size());
        // With limits 0 and 1, two arguments give "takes 0 or 1, not 2". That wording fits limits
        // that are equal or adjacent.
        if (n < m.MinArgs || n > m.MaxArgs)
            RaiseAutomationSysError(
                QStringLiteral("Invalid number of parameters: %1 takes %2, not %3")
                    .arg(What(i),
                         m.MinArgs == m.MaxArgs ? Number(m.MinArgs)
                                                : Number(m.MinArgs) + " or " + Number(m.MaxArgs),
                         Number(n)));
        return Invoke(i, value, args);
    }
    RaiseAutomationError(QStringLiteral("The %1 object has no member %2").arg(Kind, member));
}

[[noreturn]] void RaiseTypeMismatch(const QString& what, const QString& wanted,
                                    const OleVariant& given) {
    RaiseAutomationSysError(
        QStringLiteral("Type mismatch: %1 takes %2, not %3").arg(what, wanted, given.Text()));
}

double NumberArg(const OleVariant& v, const QString& what) {
    const std::optional<double> n = v.AsNumber();
    if (!n || !std::isfinite(*n))
        RaiseTypeMismatch(what, QStringLiteral("a number"), v);
    return *n;
}

int WholeArg(const OleVariant& v, const QString& what) {
    const std::optional<double> n = v.AsNumber();
    // NaN fails the comparison with its own truncation, and infinity is caught by the 1e9 limit.
    // The limit also keeps the cast within the range of int.
    if (!n || std::trunc(*n) != *n || std::fabs(*n) > 1e9)
        RaiseTypeMismatch(what, QStringLiteral("a whole number"), v);
    return static_cast<int>(*n);
}

int IndexArg(const OleVariant& v, const QString& what, int count) {
    const int i = WholeArg(v, what);
    if (i < 1 || i > count)
        RaiseAutomationSysError(
            QStringLiteral("Invalid index: %1(%2), %3")
                .arg(what, Number(i),
                     count == 0 ? QStringLiteral("where there is none")
                                : QStringLiteral("where they run from 1 to %1").arg(count)));
    return i;
}

} // namespace excel_server
