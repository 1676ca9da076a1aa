#include "TestAutomation.h"

#include "AutomationRecording.h"

using TKind = RecordingAutomation::TKind;
using TFailure = RecordingAutomation::TFailure;
Q_DECLARE_METATYPE(TFailure)

void TestAutomation::unknownClassIsSystemError() {
    QString text;
    QCOMPARE(Raised([] { return CreateOleObject("Word.Application"); }, &text), TRaised::System);
    QVERIFY2(text.contains("\"Word.Application\""), qPrintable(text));
    QCOMPARE(LastSystemErrorText(), text);

    // A session that starts without a failure no longer carries the old one's text.
    RecordingAutomation recorder;
    CreateOleObject("Word.Application");
    QVERIFY(!LastSystemErrorText().isEmpty());
    QVERIFY(LastSystemErrorText() != text);
}

void TestAutomation::recordingSeesEveryCallInOrder() {
    RecordingAutomation recorder;
    {
        const OleVariant excel = CreateOleObject("Excel.Application");
        excel.Put("Visible", true);
        excel.Call("Workbooks").Call("Add", {-4167});
        const OleVariant sheet = excel.Get("Workbooks", {1}).Get("WorkSheets", {1});
        sheet.Put("Name", "SPECTR");
        sheet.Call("Columns").Get("Columns", {2}).Put("ColumnWidth", std::uint8_t(16));
        sheet.Put("Cells", 0.25, {5, 3});
        QCOMPARE(recorder.LiveObjects(), 2); // the application and the sheet are held
    }
    QCOMPARE(recorder.LiveObjects(), 0);

    const QString sheet = "Excel.Application.Workbooks(1).WorkSheets(1)";
    QCOMPARE(recorder.Texts(), QStringList({
                                   "create Excel.Application",
                                   "put Excel.Application.Visible := true",
                                   "call Excel.Application.Workbooks",
                                   "call Excel.Application.Workbooks.Add(-4167)",
                                   "get Excel.Application.Workbooks(1)",
                                   "get " + sheet,
                                   "put " + sheet + ".Name := \"SPECTR\"",
                                   "call " + sheet + ".Columns",
                                   "get " + sheet + ".Columns.Columns(2)",
                                   "put " + sheet + ".Columns.Columns(2).ColumnWidth := 16u8",
                                   "put " + sheet + ".Cells(5, 3) := 0.25",
                               }));
    // The records hold the typed values themselves, not only their texts.
    const RecordingAutomation::Record& cell = recorder.Calls().back();
    QCOMPARE(int(cell.What), int(TKind::Put));
    QCOMPARE(cell.Target, sheet);
    QCOMPARE(cell.Member, QString("Cells"));
    QCOMPARE(cell.Args, OleArgs({OleVariant(5), OleVariant(3)}));
    QCOMPARE(cell.Value, OleVariant(0.25));
    QCOMPARE(recorder.Calls()[9].Value, OleVariant(std::uint8_t(16)));
}

void TestAutomation::recordingFailsAtTheScriptedCall_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<TFailure>("kind");
    QTest::newRow("create, system") << 0 << TFailure::System;
    QTest::newRow("put, automation") << 1 << TFailure::Automation;
    QTest::newRow("call, system") << 2 << TFailure::System;
    QTest::newRow("call on a result, automation") << 3 << TFailure::Automation;
    QTest::newRow("last put, system") << 5 << TFailure::System;
}

void TestAutomation::recordingFailsAtTheScriptedCall() {
    QFETCH(int, index);
    QFETCH(TFailure, kind);
    RecordingAutomation recorder;
    recorder.FailAt(index, kind, "scripted failure");
    QString text, afterCreate;
    const TRaised raised = Raised(
        [&afterCreate] {
            const OleVariant excel = CreateOleObject("Excel.Application");
            afterCreate = LastSystemErrorText();
            excel.Put("Visible", true);
            excel.Call("Workbooks").Call("Add", {-4167});
            const OleVariant sheet = excel.Get("Workbooks", {1});
            sheet.Put("Name", "SPECTR");
            return SessionOf(excel);
        },
        &text);
    QCOMPARE(raised, kind == TFailure::System ? TRaised::System : TRaised::Automation);
    QCOMPARE(text, QString("scripted failure"));
    // The failing call was made and nothing after it.
    QCOMPARE(int(recorder.Calls().size()), index + 1);
    // A system failure is the thread's last system error; the other kind leaves it alone.
    QCOMPARE(LastSystemErrorText(), kind == TFailure::System ? text : afterCreate);
    QCOMPARE(recorder.LiveObjects(), 0);
}

void TestAutomation::recorderGoneBringsBackOurServers() {
    // Our server for this class fails here: the variable names no program.
    qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(Bin() + "/missing"));
    {
        RecordingAutomation recorder;
        QCOMPARE(Raised([] { return CreateOleObject("Excel.Application"); }), TRaised::Nothing);
        QCOMPARE(recorder.Texts(), QStringList{"create Excel.Application"});
    }
    QString text;
    QCOMPARE(Raised([] { return CreateOleObject("Excel.Application"); }, &text), TRaised::System);
    QVERIFY2(text.contains("WINGLOAD_SPREADSHEET"), qPrintable(text));
}

// A failure of no automation kind stays inside the library too: it ends the session like the
// others, with its own description, and nothing after it reaches the object.
void TestAutomation::otherFailureEndsTheSession() {
    RecordingAutomation recorder;
    recorder.FailAt(2, TFailure::Other, "out of something");
    QString text;
    const TRaised raised = Raised(
        [] {
            const OleVariant excel = CreateOleObject("Excel.Application");
            excel.Get("Workbooks");
            excel.Put("Visible", true);
            excel.Call("Workbooks");
            excel.Put("Visible", false);
            return SessionOf(excel);
        },
        &text);
    QCOMPARE(raised, TRaised::Other);
    QCOMPARE(text, QString("out of something"));
    QCOMPARE(int(recorder.Calls().size()), 3); // the create, the get and the failing put
    QCOMPARE(recorder.LiveObjects(), 0);
}
