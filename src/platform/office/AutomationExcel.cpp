// "Excel.Application" itself: the application, its workbook collection and its workbooks.
// The sheets are in AutomationExcelSheet.cpp, what every object shares in
// AutomationExcelObjects.cpp.

#include "AutomationExcel.h"

#include "AutomationErrors.h"
#include "AutomationExcelObjects.h"
#include "WorkbookFiles.h"

#include <memory>

namespace {

using namespace excel_server;

// ---- Workbook -----------------------------------------------------------------------------

constexpr MemberInfo BookMembers[] = {{"WorkSheets", false, 1, 1}};

// Keeps the workbook's place in State->Books instead of a pointer to the model, because a later
// Add can move the models when the vector grows. Books is only ever appended to, so a place once
// handed out stays right.
class ExcelWorkbook : public ExcelObject {
public:
    ExcelWorkbook(Session s, int book)
        : ExcelObject(std::move(s), "Workbook", BookMembers), Book(book) {}

protected:
    OleVariant Invoke(std::size_t member, const OleVariant*, const OleArgs& args) override {
        // args[0] can be read without a check because the table demands exactly one argument and
        // Dispatch has verified that. WorkSheets(1) becomes sheet 0 here.
        const int count = static_cast<int>(State->Books[Book].Sheets.size());
        const int sheet = IndexArg(args[0], What(member), count) - 1;
        return MakeWorksheet(State, Book, sheet);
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
        // A missing argument and the worksheet template lead to the same one-sheet workbook, so
        // the argument is only checked and then plays no further part.
        if (!args.empty() && WholeArg(args[0], What(member)) != xlWBATWorksheet)
            RaiseAutomationSysError(
                QStringLiteral("Unable to run %1: only the worksheet template %2 is served, not %3")
                    .arg(What(member), Number(xlWBATWorksheet), args[0].Text()));
        WorkbookModel book;
        book.Sheets.push_back({QStringLiteral("Sheet1"), {}, {}});
        State->Books.push_back(std::move(book));
        // The new workbook is the last one, so its place is the size less one: the first Add
        // yields place 0, which Workbooks(1) also reaches.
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
        // Member 0 is Visible, declared as written in the table, so Dispatch has made sure that
        // value is not null.
        if (member == 0) {
            const std::optional<bool> flag = value->AsBool();
            const std::optional<double> number = value->AsNumber();
            if (!flag && !number)
                RaiseTypeMismatch(What(member), QStringLiteral("a Bool or a number"), *value);
            // A Bool is taken as it is. Without one, 0 hides the application and a number such as
            // -1 or 1 shows it. Only the final state counts, since nothing is shown until the
            // session finishes.
            State->Visible = flag ? *flag : *number != 0;
            return {};
        }
        if (args.empty())
            return OleVariant(std::make_shared<ExcelWorkbooks>(State));
        // Before the first Add the count is 0, so IndexArg refuses every index.
        const int count = static_cast<int>(State->Books.size());
        return OleVariant(
            std::make_shared<ExcelWorkbook>(State, IndexArg(args[0], What(member), count) - 1));
    }
};

} // namespace

OleVariant CreateExcelApplication() {
    // The program is looked for first, so that a failure to find one leaves no reserved file
    // behind. Once both are in the session, its Finish either uses the file or removes it.
    QString program = FindSpreadsheetProgram();
    QString firstFile = ReserveWorkbookFile();
    return OleVariant(std::make_shared<ExcelApplication>(
        std::make_shared<ExcelSession>(std::move(program), std::move(firstFile))));
}
