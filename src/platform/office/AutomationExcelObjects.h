#pragma once
// The pieces the objects of "Excel.Application" (AutomationExcel.h) are built from, shared by
// the files that serve them: the application's session, the member table every object checks
// a call against, and the readers of the calls' arguments. Everything here raises the failures
// of AutomationErrors.h; OleVariant turns them into its session's failure.

#include "Automation.h"
#include "Workbook.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace excel_server {

// The application's state, shared by every object got from it: the last of them to go
// writes and shows the workbooks.
struct ExcelSession {
    ExcelSession(QString program, QString firstFile)
        : Program(std::move(program)), FirstFile(std::move(firstFile)) {}
    ExcelSession(const ExcelSession&) = delete;
    ExcelSession& operator=(const ExcelSession&) = delete;
    // Finishes, keeping quiet about a failure: nobody is left to tell.
    ~ExcelSession();

    // Writes each workbook of a visible application to its own file and opens it with the
    // program, once; an application that shows nothing only removes its reserved file.
    void Finish();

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

QString Number(int n);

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
    OleVariant Dispatch(const QString& member, const OleVariant* value, const OleArgs& args);

    QString Kind;
    std::span<const MemberInfo> Members;
};

// The readers of arguments and values: each raises a System failure naming `what` when the
// value is not what the member takes.
[[noreturn]] void RaiseTypeMismatch(const QString& what, const QString& wanted,
                                    const OleVariant& given);
// A finite number.
double NumberArg(const OleVariant& v, const QString& what);
// A whole number of at most 1e9 either way.
int WholeArg(const OleVariant& v, const QString& what);
// An index from 1 to count.
int IndexArg(const OleVariant& v, const QString& what, int count);

// Sheet `sheet` (from 0) of workbook `book` (from 0) of the session, with its columns and
// cells (AutomationExcelSheet.cpp).
OleVariant MakeWorksheet(Session s, int book, int sheet);

} // namespace excel_server
