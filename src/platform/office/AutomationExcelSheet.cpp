// The sheet of "Excel.Application": the worksheet with its name and cells, its column
// collection and its columns' width and alignments.

#include "AutomationExcelObjects.h"

#include "AutomationErrors.h"

namespace excel_server {

namespace {

// ---- Column -----------------------------------------------------------------------------

template <class T> struct CodeName {
    int Code;
    T Value;
};

// Several codes may lead to one alignment, as 2 and -4108 both do for the centre. The two tables
// are separate because their codes differ: 4 means right here, but is no vertical alignment.
constexpr CodeName<THorzAlign> HorzCodes[] = {
    {1, THorzAlign::General},    {2, THorzAlign::Center},    {4, THorzAlign::Right},
    {-4108, THorzAlign::Center}, {-4152, THorzAlign::Right}, {-4131, THorzAlign::Left}};
constexpr CodeName<TVertAlign> VertCodes[] = {{2, TVertAlign::Center},
                                              {-4108, TVertAlign::Center},
                                              {-4160, TVertAlign::Top},
                                              {-4107, TVertAlign::Bottom}};

// Fails in two ways: a value that is no whole number is a type mismatch raised by WholeArg, while
// a whole number missing from the table, such as 3, gets past the loop and is reported as no
// alignment code.
template <class T, std::size_t N>
T CodeArg(const OleVariant& v, const QString& what, const CodeName<T> (&codes)[N]) {
    const int code = WholeArg(v, what);
    for (const CodeName<T>& c : codes)
        if (c.Code == code)
            return c.Value;
    RaiseAutomationSysError(
        QStringLiteral("Unable to set %1: %2 is no alignment code").arg(what, Number(code)));
}

// The order is what ExcelColumn::Invoke switches on: 0 is the width, 1 the horizontal alignment,
// and the default case takes the vertical one. A member added here needs a case of its own, or it
// would be treated as a vertical alignment.
constexpr MemberInfo ColumnMembers[] = {{"ColumnWidth", true, 0, 0},
                                        {"HorizontalAlignment", true, 0, 0},
                                        {"VerticalAlignment", true, 0, 0}};

// Holds places, not references, so it stays usable when Books grows. Getting a column leaves the
// model as it is; an entry appears in the sheet's Columns with the first put that is accepted.
class ExcelColumn : public ExcelObject {
public:
    ExcelColumn(Session s, int book, int sheet, int column)
        : ExcelObject(std::move(s), "Column", ColumnMembers), Book(book), Sheet(sheet),
          Col(column) {}

protected:
    // The value is judged before the column is touched, so a refused put adds no format.
    OleVariant Invoke(std::size_t member, const OleVariant* value, const OleArgs&) override {
        auto& columns = State->Books[Book].Sheets[Sheet].Columns;
        switch (member) {
        case 0: {
            const double width = NumberArg(*value, What(member));
            // NumberArg has already refused NaN, which would otherwise pass both comparisons. The
            // limits themselves are allowed, so a width of 0 is taken.
            if (width < 0 || width > WorkbookMaxWidth)
                RaiseAutomationSysError(QStringLiteral("Unable to set %1: %2 is outside 0 to 255")
                                            .arg(What(member), value->Text()));
            // Indexing creates the column's entry if there is none and otherwise changes the width
            // alone, leaving alignments set earlier. The key is the column number from 1; the
            // writer subtracts one when saving.
            columns[Col].Width = width;
            break;
        }
        case 1: {
            const THorzAlign align = CodeArg(*value, What(member), HorzCodes);
            columns[Col].HAlign = align;
            break;
        }
        default: {
            const TVertAlign align = CodeArg(*value, What(member), VertCodes);
            columns[Col].VAlign = align;
            break;
        }
        }
        return {};
    }

private:
    int Book;
    int Sheet;
    int Col;
};

// ---- Column collection --------------------------------------------------------------------

constexpr MemberInfo ColumnsMembers[] = {{"Columns", false, 1, 1}};

// Lets Columns(c) be asked of the collection as well as of the worksheet; both ways end in an
// ExcelColumn for the same column.
class ExcelColumns : public ExcelObject {
public:
    ExcelColumns(Session s, int book, int sheet)
        : ExcelObject(std::move(s), "Columns", ColumnsMembers), Book(book), Sheet(sheet) {}

protected:
    OleVariant Invoke(std::size_t member, const OleVariant*, const OleArgs& args) override {
        // The limit is the widest sheet possible, not the columns in use, so a column nothing has
        // touched yet can be got and formatted.
        const int column = IndexArg(args[0], What(member), WorkbookMaxColumn);
        return OleVariant(std::make_shared<ExcelColumn>(State, Book, Sheet, column));
    }

private:
    int Book;
    int Sheet;
};

// ---- Worksheet ----------------------------------------------------------------------------

constexpr MemberInfo SheetMembers[] = {
    {"Name", true, 0, 0}, {"Columns", false, 0, 1}, {"Cells", true, 2, 2}};

// The switch in Invoke follows the order of SheetMembers: 0 is Name, 1 is Columns, and the default
// case is Cells. Name and Cells are written members, so value is set for them; for Columns it is
// null and must not be read.
class ExcelWorksheet : public ExcelObject {
public:
    ExcelWorksheet(Session s, int book, int sheet)
        : ExcelObject(std::move(s), "Worksheet", SheetMembers), Book(book), Sheet(sheet) {}

protected:
    OleVariant Invoke(std::size_t member, const OleVariant* value, const OleArgs& args) override {
        switch (member) {
        case 0:
            SetName(*value, What(member));
            return {};
        case 1:
            if (args.empty())
                return OleVariant(std::make_shared<ExcelColumns>(State, Book, Sheet));
            return OleVariant(std::make_shared<ExcelColumn>(
                State, Book, Sheet, IndexArg(args[0], What(member), WorkbookMaxColumn)));
        default:
            // Both indexes are checked before SetCell runs, so a bad place changes nothing. If row
            // and column are both out of range, either may be the one reported, because C++ does
            // not fix the order in which arguments are evaluated.
            SetCell(IndexArg(args[0], What(member), WorkbookMaxRow),
                    IndexArg(args[1], What(member), WorkbookMaxColumn), *value, What(member));
            return {};
        }
    }

private:
    // Looked up anew at each use, since a reference kept between calls would dangle once Add makes
    // the vector of workbooks move its contents.
    WorksheetModel& Model() { return State->Books[Book].Sheets[Sheet]; }

    void SetName(const OleVariant& value, const QString& what) {
        const std::optional<QString> name = value.AsString();
        if (!name)
            RaiseTypeMismatch(what, QStringLiteral("a text"), value);
        // The sheet's own place goes along so that it is not compared with itself: renaming
        // "Sheet1" to "sheet1" is no clash.
        const QString fault = SheetNameFault(State->Books[Book], Sheet, *name);
        if (!fault.isEmpty())
            RaiseAutomationSysError(
                QStringLiteral("Unable to set %1 to \"%2\": %3").arg(what, *name, fault));
        Model().Name = *name;
    }

    // The new cell is built aside and stored only at the end, so a refused value leaves the cell's
    // former content in place.
    void SetCell(int row, int col, const OleVariant& value, const QString& what) {
        auto& cells = Model().Cells;
        const std::pair<int, int> place(row, col);
        // Gives failure texts the full place, such as "Worksheet.Cells(5, 3)".
        const QString where = QStringLiteral("%1(%2, %3)").arg(what, Number(row), Number(col));
        WorkbookCell cell;
        switch (value.Type()) {
        case OleVariant::TType::Empty:
            // Erasing a cell that was never set does nothing, so clearing an empty cell is no
            // failure.
            cells.erase(place);
            return;
        case OleVariant::TType::String:
            cell.Kind = WorkbookCell::TKind::String;
            cell.Text = *value.AsString();
            if (cell.Text.isEmpty()) {
                cells.erase(place);
                return;
            }
            // The size counts UTF-16 units, so a character outside the basic plane, such as an
            // emoji, counts as two. A text of exactly WorkbookMaxText units is still taken.
            if (cell.Text.size() > WorkbookMaxText)
                RaiseAutomationSysError(QStringLiteral("Unable to set %1: a cell holds at most "
                                                       "%2 characters, not %3")
                                            .arg(where, Number(WorkbookMaxText),
                                                 Number(static_cast<int>(cell.Text.size()))));
            break;
        case OleVariant::TType::Bool:
            cell.Kind = WorkbookCell::TKind::Bool;
            cell.Flag = *value.AsBool();
            break;
        case OleVariant::TType::Object:
            // Raising does not return, so this case never runs on into the numbers below.
            RaiseTypeMismatch(where, QStringLiteral("a text, a number or a Bool"), value);
        default:
            // Takes the numeric types, and NumberArg refuses infinity and NaN. Kind is not set
            // here, so this relies on a new WorkbookCell starting out as a Number.
            cell.Number = NumberArg(value, where);
            break;
        }
        // Replaces the whole cell, so nothing of an earlier text or Bool remains when the type
        // changes.
        cells[place] = cell;
    }

    int Book;
    int Sheet;
};

} // namespace

// The way in for the workbook object, which cannot name ExcelWorksheet because that class is local
// to this file. The places are not checked here; the caller has to pass ones that exist.
OleVariant MakeWorksheet(Session s, int book, int sheet) {
    return OleVariant(std::make_shared<ExcelWorksheet>(std::move(s), book, sheet));
}

} // namespace excel_server
