/*
 * Judges sheet names and writes a workbook model to an xlsx file through libxlsxwriter.
 * SaveWorkbookXlsx adds the sheets in order, and WriteSheet fills each with its columns first and
 * then its cells, taking formats from one AlignFormats shared by the whole file. The library
 * reports errors as return codes; Keep holds on to the first, and it is raised only after the
 * library's workbook has been closed. A failed save removes the file before it raises.
 */
#include "Workbook.h"

#include "AutomationErrors.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>

// Returns the reason a name is refused, or an empty text if it will do. The sheet at the given
// place is left out of the comparison, so it may keep its name or change only its letter case.
// Other sheets are compared without regard to case: "DATA" is refused beside "Data".
QString SheetNameFault(const WorkbookModel& book, int sheet, const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("a sheet name cannot be empty");
    if (name.size() > WorkbookMaxSheetName)
        return QStringLiteral("a sheet name has at most %1 characters").arg(WorkbookMaxSheetName);
    for (QChar c : QStringLiteral(":\\/?*[]"))
        if (name.contains(c))
            return QStringLiteral("a sheet name cannot contain %1").arg(c);
    if (name.startsWith('\'') || name.endsWith('\''))
        return QStringLiteral("a sheet name cannot begin or end with an apostrophe");
    for (int i = 0; i < static_cast<int>(book.Sheets.size()); ++i)
        if (i != sheet && book.Sheets[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("another sheet is named %1").arg(book.Sheets[i].Name);
    return {};
}

namespace {

// One cell format per alignment pair in use, made once per file.
class AlignFormats {
public:
    explicit AlignFormats(lxw_workbook* book) : Book(book) {}

    // nullptr for the spreadsheet's default alignment, so plain cells carry no format.
    lxw_format* For(const WorkbookColumn& column) {
        if (column.HAlign == THorzAlign::General && column.VAlign == TVertAlign::Bottom)
            return nullptr;
        auto key = std::make_pair(column.HAlign, column.VAlign);
        auto found = Made.find(key);
        if (found != Made.end())
            return found->second;
        // The format belongs to the library's workbook, which frees it on closing, so the pointers
        // in Made must not be used after workbook_close.
        lxw_format* format = workbook_add_format(Book);
        format_set_align(format, HorzCode(column.HAlign));
        format_set_align(format, VertCode(column.VAlign));
        Made.emplace(key, format);
        return format;
    }

private:
    static std::uint8_t HorzCode(THorzAlign a) {
        switch (a) {
        case THorzAlign::Left:
            return LXW_ALIGN_LEFT;
        case THorzAlign::Center:
            return LXW_ALIGN_CENTER;
        case THorzAlign::Right:
            return LXW_ALIGN_RIGHT;
        case THorzAlign::General:
            break;
        }
        return LXW_ALIGN_NONE;
    }
    static std::uint8_t VertCode(TVertAlign a) {
        switch (a) {
        case TVertAlign::Top:
            return LXW_ALIGN_VERTICAL_TOP;
        case TVertAlign::Center:
            return LXW_ALIGN_VERTICAL_CENTER;
        case TVertAlign::Bottom:
            break;
        }
        // Bottom is set explicitly when only the horizontal alignment differs from the default;
        // with both at their defaults, For has returned before coming here.
        return LXW_ALIGN_VERTICAL_BOTTOM;
    }

    lxw_workbook* Book;
    std::map<std::pair<THorzAlign, TVertAlign>, lxw_format*> Made;
};

// Keeps the first failure of many writes.
void Keep(lxw_error& first, lxw_error e) {
    // Later errors are dropped, as they are often mere consequences; the first one is what gets
    // reported.
    if (first == LXW_NO_ERROR)
        first = e;
}

// The model counts rows and columns from 1 and the library from 0, hence the subtractions: the
// cell at (5, 3) is written at row 4, column 2.
void WriteSheet(lxw_worksheet* out, const WorksheetModel& sheet, AlignFormats& formats,
                lxw_error& result) {
    // A column that has only an alignment has no width of its own and gets the library's default.
    // A width of 0 is a real value and is passed on.
    for (const auto& [col, column] : sheet.Columns)
        Keep(result,
             worksheet_set_column(out, col - 1, col - 1, column.Width.value_or(LXW_DEF_COL_WIDTH),
                                  formats.For(column)));
    const WorkbookColumn plain;
    for (const auto& [place, cell] : sheet.Cells) {
        const auto row = static_cast<lxw_row_t>(place.first - 1);
        const auto col = static_cast<lxw_col_t>(place.second - 1);
        // The alignment is looked up while saving, so one that was set after the cell's value
        // still applies. A column without an entry is treated as a fresh WorkbookColumn.
        auto column = sheet.Columns.find(place.second);
        lxw_format* format = formats.For(column == sheet.Columns.end() ? plain : column->second);
        switch (cell.Kind) {
        case WorkbookCell::TKind::String:
            Keep(result,
                 worksheet_write_string(out, row, col, cell.Text.toUtf8().constData(), format));
            break;
        case WorkbookCell::TKind::Number:
            Keep(result, worksheet_write_number(out, row, col, cell.Number, format));
            break;
        case WorkbookCell::TKind::Bool:
            Keep(result, worksheet_write_boolean(out, row, col, cell.Flag ? 1 : 0, format));
            break;
        }
    }
}

// Removes the file first, so that no partly written workbook is left under that name. An
// errnoValue of 0 means the system has no reason to add, and the text ends with the library's.
[[noreturn]] void RaiseSaveFailure(const QString& fileName, lxw_error e, int errnoValue) {
    QFile::remove(fileName);
    QString text = QStringLiteral("Cannot write the workbook %1: %2")
                       .arg(fileName, QString::fromUtf8(lxw_strerror(e)));
    if (errnoValue != 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnoValue));
    RaiseAutomationSysError(text);
}

} // namespace

void SaveWorkbookXlsx(const WorkbookModel& book, const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook_options options{};
    lxw_workbook* out = workbook_new_opt(path.constData(), &options);
    // Without a workbook there is nothing to close, so this failure is raised directly.
    if (!out)
        RaiseSaveFailure(fileName, LXW_ERROR_MEMORY_MALLOC_FAILED, 0);
    AlignFormats formats(out);
    lxw_error result = LXW_NO_ERROR;
    for (const WorksheetModel& sheet : book.Sheets) {
        const QByteArray name = sheet.Name.toUtf8();
        // Checked before the sheet is added. Because result keeps the first error, a failed write
        // in an earlier sheet also stops the loop here, even if this name is fine.
        Keep(result, workbook_validate_sheet_name(out, name.constData()));
        if (result != LXW_NO_ERROR)
            break;
        WriteSheet(workbook_add_worksheet(out, name.constData()), sheet, formats, result);
    }
    if (result != LXW_NO_ERROR) {
        workbook_close(out); // frees it; what it wrote goes with the failure
        RaiseSaveFailure(fileName, result, 0);
    }
    // Cleared so that a value left by some earlier call is not reported as the reason. It is read
    // again straight after closing, because removing the file in RaiseSaveFailure could overwrite
    // it.
    errno = 0;
    const lxw_error closed = workbook_close(out);
    const int closeErrno = errno;
    if (closed != LXW_NO_ERROR)
        RaiseSaveFailure(fileName, closed, closeErrno);
}
