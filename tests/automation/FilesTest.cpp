#include "TestAutomation.h"

#include "WorkbookFiles.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

namespace {

// A visible application with one workbook whose sheet has the name given.
OleVariant NamedWorkbook(const QString& sheetName) {
    OleVariant excel = CreateOleObject("Excel.Application");
    excel.Put("Visible", true);
    excel.Call("Workbooks").Call("Add", {-4167});
    excel.Get("Workbooks", {1}).Get("WorkSheets", {1}).Put("Name", sheetName);
    return excel;
}

QString SheetNameIn(const QString& file) {
    const std::optional<XlsxBook> book = ReadXlsx(file);
    return book && book->Sheets.size() == 1 ? book->Sheets[0].Name : QString();
}

QStringList WorkbooksInRoot() {
    return QDir("/").entryList({"wingload-*"}, QDir::Files);
}

} // namespace

void TestAutomation::programChoice_data() {
    QTest::addColumn<bool>("variable");
    QTest::addColumn<QStringList>("onPath"); // "xdg-mime=answer" or a program that records
    QTest::addColumn<QString>("runs");       // the program that opens the file; empty: none
    QTest::newRow("variable before all") << true << QStringList{"libreoffice"} << "spreadsheet";
    QTest::newRow("desktop default")
        << false << QStringList{"xdg-mime=libreoffice-calc.desktop", "xdg-open", "libreoffice"}
        << "xdg-open";
    QTest::newRow("desktop without default")
        << false << QStringList{"xdg-mime=", "xdg-open", "soffice"} << "soffice";
    QTest::newRow("default but no xdg-open")
        << false << QStringList{"xdg-mime=calc.desktop", "soffice"} << "soffice";
    QTest::newRow("libreoffice before soffice")
        << false << QStringList{"soffice", "libreoffice"} << "libreoffice";
    QTest::newRow("nothing") << false << QStringList{"xdg-open"} << "";
}

void TestAutomation::programChoice() {
    QFETCH(bool, variable);
    QFETCH(QStringList, onPath);
    QFETCH(QString, runs);
    if (!variable)
        qunsetenv("WINGLOAD_SPREADSHEET");
    qputenv("PATH", QFile::encodeName(Bin()));
    for (const QString& entry : onPath) {
        if (entry.startsWith("xdg-mime="))
            WriteScript(Bin() + "/xdg-mime",
                        QStringLiteral("printf '%s\\n' '%1'\n").arg(entry.section('=', 1)));
        else
            WriteScript(Bin() + '/' + entry);
    }

    OleVariant excel;
    QString text;
    const TRaised raised = Raised([&] { return excel = NamedWorkbook("SPECTR"); }, &text);
    if (runs.isEmpty()) {
        QCOMPARE(raised, TRaised::System);
        QVERIFY2(text.startsWith("No spreadsheet program"), qPrintable(text));
        QCOMPARE(TmpFiles(), QStringList());
        return;
    }
    QCOMPARE(raised, TRaised::Nothing);
    excel.Clear();
    const QStringList started = WaitForRuns();
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].section('\t', 0, 0), Bin() + '/' + runs);
    QCOMPARE(SheetNameIn(started[0].section('\t', 1)), QString("SPECTR"));
}

// The variable's value is one program name, blanks and shell characters included: no shell
// ever reads it.
void TestAutomation::spreadsheetVariableIsOneProgram() {
    const QString folder = Work->filePath("my programs");
    QVERIFY(QDir().mkpath(folder));
    const QString program = WriteScript(folder + "/sheet; touch pwned $(touch pwned2).sh");
    QVERIFY(!program.isEmpty());
    qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(program));
    QDir::setCurrent(Work->path());

    NamedWorkbook("SPECTR").Clear();
    const QStringList started = WaitForRuns();
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].section('\t', 0, 0), program);
    QCOMPARE(SheetNameIn(started[0].section('\t', 1)), QString("SPECTR"));
    QVERIFY(QDir(Work->path()).entryList({"pwned*"}).isEmpty());
    QVERIFY(QDir(folder).entryList({"pwned*"}).isEmpty());
}

void TestAutomation::spreadsheetVariableNamingNothingFails_data() {
    QTest::addColumn<QString>("value"); // "@" stands for bin/
    QTest::newRow("missing path") << "@missing";
    QTest::newRow("name not on the PATH") << "no-such-spreadsheet-program";
    QTest::newRow("file that cannot run") << "@plain.txt";
    QTest::newRow("folder") << "@";
    QTest::newRow("program with arguments") << "@spreadsheet --calc";
}

void TestAutomation::spreadsheetVariableNamingNothingFails() {
    QFETCH(QString, value);
    value.replace('@', Bin() + '/');
    QFile plain(Bin() + "/plain.txt");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(value));
    qputenv("PATH", QFile::encodeName(Bin()));
    QString text;
    QCOMPARE(Raised([] { return CreateOleObject("Excel.Application"); }, &text), TRaised::System);
    QVERIFY2(text.contains("WINGLOAD_SPREADSHEET") && text.endsWith(value), qPrintable(text));
    QCOMPARE(TmpFiles(), QStringList());
    QVERIFY(!QFile::exists(Runs()));
}

void TestAutomation::temporaryFolderTakingNoFileFails_data() {
    QTest::addColumn<QString>("folder"); // under the case's own folder
    QTest::addColumn<QString>("system"); // what the system says
    QTest::newRow("a file, not a folder") << "plain-file"
                                          << "Not a directory";
    QTest::newRow("no such folder") << "missing/folder"
                                    << "No such file or directory";
}

void TestAutomation::temporaryFolderTakingNoFileFails() {
    QFETCH(QString, folder);
    QFETCH(QString, system);
    // Folder permissions do not stop root, who runs these tests; these folders stop anyone.
    QFile plain(Work->filePath("plain-file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString tmp = Work->filePath(folder);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QStringList inRoot = WorkbooksInRoot();

    QString text;
    QCOMPARE(Raised([] { return CreateOleObject("Excel.Application"); }, &text), TRaised::System);
    QVERIFY2(text.contains(tmp) && text.endsWith(system), qPrintable(text));
    QCOMPARE(LastSystemErrorText(), text);
    QCOMPARE(WorkbooksInRoot(), inRoot);
    QVERIFY(!QFile::exists(Runs()));
}

void TestAutomation::fileNamesNeverOverwrite() {
    SetWorkbookClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 30, 45)); });
    const QString taken = Tmp() + "/wingload-20240501-123045.xlsx";
    QFile other(taken);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("keep");
    other.close();

    OleVariant one = NamedWorkbook("ONE");
    OleVariant two = NamedWorkbook("TWO");
    one.Clear();
    two.Clear();
    const QStringList started = WaitForRuns(2);
    QCOMPARE(started.size(), 2);
    QCOMPARE(started[0].section('\t', 1), Tmp() + "/wingload-20240501-123045-2.xlsx");
    QCOMPARE(started[1].section('\t', 1), Tmp() + "/wingload-20240501-123045-3.xlsx");
    QCOMPARE(SheetNameIn(started[0].section('\t', 1)), QString("ONE"));
    QCOMPARE(SheetNameIn(started[1].section('\t', 1)), QString("TWO"));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("keep"));
}

// What is got from the application keeps it alive: the workbook is written when the last
// handle goes, with what was put through it after the application's own handle went.
void TestAutomation::releaseWaitsForTheLastHandle() {
    OleVariant excel = NamedWorkbook("SPECTR");
    OleVariant sheet = excel.Get("Workbooks", {1}).Get("WorkSheets", {1});
    excel.Clear();
    QCOMPARE(TmpFiles().size(), 1);
    QCOMPARE(QFileInfo(Tmp() + '/' + TmpFiles()[0]).size(), 0); // reserved, not yet written
    sheet.Put("Cells", "late", {1, 1});
    sheet.Clear();
    const QStringList started = WaitForRuns();
    QCOMPARE(started.size(), 1);
    const std::optional<XlsxBook> book = ReadXlsx(started[0].section('\t', 1));
    QVERIFY(book);
    QCOMPARE(book->Sheets[0].Cells.at("A1").Value, QString("late"));
}

void TestAutomation::applicationShowingNothingLeavesNoFile_data() {
    QTest::addColumn<AppStep>("step");
    QTest::newRow("never visible")
        << AppStep([](const OleVariant& a) { a.Call("Workbooks").Call("Add", {-4167}); });
    QTest::newRow("visible without a workbook")
        << AppStep([](const OleVariant& a) { a.Put("Visible", true); });
    QTest::newRow("hidden again") << AppStep([](const OleVariant& a) {
        a.Put("Visible", true);
        a.Call("Workbooks").Call("Add", {-4167});
        a.Put("Visible", 0);
    });
}

void TestAutomation::applicationShowingNothingLeavesNoFile() {
    QFETCH(AppStep, step);
    OleVariant excel = CreateOleObject("Excel.Application");
    step(excel);
    excel.Clear();
    QCOMPARE(TmpFiles(), QStringList());
    // A session that shows its workbook afterwards is the only program run.
    NamedWorkbook("SHOWN").Clear();
    const QStringList started = WaitForRuns();
    QCOMPARE(started.size(), 1);
    QCOMPARE(SheetNameIn(started[0].section('\t', 1)), QString("SHOWN"));
}

void TestAutomation::releaseReportsAWriteFailure() {
    const QString tmp = Tmp() + "/sub";
    QVERIFY(QDir().mkpath(tmp));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    OleVariant excel = NamedWorkbook("SPECTR");
    QVERIFY(QDir(tmp).removeRecursively());
    QString text;
    QCOMPARE(Raised(
                 excel, [&] { excel.Clear(); }, &text),
             TRaised::System);
    QVERIFY2(text.startsWith("Cannot write the workbook " + tmp + "/wingload-"), qPrintable(text));
    QVERIFY(excel.IsEmpty());
    QVERIFY(!QFile::exists(tmp));
    QVERIFY(!QFile::exists(Runs())); // nothing to open, so nothing started
}

// A limit on the size of files makes every write past it fail, as on a full disk.
void TestAutomation::releaseReportsAFullDisk() {
    OleVariant excel = NamedWorkbook("SPECTR");
    excel.Get("Workbooks", {1}).Get("WorkSheets", {1}).Put("Cells", QString(20000, 'x'), {1, 1});
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString text;
    const TRaised raised = Raised(
        excel, [&] { excel.Clear(); }, &text);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);

    QCOMPARE(raised, TRaised::System);
    QVERIFY2(text.startsWith("Cannot write the workbook " + Tmp() + "/wingload-"),
             qPrintable(text));
    QCOMPARE(TmpFiles(), QStringList()); // no half-written workbook left
    QVERIFY(!QFile::exists(Runs()));
}

void TestAutomation::releaseReportsAProgramThatCannotStart() {
    const QString program = Bin() + "/broken";
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/nonexistent/interpreter\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(program));

    OleVariant excel = NamedWorkbook("SPECTR");
    QString text;
    QCOMPARE(Raised(
                 excel, [&] { excel.Clear(); }, &text),
             TRaised::System);
    QVERIFY2(text.startsWith("Cannot start " + program + " to open " + Tmp() + "/wingload-"),
             qPrintable(text));
    // The workbook stays where the text says, for the user to open by hand.
    QCOMPARE(TmpFiles().size(), 1);
    QCOMPARE(SheetNameIn(Tmp() + '/' + TmpFiles()[0]), QString("SPECTR"));
}

void TestAutomation::releaseInADestructorKeepsItsFailure() {
    const QString tmp = Tmp() + "/sub";
    QVERIFY(QDir().mkpath(tmp));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    QCOMPARE(Raised([&] {
                 const OleVariant excel = NamedWorkbook("SPECTR");
                 QDir(tmp).removeRecursively();
                 return SessionOf(excel);
             }),
             TRaised::Nothing);
    QVERIFY2(LastSystemErrorText().startsWith("Cannot write the workbook " + tmp),
             qPrintable(LastSystemErrorText()));
}
