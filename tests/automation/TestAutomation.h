#pragma once
// Late-bound automation: the variant, the recording backend, the workbook model behind
// "Excel.Application" read back from the files it writes, and the program that opens them.

#include "Automation.h"
#include "XlsxReadBack.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(OleVariant)

// One harmonic of a spectrum sheet.
struct SheetRow {
    double Amp;
    double Phase;
};

// Makes the application visible and fills a new workbook the way the spectrum export does,
// call for call: a sheet "SPECTR", columns B to E 16 wide, right and centre aligned, two title
// rows and one row a harmonic. `name` spells each member name (the identity by default).
void IssueSpectrumCalls(const OleVariant& excel, const std::vector<SheetRow>& rows,
                        const std::function<QString(const char*)>& name = {});
// The titles the export writes in rows 3 and 4, columns B to E.
extern const char* const SpectrumTitles[2][4];

// A step of automation calls on an application object, for tables of cases.
using AppStep = std::function<void(const OleVariant& app)>;
Q_DECLARE_METATYPE(AppStep)

// How the session of a step's calls failed.
enum class TRaised { Nothing, Automation, System, Other };
Q_DECLARE_METATYPE(TRaised)

// Runs the step, which returns a variant of the session it used, and says how that session
// failed, with the failure's text (the system text of a system failure, the message of an
// automation failure).
TRaised Raised(const std::function<OleVariant()>& step, QString* text = nullptr);
// Runs the step, then says the same of the session of `session`, a variant the step used.
TRaised Raised(const OleVariant& session, const std::function<void()>& step,
               QString* text = nullptr);
// An empty handle of the variant's session: a step returns it to have its session looked at
// after every handle that held an object is gone.
OleVariant SessionOf(OleVariant v);

class TestAutomation : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Variant
    void variantTypesAndTexts_data();
    void variantTypesAndTexts();
    void variantEqualityKeepsTheType();
    void callOnNoObjectIsAutomationError_data();
    void callOnNoObjectIsAutomationError();

    // Backends
    void unknownClassIsSystemError();
    void recordingSeesEveryCallInOrder();
    void recordingFailsAtTheScriptedCall_data();
    void recordingFailsAtTheScriptedCall();
    void recorderGoneBringsBackOurServers();
    void otherFailureEndsTheSession();

    // Workbook model
    void workbookReadsBackFromItsFile();
    void memberNamesIgnoreCase();
    void cellsKeepTheirTypes_data();
    void cellsKeepTheirTypes();
    void unknownMemberIsAutomationError_data();
    void unknownMemberIsAutomationError();
    void refusedCallsChangeNothing_data();
    void refusedCallsChangeNothing();
    void bigSheetKeepsItsLastRow();

    // Files and the program that opens them
    void programChoice_data();
    void programChoice();
    void spreadsheetVariableIsOneProgram();
    void spreadsheetVariableNamingNothingFails_data();
    void spreadsheetVariableNamingNothingFails();
    void temporaryFolderTakingNoFileFails_data();
    void temporaryFolderTakingNoFileFails();
    void fileNamesNeverOverwrite();
    void releaseWaitsForTheLastHandle();
    void applicationShowingNothingLeavesNoFile_data();
    void applicationShowingNothingLeavesNoFile();
    void releaseReportsAWriteFailure();
    void releaseReportsAFullDisk();
    void releaseReportsAProgramThatCannotStart();
    void releaseInADestructorKeepsItsFailure();

private:
    // Each case runs in a folder of its own: tmp/ is TMPDIR, bin/ holds fake programs, and
    // every spreadsheet program started appends a line to runs.txt.
    std::unique_ptr<QTemporaryDir> Work;
    QString Tmp() const { return Work->filePath(QStringLiteral("tmp")); }
    QString Bin() const { return Work->filePath(QStringLiteral("bin")); }
    QString Runs() const { return Work->filePath(QStringLiteral("runs.txt")); }

    // Writes an executable shell script; by default one that records its start in runs.txt.
    QString WriteScript(const QString& path, const QString& body = {});
    // The lines of runs.txt once the started programs have written `count`:
    // "program<TAB>arguments".
    QStringList WaitForRuns(int count = 1);
    // The files now in the temporary folder.
    QStringList TmpFiles() const;

    QByteArray SavedPath;
    QByteArray SavedTmpDir;
    QByteArray SavedSpreadsheet;
    QString SavedCurrent;
};
