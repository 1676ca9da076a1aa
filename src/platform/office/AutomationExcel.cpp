#include "AutomationExcel.h"

#include "AutomationErrors.h"
#include "Workbook.h"
#include "WorkbookFiles.h"

#include <QFile>

#include <cmath>
#include <memory>
#include <span>

namespace {

// The application's state, shared by every object got from it: the last of them to go
// writes and shows the workbooks.
struct ExcelSession {
    ExcelSession(QString program, QString firstFile)
        : Program(std::move(program)), FirstFile(std::move(firstFile)) {}
    ExcelSession(const ExcelSession&) = delete;
    ExcelSession& operator=(const ExcelSession&) = delete;

    ~ExcelSession() {
        try {
            Finish();
        } catch (...) {
            // Nobody is left to tell; a system failure is kept as the last system error.
        }
    }

    void Finish() {
        if (Finished)
            return;
        Finished = true;
        if (!Visible || Books.empty()) {
            QFile::remove(FirstFile);
            return;
        }
        for (std::size_t i = 0; i < Books.size(); ++i) {
            const QString file = i == 0 ? FirstFile : ReserveWorkbookFile();
            SaveWorkbookXlsx(Books[i], file);
            OpenWithSpreadsheetProgram(Program, file);
        }
    }

    QString Program;
    QString FirstFile; // reserved when the application was created
    std::vector<WorkbookModel> Books;
    bool Visible = false;
    bool Finished = false;
};

using Session = std::shared_ptr<ExcelSession>;

struct MemberInfo {
    const char* Name;
    bool Written; // put; else read by get or call
    int MinArgs;
    int MaxArgs;
};

QString Number(int n) {
    return QString::number(n);
}

// Checks name, kind of access and argument count once for every object, then lets the object
// do the member.
class ExcelObject : public AutomationObject {
public:
    OleVariant Get(const QString& member, const OleArgs& args) override {
        return Dispatch(member, nullptr, args);
    }
    void Put(const QString& member, const OleVariant& value, const OleArgs& args) override {
        Dispatch(member, &value, args);
    }
    OleVariant Call(const QString& member, const OleArgs& args) override {
        return Dispatch(member, nullptr, args);
    }
    void Release() override {
        if (State.use_count() == 1)
            State->Finish();
    }

protected:
    ExcelObject(Session state, const char* kind, std::span<const MemberInfo> members)
        : State(std::move(state)), Kind(QString::fromLatin1(kind)), Members(members) {}

    // The member's place in the table; value is what a put writes, nullptr for a read.
    virtual OleVariant Invoke(std::size_t member, const OleVariant* value, const OleArgs& args) = 0;

    // "Worksheet.Cells" for failure texts.
    QString What(std::size_t member) const {
        return Kind + '.' + QString::fromLatin1(Members[member].Name);
    }

    Session State;

private:
    OleVariant Dispatch(const QString& member, const OleVariant* value, const OleArgs& args) {
        for (std::size_t i = 0; i < Members.size(); ++i) {
            const MemberInfo& m = Members[i];
            if (member.compare(QLatin1String(m.Name), Qt::CaseInsensitive) != 0)
                continue;
            if (m.Written != (value != nullptr))
                RaiseAutomationSysError(QStringLiteral("Member not found: %1 can only be %2")
                                            .arg(What(i), m.Written ? "written" : "read"));
            const int n = static_cast<int>(args.size());
            if (n < m.MinArgs || n > m.MaxArgs)
                RaiseAutomationSysError(
                    QStringLiteral("Invalid number of parameters: %1 takes %2, not %3")
                        .arg(What(i),
                             m.MinArgs == m.MaxArgs
                                 ? Number(m.MinArgs)
                                 : Number(m.MinArgs) + " or " + Number(m.MaxArgs),
                             Number(n)));
            return Invoke(i, value, args);
        }
        RaiseAutomationError(QStringLiteral("The %1 object has no member %2").arg(Kind, member));
    }

    QString Kind;
    std::span<const MemberInfo> Members;
};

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
    if (!n || std::trunc(*n) != *n || std::fabs(*n) > 1e9)
        RaiseTypeMismatch(what, QStringLiteral("a whole number"), v);
    return static_cast<int>(*n);
}

// An index from 1 to count.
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

// ---- Column -----------------------------------------------------------------------------

template <class T> struct CodeName {
    int Code;
    T Value;
};

constexpr CodeName<THorzAlign> HorzCodes[] = {
    {1, THorzAlign::General},    {2, THorzAlign::Center},    {4, THorzAlign::Right},
    {-4108, THorzAlign::Center}, {-4152, THorzAlign::Right}, {-4131, THorzAlign::Left}};
constexpr CodeName<TVertAlign> VertCodes[] = {{2, TVertAlign::Center},
                                              {-4108, TVertAlign::Center},
                                              {-4160, TVertAlign::Top},
                                              {-4107, TVertAlign::Bottom}};

template <class T, std::size_t N>
T CodeArg(const OleVariant& v, const QString& what, const CodeName<T> (&codes)[N]) {
    const int code = WholeArg(v, what);
    for (const CodeName<T>& c : codes)
        if (c.Code == code)
            return c.Value;
    RaiseAutomationSysError(
        QStringLiteral("Unable to set %1: %2 is no alignment code").arg(what, Number(code)));
}

constexpr MemberInfo ColumnMembers[] = {{"ColumnWidth", true, 0, 0},
                                        {"HorizontalAlignment", true, 0, 0},
                                        {"VerticalAlignment", true, 0, 0}};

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
            if (width < 0 || width > WorkbookMaxWidth)
                RaiseAutomationSysError(QStringLiteral("Unable to set %1: %2 is outside 0 to 255")
                                            .arg(What(member), value->Text()));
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

class ExcelColumns : public ExcelObject {
public:
    ExcelColumns(Session s, int book, int sheet)
        : ExcelObject(std::move(s), "Columns", ColumnsMembers), Book(book), Sheet(sheet) {}

protected:
    OleVariant Invoke(std::size_t member, const OleVariant*, const OleArgs& args) override {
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
            SetCell(IndexArg(args[0], What(member), WorkbookMaxRow),
                    IndexArg(args[1], What(member), WorkbookMaxColumn), *value, What(member));
            return {};
        }
    }

private:
    WorksheetModel& Model() { return State->Books[Book].Sheets[Sheet]; }

    void SetName(const OleVariant& value, const QString& what) {
        const std::optional<QString> name = value.AsString();
        if (!name)
            RaiseTypeMismatch(what, QStringLiteral("a text"), value);
        const QString fault = SheetNameFault(State->Books[Book], Sheet, *name);
        if (!fault.isEmpty())
            RaiseAutomationSysError(
                QStringLiteral("Unable to set %1 to \"%2\": %3").arg(what, *name, fault));
        Model().Name = *name;
    }

    void SetCell(int row, int col, const OleVariant& value, const QString& what) {
        auto& cells = Model().Cells;
        const std::pair<int, int> place(row, col);
        const QString where = QStringLiteral("%1(%2, %3)").arg(what, Number(row), Number(col));
        WorkbookCell cell;
        switch (value.Type()) {
        case OleVariant::TType::Empty:
            cells.erase(place);
            return;
        case OleVariant::TType::String:
            cell.Kind = WorkbookCell::TKind::String;
            cell.Text = *value.AsString();
            if (cell.Text.isEmpty()) {
                cells.erase(place);
                return;
            }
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
            RaiseTypeMismatch(where, QStringLiteral("a text, a number or a Bool"), value);
        default:
            cell.Number = NumberArg(value, where);
            break;
        }
        cells[place] = cell;
    }

    int Book;
    int Sheet;
};

// ---- Workbook -----------------------------------------------------------------------------

constexpr MemberInfo BookMembers[] = {{"WorkSheets", false, 1, 1}};

class ExcelWorkbook : public ExcelObject {
public:
    ExcelWorkbook(Session s, int book)
        : ExcelObject(std::move(s), "Workbook", BookMembers), Book(book) {}

protected:
    OleVariant Invoke(std::size_t member, const OleVariant*, const OleArgs& args) override {
        const int count = static_cast<int>(State->Books[Book].Sheets.size());
        const int sheet = IndexArg(args[0], What(member), count) - 1;
        return OleVariant(std::make_shared<ExcelWorksheet>(State, Book, sheet));
    }

private:
    int Book;
};

// ---- Workbook collection ------------------------------------------------------------------

constexpr int xlWBATWorksheet = -4167; // the template of a workbook of one worksheet

constexpr MemberInfo BooksMembers[] = {{"Add", false, 0, 1}};

class ExcelWorkbooks : public ExcelObject {
public:
    explicit ExcelWorkbooks(Session s) : ExcelObject(std::move(s), "Workbooks", BooksMembers) {}

protected:
    OleVariant Invoke(std::size_t member, const OleVariant*, const OleArgs& args) override {
        if (!args.empty() && WholeArg(args[0], What(member)) != xlWBATWorksheet)
            RaiseAutomationSysError(
                QStringLiteral("Unable to run %1: only the worksheet template %2 is served, not %3")
                    .arg(What(member), Number(xlWBATWorksheet), args[0].Text()));
        WorkbookModel book;
        book.Sheets.push_back({QStringLiteral("Sheet1"), {}, {}});
        State->Books.push_back(std::move(book));
        return OleVariant(
            std::make_shared<ExcelWorkbook>(State, static_cast<int>(State->Books.size()) - 1));
    }
};

// ---- Application --------------------------------------------------------------------------

constexpr MemberInfo AppMembers[] = {{"Visible", true, 0, 0}, {"Workbooks", false, 0, 1}};

class ExcelApplication : public ExcelObject {
public:
    explicit ExcelApplication(Session s) : ExcelObject(std::move(s), "Application", AppMembers) {}

protected:
    OleVariant Invoke(std::size_t member, const OleVariant* value, const OleArgs& args) override {
        if (member == 0) {
            const std::optional<bool> flag = value->AsBool();
            const std::optional<double> number = value->AsNumber();
            if (!flag && !number)
                RaiseTypeMismatch(What(member), QStringLiteral("a Bool or a number"), *value);
            State->Visible = flag ? *flag : *number != 0;
            return {};
        }
        if (args.empty())
            return OleVariant(std::make_shared<ExcelWorkbooks>(State));
        const int count = static_cast<int>(State->Books.size());
        return OleVariant(
            std::make_shared<ExcelWorkbook>(State, IndexArg(args[0], What(member), count) - 1));
    }
};

} // namespace

OleVariant CreateExcelApplication() {
    QString program = FindSpreadsheetProgram();
    QString firstFile = ReserveWorkbookFile();
    return OleVariant(std::make_shared<ExcelApplication>(
        std::make_shared<ExcelSession>(std::move(program), std::move(firstFile))));
}
