// The spreadsheet export: the automation calls it makes, seen through the recording backend,
// the workbook our own server writes for it, read back from the file, and every failure with
// its message.

#include "FileSizeLimit.h"
#include "ScopeSnapshot.h"
#include "SpectrumFixture.h"
#include "XlsxReadBack.h"

#include "AutomationRecording.h"
#include "Dialogs.h"
#include "TextFormat.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>

using TFailure = RecordingAutomation::TFailure;
Q_DECLARE_METATYPE(TFailure)

namespace {

constexpr double Pi = std::numbers::pi;

const QString App = QStringLiteral("Excel.Application");
const QString Sheet = QStringLiteral("Excel.Application.Workbooks(1).WorkSheets(1)");

// Every call before the first cell: the application, the workbook, the sheet's name, the four
// columns' formats, and the sheet got again for the cells.
QStringList SetUpCalls() {
    QStringList calls{
        "create " + App,
        "put " + App + ".Visible := true",
        "call " + App + ".Workbooks",
        "call " + App + ".Workbooks.Add(-4167)",
        "get " + App + ".Workbooks(1)",
        "get " + Sheet,
        "put " + Sheet + ".Name := \"SPECTR\"",
        "get " + App + ".Workbooks(1)",
        "get " + Sheet,
        "call " + Sheet + ".Columns",
    };
    for (int c = 2; c <= 5; ++c) {
        const QString column = "get " + Sheet + ".Columns.Columns(" + QString::number(c) + ")";
        const QString put = "put " + column.mid(4);
        calls << column << put + ".ColumnWidth := 16u8" << column
              << put + ".HorizontalAlignment := 4u8" << column << put + ".VerticalAlignment := 2u8";
    }
    calls << "get " + App + ".Workbooks(1)"
          << "get " + Sheet;
    return calls;
}

QString Cell(int row, int col, const QString& value) {
    return QStringLiteral("put %1.Cells(%2, %3) := %4").arg(Sheet).arg(row).arg(col).arg(value);
}

// The two title rows, written column by column.
QStringList TitleCalls() {
    return {
        Cell(3, 2, "\" № гармоники \""), Cell(4, 2, "\"\""),
        Cell(3, 3, "\"  Амплитуда  \""), Cell(4, 3, "\"\""),
        Cell(3, 4, "\"Текущая фаза \""), Cell(4, 4, "\"в радианах    \""),
        Cell(3, 5, "\"Текущая фаза \""), Cell(4, 5, "\"в градусах    \""),
    };
}

QString CannotConnect(const QString& systemText) {
    return QStringLiteral("НЕ МОГУ ПОДКЛЮЧИТЬ EXCEL\r\nWin-API : ") + systemText;
}

QString ExportFailed(const QString& message, const QString& systemText) {
    return QStringLiteral("ОШИБКА ЭКСПОРТА ДАННЫХ В EXCEL\r\nExcel : ") + message +
           QStringLiteral("\r\nWin-API : ") + systemText;
}

// What the system says for "no error": the last system error after a clean start.
QString NoError() {
    return QString::fromLocal8Bit(std::strerror(0));
}

QAction* ExcelItem(TSpectrScope& scope) {
    return TSpectrScope::FindPopupItem(scope.Menu.get(), QStringLiteral("mExcel"));
}

// The put of a cell in the record, or nullptr.
const RecordingAutomation::Record* CellPut(const RecordingAutomation& recorder, int row, int col) {
    for (const RecordingAutomation::Record& r : recorder.Calls())
        if (r.What == RecordingAutomation::TKind::Put && r.Member == QLatin1String("Cells") &&
            r.Args == OleArgs{OleVariant(row), OleVariant(col)})
            return &r;
    return nullptr;
}

// libxlsxwriter writes numbers with 16 significant digits, which may be one unit in the last
// place off the double.
bool SameNumber(const QString& text, double expected) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::fabs(v - expected) <= std::fabs(expected) * 4e-16;
}

// A backend whose objects fail in a way automation does not: the click's last line of defence.
class ThrowingBackend : public AutomationBackend {
public:
    ThrowingBackend() { SetAutomationBackend(this); }
    ~ThrowingBackend() override { SetAutomationBackend(nullptr); }
    ThrowingBackend(const ThrowingBackend&) = delete;
    ThrowingBackend& operator=(const ThrowingBackend&) = delete;
    OleVariant CreateObject(const QString&) override {
        throw std::runtime_error("out of something");
    }
};

} // namespace

class TestSpectrExport : public QObject {
    Q_OBJECT

private slots:
    void init() {
        SetDecimalSeparator(QLatin1Char('.'));
        Dlg = std::make_unique<ScriptedDialogs>();
        F = std::make_unique<ScopeFixture>(*Dlg);
        for (std::size_t i = 0; i < EnvNames.size(); ++i)
            SavedEnv[i] = qgetenv(EnvNames[i]);
        Work = std::make_unique<QTemporaryDir>();
        QVERIFY(Work->isValid());
        QVERIFY(QDir(Work->path()).mkpath(QStringLiteral("tmp")));
        QVERIFY(QDir(Work->path()).mkpath(QStringLiteral("bin")));
        qputenv("TMPDIR", QFile::encodeName(Tmp()));
        // The spreadsheet program: a script that notes each start with its argument.
        const QString script = Work->filePath(QStringLiteral("bin/spreadsheet"));
        QVERIFY(WriteExecutable(script,
                                "printf '%s\\n' \"$*\" >> '" + QFile::encodeName(Runs()) + "'\n"));
        qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(script));
    }
    void cleanup() {
        F.reset();
        Dlg.reset();
        SetAutomationBackend(nullptr);
        for (std::size_t i = 0; i < EnvNames.size(); ++i)
            if (SavedEnv[i].isNull())
                qunsetenv(EnvNames[i]);
            else
                qputenv(EnvNames[i], SavedEnv[i]);
        Work.reset();
        ResetDecimalSeparator();
    }

    // --- The calls, through the recording backend ---

    void threeHarmonics() {
        RecordingAutomation recorder;
        F->Scope->SetSpectrum(TArrSpectr({{0.5, 0}, {0.25, Pi}, {2, Pi / 2}}));
        F->Scope->ExportToExcel();
        const QStringList data{
            Cell(5, 2, "0"),
            Cell(5, 3, "0.5"),
            Cell(5, 4, "0.0"),
            Cell(5, 5, "0.0"),
            Cell(6, 2, "1"),
            Cell(6, 3, "0.25"),
            Cell(6, 4, "3.1415926535897931"),
            Cell(6, 5, "180.0"),
            Cell(7, 2, "2"),
            Cell(7, 3, "2.0"),
            Cell(7, 4, "1.5707963267948966"),
            Cell(7, 5, "90.0"),
        };
        QCOMPARE(SetUpCalls().size(), 1 + 35);
        QCOMPARE(recorder.Texts(), SetUpCalls() + TitleCalls() + data);
        QVERIFY(Dlg->Calls.empty());
        QCOMPARE(recorder.LiveObjects(), 0); // the application and all got from it released
    }

    void noSpectrumWritesTheTitlesOnly() {
        RecordingAutomation recorder;
        F->Scope->SetSpectrum(PeakSpectrum());
        F->Scope->SetSpectrum(TArrSpectr()); // refused: the scope holds no spectrum now
        F->Scope->ExportToExcel();
        QCOMPARE(recorder.Texts(), SetUpCalls() + TitleCalls());
        QVERIFY(Dlg->Calls.empty());
    }

    void degrees_data() {
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("pi") << Pi << 180.0 << 0.0;
        QTest::newRow("minus pi") << -Pi << -180.0 << 0.0;
        QTest::newRow("two pi") << 2 * Pi << 360.0 << 0.0;
        QTest::newRow("1") << 1.0 << 57.295779513082320877 << 1e-13;
        QTest::newRow("-1e-300") << -1e-300 << -5.7295779513082320877e-299 << 1e-311;
    }
    void degrees() {
        QFETCH(double, phase);
        QFETCH(double, degrees);
        QFETCH(double, tolerance);
        RecordingAutomation recorder;
        F->Scope->SetSpectrum(TArrSpectr({{1, 0.5}, {1, phase}}));
        F->Scope->ExportToExcel();
        const RecordingAutomation::Record* radians = CellPut(recorder, 6, 4);
        const RecordingAutomation::Record* e = CellPut(recorder, 6, 5);
        QVERIFY(radians && e);
        QCOMPARE(radians->Value, OleVariant(phase));
        QCOMPARE(e->Value.Type(), OleVariant::TType::Double);
        QVERIFY2(std::fabs(*e->Value.AsDouble() - degrees) <= tolerance,
                 qPrintable(e->Value.Text()));
    }

    // A failure at any call ends the export there with the message of its kind; what was got
    // from the application is released and the scope is as it was.
    void failureAtAnyCall_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<TFailure>("kind");
        const TFailure sys = TFailure::System;
        const TFailure aut = TFailure::Automation;
        QTest::newRow("create") << 0 << sys;
        QTest::newRow("create, automation") << 0 << aut;
        QTest::newRow("Visible") << 1 << aut;
        QTest::newRow("Add") << 3 << sys;
        QTest::newRow("Name") << 6 << aut;
        QTest::newRow("Columns") << 9 << sys;
        QTest::newRow("a column's alignment") << 22 << aut;
        QTest::newRow("the sheet for the cells") << 35 << sys;
        QTest::newRow("first title") << 36 << aut;
        QTest::newRow("last title") << 43 << sys;
        QTest::newRow("first data cell") << 44 << aut;
        QTest::newRow("last data cell") << 55 << sys;
    }
    void failureAtAnyCall() {
        QFETCH(int, index);
        QFETCH(TFailure, kind);
        RecordingAutomation recorder;
        recorder.FailAt(std::size_t(index), kind, QStringLiteral("scripted failure"));
        F->Scope->SetSpectrum(TArrSpectr({{0.5, 0}, {0.25, Pi}, {2, Pi / 2}}));
        F->Scope->SelectHarmonic(1);
        const ScopeSnapshot before(*F->Scope);
        const QString lastBefore = LastSystemErrorText();
        F->Scope->ExportToExcel();
        QCOMPARE(int(recorder.Calls().size()), index + 1); // nothing after the failing call
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtWarning);
        QCOMPARE(Dlg->Calls[0].Buttons, TMsgButtons::mbOK);
        // The system's text is the failure's own for a system failure; for the other kind it is
        // the last one, which a successful start cleared, and which a failed start left alone.
        const QString failure = QStringLiteral("scripted failure");
        const QString expected = kind == TFailure::System
                                     ? CannotConnect(failure)
                                     : ExportFailed(failure, index == 0 ? lastBefore : NoError());
        QCOMPARE(Dlg->Calls[0].Text, expected);
        QCOMPARE(recorder.LiveObjects(), 0);
        QCOMPARE_SCOPE(*F->Scope, before);
    }

    // --- The workbook, from our own server ---

    void throughTheMenuToTheSpreadsheetProgram() {
        const TArrSpectr shown = PeakSpectrum();
        F->Scope->SetSpectrum(shown);
        F->Scope->SelectHarmonic(7);
        const ScopeSnapshot before(*F->Scope);
        ExcelItem(*F->Scope)->trigger();
        QCOMPARE(Dlg->MessageTexts(), QStringList());
        QCOMPARE_SCOPE(*F->Scope, before);

        // Started once, with the one new workbook in the temporary folder.
        const QStringList runs = WaitForRuns();
        QCOMPARE(runs.size(), 1);
        const QStringList files = QDir(Tmp()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(runs[0], Tmp() + '/' + files[0]);

        QString why;
        const std::optional<XlsxBook> book = ReadXlsx(runs[0], &why);
        QVERIFY2(book, qPrintable(why));
        QCOMPARE(book->Sheets.size(), std::size_t(1));
        const XlsxSheet& sheet = book->Sheets[0];
        QCOMPARE(sheet.Name, QStringLiteral("SPECTR"));
        for (int c = 2; c <= 5; ++c) {
            const XlsxColumn& column = sheet.Columns.at(c);
            // The file keeps the width with the cell padding added; the spreadsheet shows 16.
            QVERIFY2(column.Width >= 16 && column.Width < 17, qPrintable(QString::number(c)));
            QVERIFY(column.CustomWidth);
            QCOMPARE(column.HAlign, QStringLiteral("right"));
            QCOMPARE(column.VAlign, QStringLiteral("center"));
        }
        QCOMPARE(sheet.Columns.count(1), std::size_t(0)); // column A untouched

        const std::map<QString, QString> titles{
            {"B3", " № гармоники "}, {"C3", "  Амплитуда  "},  {"D3", "Текущая фаза "},
            {"E3", "Текущая фаза "}, {"D4", "в радианах    "}, {"E4", "в градусах    "},
        };
        for (const auto& [ref, text] : titles) {
            QCOMPARE(sheet.Cells.at(ref).Type, QStringLiteral("s"));
            QCOMPARE(sheet.Cells.at(ref).Value, text);
        }
        // An empty title is no cell at all, as the spreadsheet keeps it.
        QCOMPARE(sheet.Cells.count("B4") + sheet.Cells.count("C4"), std::size_t(0));
        for (int i = 0; i < shown.Length(); ++i) {
            const QString row = QString::number(5 + i);
            const double expected[] = {double(i), shown[i].Amp, shown[i].Phase,
                                       shown[i].Phase * 180 / Pi};
            for (int c = 0; c < 4; ++c) {
                const QString ref = QChar('B' + c) + row;
                QVERIFY2(sheet.Cells.count(ref), qPrintable(ref));
                const XlsxCell& cell = sheet.Cells.at(ref);
                QCOMPARE(cell.Type, QStringLiteral("n"));
                // The degrees went through extended precision; a double of the same sum may
                // differ in the last place or two.
                const double tolerance = c == 3 ? 1e-15 * std::fabs(expected[c]) : 0;
                QVERIFY2(SameNumber(cell.Value, expected[c]) ||
                             std::fabs(cell.Value.toDouble() - expected[c]) <= tolerance,
                         qPrintable(ref + " = " + cell.Value));
                QCOMPARE(cell.HAlign, QStringLiteral("right"));
            }
        }
        QCOMPARE(sheet.Cells.at("B105").Value, QStringLiteral("100"));
        QCOMPARE(sheet.Cells.size(), titles.size() + 4 * std::size_t(shown.Length()));
    }

    void noSpectrumWorkbookHasTheTitles() {
        F->Scope->SetSpectrum(TArrSpectr());
        F->Scope->ExportToExcel();
        const QStringList runs = WaitForRuns();
        QCOMPARE(runs.size(), 1);
        const std::optional<XlsxBook> book = ReadXlsx(runs[0]);
        QVERIFY(book);
        QCOMPARE(book->Sheets[0].Name, QStringLiteral("SPECTR"));
        QCOMPARE(book->Sheets[0].Cells.size(), std::size_t(6));
        QCOMPARE(book->Sheets[0].Cells.at("E4").Value, QStringLiteral("в градусах    "));
    }

    // Long spectra export call by call and end in a whole workbook, nothing cut off.
    void tenThousandHarmonics() {
        F->Scope->SetSpectrum(FlatSpectrum(10000, 0.125, Pi));
        F->Scope->ExportToExcel();
        QVERIFY(Dlg->Calls.empty());
        const QStringList runs = WaitForRuns();
        QCOMPARE(runs.size(), 1);
        const std::optional<XlsxBook> book = ReadXlsx(runs[0]);
        QVERIFY(book);
        const XlsxSheet& sheet = book->Sheets[0];
        QCOMPARE(sheet.Cells.size(), std::size_t(6 + 4 * 10000));
        QCOMPARE(sheet.Cells.at("B10004").Value, QStringLiteral("9999"));
        QCOMPARE(sheet.Cells.at("C10004").Value, QStringLiteral("0.125"));
        QCOMPARE(sheet.Cells.at("E10004").Value, QStringLiteral("180"));
        QCOMPARE(sheet.Cells.count("B10005"), std::size_t(0));
    }

    // Each export is a new workbook in a new file; none replaces the one before.
    void everyExportIsANewWorkbook() {
        F->Scope->SetSpectrum(FlatSpectrum(3, 1));
        F->Scope->ExportToExcel();
        F->Scope->ExportToExcel();
        const QStringList runs = WaitForRuns(2);
        QCOMPARE(runs.size(), 2);
        QVERIFY(runs[0] != runs[1]);
        for (const QString& file : runs)
            QVERIFY2(ReadXlsx(file), qPrintable(file));
    }

    // No program to show the workbook, or a temporary folder that takes no file: the export
    // stops at its first step with the system's text, and nothing else happens.
    void cannotConnect_data() {
        QTest::addColumn<QString>("spreadsheet"); // empty: unset
        QTest::addColumn<QString>("path");        // empty: as it is
        QTest::addColumn<QString>("tmpdir");      // under the case's folder; empty: tmp
        QTest::addColumn<QString>("says");
        QTest::newRow("the variable names no program") << "bin/missing"
                                                       << ""
                                                       << ""
                                                       << "WINGLOAD_SPREADSHEET names no program";
        QTest::newRow("no program anywhere") << ""
                                             << "bin"
                                             << ""
                                             << "No spreadsheet program to open the workbook with";
        QTest::newRow("temporary folder is a file") << "bin/spreadsheet"
                                                    << ""
                                                    << "plain-file"
                                                    << "Not a directory";
        QTest::newRow("temporary folder missing") << "bin/spreadsheet"
                                                  << ""
                                                  << "missing/folder"
                                                  << "No such file or directory";
    }
    void cannotConnect() {
        QFETCH(QString, spreadsheet);
        QFETCH(QString, path);
        QFETCH(QString, tmpdir);
        QFETCH(QString, says);
        // Folder permissions do not stop root, who may run these tests; these folders stop
        // anyone.
        QFile plain(Work->filePath(QStringLiteral("plain-file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        if (spreadsheet.isEmpty())
            qunsetenv("WINGLOAD_SPREADSHEET");
        else
            qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(Work->filePath(spreadsheet)));
        if (!path.isEmpty())
            qputenv("PATH", QFile::encodeName(Work->filePath(path)));
        if (!tmpdir.isEmpty())
            qputenv("TMPDIR", QFile::encodeName(Work->filePath(tmpdir)));

        F->Scope->SetSpectrum(PeakSpectrum());
        const ScopeSnapshot before(*F->Scope);
        ExcelItem(*F->Scope)->trigger();
        const QStringList texts = Dlg->MessageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(CannotConnect(QString())) && texts[0].contains(says),
                 qPrintable(texts[0]));
        QCOMPARE(texts[0], CannotConnect(LastSystemErrorText()));
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtWarning);
        QCOMPARE_SCOPE(*F->Scope, before);
        QCOMPARE(QDir(Tmp()).entryList(QDir::Files), QStringList());
        QVERIFY(!QFile::exists(Runs()));
    }

    // The workbook is written and shown when the application is released, the last step of the
    // export: what fails there is reported like any other system failure.
    void releaseFailureIsReported_data() {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("program cannot start") << false;
    }
    void releaseFailureIsReported() {
        QFETCH(bool, fullDisk);
        const QString broken = Work->filePath(QStringLiteral("bin/broken"));
        QVERIFY(WriteExecutable(broken, QByteArray(), "#!/nonexistent/interpreter\n"));
        if (!fullDisk)
            qputenv("WINGLOAD_SPREADSHEET", QFile::encodeName(broken));
        const QString says = fullDisk ? "Cannot write the workbook " + Tmp() + "/wingload-"
                                      : "Cannot start " + broken + " to open " + Tmp();
        F->Scope->SetSpectrum(PeakSpectrum());
        const ScopeSnapshot before(*F->Scope);
        {
            std::optional<FileSizeLimit> limit;
            if (fullDisk) {
                limit.emplace(1024);
                QVERIFY(limit->Active);
            }
            F->Scope->ExportToExcel();
        }
        const QStringList texts = Dlg->MessageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(CannotConnect(says)), qPrintable(texts[0]));
        QCOMPARE_SCOPE(*F->Scope, before);
        // A workbook that could not be written leaves no half-written file.
        if (fullDisk)
            QCOMPARE(QDir(Tmp()).entryList(QDir::Files), QStringList());
    }

    // A failure of no automation kind is not the export's to report: the click shows it and
    // the program goes on.
    void otherFailuresReachTheClick() {
        F->Scope->SetSpectrum(PeakSpectrum());
        const ScopeSnapshot before(*F->Scope);
        {
            const ThrowingBackend backend;
            ExcelItem(*F->Scope)->trigger();
        }
        QCOMPARE(Dlg->MessageTexts(), QStringList{"out of something"});
        QCOMPARE(Dlg->Calls[0].MsgKind, TMsgKind::mtError);
        QCOMPARE_SCOPE(*F->Scope, before);
        // And the next export goes through.
        ExcelItem(*F->Scope)->trigger();
        QCOMPARE(WaitForRuns().size(), 1);
    }

private:
    QString Tmp() const { return Work->filePath(QStringLiteral("tmp")); }
    QString Runs() const { return Work->filePath(QStringLiteral("runs.txt")); }

    static bool WriteExecutable(const QString& path, const QByteArray& body,
                                const QByteArray& firstLine = "#!/bin/sh\n") {
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly) || script.write(firstLine + body) < 0)
            return false;
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The files the spectrum program was started with, once `count` starts have been noted.
    // The program runs detached: it is given time to start, and a little more, so that a
    // start too many would show.
    QStringList WaitForRuns(int count = 1) const {
        auto lines = [this] {
            QFile runs(Runs());
            if (!runs.open(QIODevice::ReadOnly))
                return QStringList();
            return QString::fromUtf8(runs.readAll()).split('\n', Qt::SkipEmptyParts);
        };
        if (QTest::qWaitFor([&] { return lines().size() >= count; }, 20000))
            QTest::qWait(200);
        return lines();
    }

    std::unique_ptr<ScriptedDialogs> Dlg;
    std::unique_ptr<ScopeFixture> F;
    std::unique_ptr<QTemporaryDir> Work;
    // What the cases change, put back after each.
    static constexpr std::array<const char*, 3> EnvNames{"PATH", "TMPDIR", "WINGLOAD_SPREADSHEET"};
    std::array<QByteArray, 3> SavedEnv;
};

QTEST_MAIN(TestSpectrExport)
#include "tst_spectrexport.moc"
