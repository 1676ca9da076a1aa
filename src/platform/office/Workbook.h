#pragma once
// A spreadsheet workbook held in memory, and its .xlsx file written with libxlsxwriter.
// Rows and columns count from 1, as the spreadsheet numbers them.

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

enum class THorzAlign { General, Left, Center, Right };
enum class TVertAlign { Bottom, Top, Center }; // Bottom is the spreadsheet's default

struct WorkbookCell {
    enum class TKind { String, Number, Bool };
    TKind Kind = TKind::Number;
    QString Text;
    double Number = 0;
    bool Flag = false;
};

// A column's format; its cells are shown with its alignment, as a spreadsheet formats the
// cells of a formatted column.
struct WorkbookColumn {
    std::optional<double> Width; // in characters; the default width when unset
    THorzAlign HAlign = THorzAlign::General;
    TVertAlign VAlign = TVertAlign::Bottom;
};

struct WorksheetModel {
    QString Name;
    std::map<int, WorkbookColumn> Columns;
    std::map<std::pair<int, int>, WorkbookCell> Cells; // by (row, column)
};

struct WorkbookModel {
    std::vector<WorksheetModel> Sheets;
};

// The spreadsheet's limits.
constexpr int WorkbookMaxRow = 1048576;
constexpr int WorkbookMaxColumn = 16384;
constexpr int WorkbookMaxText = 32767;   // characters in a cell
constexpr double WorkbookMaxWidth = 255; // characters in a column
constexpr int WorkbookMaxSheetName = 31;

// Why the spreadsheet would refuse the name for sheet `sheet` of the book (empty, too long,
// a character of : \ / ? * [ ], an apostrophe at either end, the name of another sheet in
// any letter case); an empty text when it takes it.
QString SheetNameFault(const WorkbookModel& book, int sheet, const QString& name);

// Writes the workbook to the file, replacing what the file held. A failure raises
// AutomationSysError (AutomationErrors.h) naming the file and removes what was written, so no
// half-written workbook is left behind.
void SaveWorkbookXlsx(const WorkbookModel& book, const QString& fileName);
