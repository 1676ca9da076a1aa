#include "TestAutomation.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

const char* const SpectrumTitles[2][4] = {
    {" № гармоники ", "  Амплитуда  ", "Текущая фаза ", "Текущая фаза "},
    {"", "", "в радианах    ", "в градусах    "}};

namespace {

constexpr double Pi = 3.14159265358979323846;

double Degrees(double phase) {
    return static_cast<double>(static_cast<long double>(phase) * 180 / 3.1415926535897932385L);
}

QString Ref(int row, int col) {
    return QChar('A' + col - 1) + QString::number(row);
}

// libxlsxwriter writes numbers with 16 significant digits, which may be one unit in the last
// place off the double; a spreadsheet shows 15.
bool SameNumber(const QString& text, double expected) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::fabs(v - expected) <= std::fabs(expected) * 4e-16;
}

OleVariant Sheet(const OleVariant& app) {
    return app.Get("Workbooks", {1}).Get("WorkSheets", {1});
}

} // namespace

void IssueSpectrumCalls(const OleVariant& excel, const std::vector<SheetRow>& rows,
                        const std::function<QString(const char*)>& name) {
    auto n = [&name](const char* member) {
        return name ? name(member) : QString::fromLatin1(member);
    };
    excel.Put(n("Visible"), true);
    excel.Call(n("Workbooks")).Call(n("Add"), {-4167});
    excel.Get(n("Workbooks"), {1}).Get(n("WorkSheets"), {1}).Put(n("Name"), "SPECTR");
    const OleVariant columns =
        excel.Get(n("Workbooks"), {1}).Get(n("WorkSheets"), {1}).Call(n("Columns"));
    for (int c = 2; c <= 5; ++c) {
        columns.Get(n("Columns"), {c}).Put(n("ColumnWidth"), std::uint8_t(16));
        columns.Get(n("Columns"), {c}).Put(n("HorizontalAlignment"), std::uint8_t(4));
        columns.Get(n("Columns"), {c}).Put(n("VerticalAlignment"), std::uint8_t(2));
    }
    const OleVariant sheet = excel.Get(n("Workbooks"), {1}).Get(n("WorkSheets"), {1});
    for (int c = 2; c <= 5; ++c) {
        sheet.Put(n("Cells"), SpectrumTitles[0][c - 2], {3, c});
        sheet.Put(n("Cells"), SpectrumTitles[1][c - 2], {4, c});
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const int r = 5 + i;
        sheet.Put(n("Cells"), i, {r, 2});
        sheet.Put(n("Cells"), rows[i].Amp, {r, 3});
        sheet.Put(n("Cells"), rows[i].Phase, {r, 4});
        sheet.Put(n("Cells"), Degrees(rows[i].Phase), {r, 5});
    }
}

void TestAutomation::workbookReadsBackFromItsFile() {
    const std::vector<SheetRow> rows{{0.5, 0}, {0.25, Pi}, {1e-10, -1}};
    OleVariant excel = CreateOleObject("Excel.Application");
    IssueSpectrumCalls(excel, rows);
    excel.Clear();
    QVERIFY(excel.IsEmpty());

    // The one program run opened the one new file in the temporary folder.
    const QStringList runs = WaitForRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].section('\t', 0, 0), Bin() + "/spreadsheet");
    const QString file = runs[0].section('\t', 1);
    QCOMPARE(TmpFiles().size(), 1);
    QCOMPARE(Tmp() + '/' + TmpFiles()[0], file);
    QVERIFY2(QRegularExpression("^wingload-\\d{8}-\\d{6}\\.xlsx$").match(TmpFiles()[0]).hasMatch(),
             qPrintable(file));
    // The user's data stays the user's in a shared folder.
    QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    QString why;
    const std::optional<XlsxBook> book = ReadXlsx(file, &why);
    QVERIFY2(book, qPrintable(why));
    QCOMPARE(book->Sheets.size(), std::size_t(1));
    const XlsxSheet& sheet = book->Sheets[0];
    QCOMPARE(sheet.Name, QString("SPECTR"));

    QCOMPARE(sheet.Columns.size(), std::size_t(4));
    for (int c = 2; c <= 5; ++c) {
        QVERIFY2(sheet.Columns.count(c), qPrintable(QString::number(c)));
        const XlsxColumn& column = sheet.Columns.at(c);
        // The file keeps the width with the cell padding added; the spreadsheet shows 16.
        QVERIFY2(column.Width >= 16 && column.Width < 17,
                 qPrintable(QString::number(column.Width)));
        QVERIFY(column.CustomWidth);
        QCOMPARE(column.HAlign, QString("right"));
        QCOMPARE(column.VAlign, QString("center"));
    }

    // Titles as texts, the empty titles of B4 and C4 as no cell, numbers as numbers.
    std::map<QString, std::pair<QString, QString>> texts; // ref -> (type, text)
    for (int c = 2; c <= 5; ++c) {
        texts[Ref(3, c)] = {"s", QString::fromUtf8(SpectrumTitles[0][c - 2])};
        if (c >= 4)
            texts[Ref(4, c)] = {"s", QString::fromUtf8(SpectrumTitles[1][c - 2])};
    }
    std::map<QString, double> numbers;
    for (int i = 0; i < 3; ++i) {
        numbers[Ref(5 + i, 2)] = i;
        numbers[Ref(5 + i, 3)] = rows[i].Amp;
        numbers[Ref(5 + i, 4)] = rows[i].Phase;
        numbers[Ref(5 + i, 5)] = Degrees(rows[i].Phase);
    }
    QCOMPARE(sheet.Cells.size(), texts.size() + numbers.size());
    for (const auto& [ref, cell] : sheet.Cells) {
        QCOMPARE(cell.HAlign, QString("right"));
        QCOMPARE(cell.VAlign, QString("center"));
        if (texts.count(ref)) {
            QCOMPARE(cell.Type, texts[ref].first);
            QCOMPARE(cell.Value, texts[ref].second);
        } else {
            QVERIFY2(numbers.count(ref), qPrintable(ref));
            QCOMPARE(cell.Type, QString("n"));
            QVERIFY2(SameNumber(cell.Value, numbers[ref]), qPrintable(ref + ' ' + cell.Value));
        }
    }
    QCOMPARE(sheet.Cells.at("B7").Value, QString("2"));
    QCOMPARE(sheet.Cells.at("E6").Value, QString("180")); // a phase of pi
}

void TestAutomation::memberNamesIgnoreCase() {
    OleVariant excel = CreateOleObject("Excel.Application");
    IssueSpectrumCalls(excel, {{0.5, 1}}, [](const char* member) {
        QString name = QString::fromLatin1(member);
        for (int i = 0; i < name.size(); i += 2)
            name[i] = name[i].isUpper() ? name[i].toLower() : name[i].toUpper();
        return name;
    });
    excel.Clear();
    QCOMPARE(WaitForRuns().size(), 1);
    const std::optional<XlsxBook> book = ReadXlsx(Tmp() + '/' + TmpFiles().value(0));
    QVERIFY(book);
    QCOMPARE(book->Sheets[0].Name, QString("SPECTR"));
    QCOMPARE(book->Sheets[0].Columns.at(5).HAlign, QString("right"));
    QVERIFY(SameNumber(book->Sheets[0].Cells.at("E5").Value, Degrees(1)));
}

void TestAutomation::cellsKeepTheirTypes_data() {
    QTest::addColumn<bool>("hasFirst");
    QTest::addColumn<OleVariant>("first");
    QTest::addColumn<OleVariant>("value");
    QTest::addColumn<QString>("type"); // empty: no cell
    QTest::addColumn<QString>("text");
    const OleVariant none;
    QTest::newRow("int") << false << none << OleVariant(7) << "n"
                         << "7";
    QTest::newRow("lowest int") << false << none
                                << OleVariant(std::numeric_limits<std::int32_t>::min()) << "n"
                                << "-2147483648";
    QTest::newRow("uint8") << false << none << OleVariant(std::uint8_t(200)) << "n"
                           << "200";
    QTest::newRow("double") << false << none << OleVariant(0.1) << "n"
                            << "0.1";
    QTest::newRow("tiny double") << false << none << OleVariant(-1e-300) << "n"
                                 << "-1e-300";
    QTest::newRow("true") << false << none << OleVariant(true) << "b"
                          << "1";
    QTest::newRow("false") << false << none << OleVariant(false) << "b"
                           << "0";
    QTest::newRow("Cyrillic text")
        << false << none << OleVariant("Амплитуда") << "s" << QString::fromUtf8("Амплитуда");
    QTest::newRow("blanks kept") << false << none << OleVariant("  a  ") << "s"
                                 << "  a  ";
    QTest::newRow("markup is text") << false << none << OleVariant("<v>1</v> & \"x\"") << "s"
                                    << "<v>1</v> & \"x\"";
    QTest::newRow("text over number") << true << OleVariant(5) << OleVariant("x") << "s"
                                      << "x";
    QTest::newRow("number over text") << true << OleVariant("x") << OleVariant(2.5) << "n"
                                      << "2.5";
    QTest::newRow("empty text clears") << true << OleVariant("x") << OleVariant("") << ""
                                       << "";
    QTest::newRow("empty clears") << true << OleVariant(5) << none << ""
                                  << "";
}

void TestAutomation::cellsKeepTheirTypes() {
    QFETCH(bool, hasFirst);
    QFETCH(OleVariant, first);
    QFETCH(OleVariant, value);
    QFETCH(QString, type);
    QFETCH(QString, text);
    OleVariant excel = CreateOleObject("Excel.Application");
    excel.Put("Visible", true);
    excel.Call("Workbooks").Call("Add");
    if (hasFirst)
        Sheet(excel).Put("Cells", first, {2, 2});
    Sheet(excel).Put("Cells", value, {2, 2});
    excel.Clear();
    QCOMPARE(WaitForRuns().size(), 1);

    const std::optional<XlsxBook> book = ReadXlsx(Tmp() + '/' + TmpFiles().value(0));
    QVERIFY(book);
    const XlsxSheet& sheet = book->Sheets[0];
    QCOMPARE(sheet.Name, QString("Sheet1"));
    if (type.isEmpty()) {
        QVERIFY(sheet.Cells.empty());
        return;
    }
    QCOMPARE(sheet.Cells.size(), std::size_t(1));
    const XlsxCell& cell = sheet.Cells.at("B2");
    QCOMPARE(cell.Type, type);
    if (type == "n")
        QVERIFY2(SameNumber(cell.Value, text.toDouble()), qPrintable(cell.Value));
    else
        QCOMPARE(cell.Value, text);
    QCOMPARE(cell.HAlign, QString()); // no column format, no alignment
}

void TestAutomation::unknownMemberIsAutomationError_data() {
    QTest::addColumn<AppStep>("step");
    QTest::addColumn<QString>("member");
    auto row = [](const char* name, const char* member, const AppStep& step) {
        QTest::newRow(name) << step << QString(member);
    };
    row("application, near name", "Workbook", [](const OleVariant& a) { a.Get("Workbook"); });
    row("application, a sheet's member", "Cells", [](const OleVariant& a) {
        a.Put("Cells", 1, {1, 1});
    });
    row("workbooks", "Item", [](const OleVariant& a) { a.Call("Workbooks").Call("Item", {1}); });
    row("workbook", "Sheets",
        [](const OleVariant& a) { a.Get("Workbooks", {1}).Get("Sheets", {1}); });
    row("worksheet", "Range", [](const OleVariant& a) { Sheet(a).Call("Range", {"A1"}); });
    row("worksheet, the application's member", "Visible",
        [](const OleVariant& a) { Sheet(a).Put("Visible", true); });
    row("column collection", "ColumnWidth",
        [](const OleVariant& a) { Sheet(a).Call("Columns").Put("ColumnWidth", 16); });
    row("column", "Value",
        [](const OleVariant& a) { Sheet(a).Get("Columns", {2}).Put("Value", 1); });
    row("empty name", "", [](const OleVariant& a) { a.Get(""); });
}

void TestAutomation::unknownMemberIsAutomationError() {
    QFETCH(AppStep, step);
    QFETCH(QString, member);
    OleVariant excel = CreateOleObject("Excel.Application");
    excel.Call("Workbooks").Call("Add", {-4167});
    QString text;
    QCOMPARE(Raised(
                 excel, [&] { step(excel); }, &text),
             TRaised::Automation);
    QVERIFY2(text.contains("no member " + member), qPrintable(text));
}

void TestAutomation::refusedCallsChangeNothing_data() {
    QTest::addColumn<AppStep>("step");
    QTest::addColumn<QString>("says");
    auto row = [](const char* name, const char* says, const AppStep& step) {
        QTest::newRow(name) << step << QString(says);
    };
    const char* written = "can only be written";
    const char* params = "Invalid number of parameters";
    const char* index = "Invalid index";
    const char* type = "Type mismatch";
    row("get of a written member", written, [](auto& a) { Sheet(a).Get("Cells", {2, 2}); });
    row("call of a written member", written, [](auto& a) { a.Call("Visible"); });
    row("put of a read member", "can only be read", [](auto& a) { Sheet(a).Put("Columns", 1); });
    row("cell without its column", params, [](auto& a) { Sheet(a).Put("Cells", 1, {2}); });
    row("workbook with two indexes", params, [](auto& a) { a.Get("Workbooks", {1, 1}); });
    row("sheet without index", params, [](auto& a) { a.Get("Workbooks", {1}).Get("WorkSheets"); });
    row("column collection without index", params,
        [](auto& a) { Sheet(a).Call("Columns").Get("Columns"); });
    row("no second workbook", index, [](auto& a) { a.Get("Workbooks", {2}); });
    row("no workbook 0", index, [](auto& a) { a.Get("Workbooks", {0}); });
    row("no second sheet", index, [](auto& a) { a.Get("Workbooks", {1}).Get("WorkSheets", {2}); });
    row("row 0", index, [](auto& a) { Sheet(a).Put("Cells", 1, {0, 2}); });
    row("row past the last", index, [](auto& a) { Sheet(a).Put("Cells", 1, {1048577, 2}); });
    row("column past the last", index, [](auto& a) { Sheet(a).Put("Cells", 1, {2, 16385}); });
    row("column collection past the last", index,
        [](auto& a) { Sheet(a).Call("Columns").Get("Columns", {16385}); });
    row("index as text", type, [](auto& a) { Sheet(a).Put("Cells", 1, {"B", 2}); });
    row("fractional index", type, [](auto& a) { Sheet(a).Put("Cells", 1, {2.5, 2}); });
    row("NaN", type, [](auto& a) {
        Sheet(a).Put("Cells", std::numeric_limits<double>::quiet_NaN(), {2, 2});
    });
    row("infinity", type, [](auto& a) {
        Sheet(a).Put("Cells", -std::numeric_limits<double>::infinity(), {2, 2});
    });
    row("object as value", type, [](auto& a) { Sheet(a).Put("Cells", a, {2, 2}); });
    row("text too long", "at most 32767", [](auto& a) {
        Sheet(a).Put("Cells", QString(32768, 'x'), {2, 2});
    });
    row("width over 255", "outside 0 to 255",
        [](auto& a) { Sheet(a).Get("Columns", {3}).Put("ColumnWidth", 256); });
    row("negative width", "outside 0 to 255",
        [](auto& a) { Sheet(a).Get("Columns", {3}).Put("ColumnWidth", -1.0); });
    row("width as text", type,
        [](auto& a) { Sheet(a).Get("Columns", {3}).Put("ColumnWidth", "16"); });
    row("horizontal code 3", "no alignment code",
        [](auto& a) { Sheet(a).Get("Columns", {3}).Put("HorizontalAlignment", 3); });
    row("vertical code 4", "no alignment code",
        [](auto& a) { Sheet(a).Get("Columns", {3}).Put("VerticalAlignment", std::uint8_t(4)); });
    row("alignment as Bool", type,
        [](auto& a) { Sheet(a).Get("Columns", {3}).Put("VerticalAlignment", true); });
    row("empty sheet name", "cannot be empty", [](auto& a) { Sheet(a).Put("Name", ""); });
    row("sheet name of 32", "at most 31", [](auto& a) { Sheet(a).Put("Name", QString(32, 'N')); });
    row("sheet name with slash", "cannot contain /", [](auto& a) { Sheet(a).Put("Name", "A/B"); });
    row("sheet name in apostrophes", "apostrophe", [](auto& a) { Sheet(a).Put("Name", "'A'"); });
    row("sheet name as number", type, [](auto& a) { Sheet(a).Put("Name", 5); });
    row("other workbook template", "-4109",
        [](auto& a) { a.Call("Workbooks").Call("Add", {-4109}); });
    row("visible as text", type, [](auto& a) { a.Put("Visible", "yes"); });
}

// Each refusal is a system failure and leaves the workbook as it was: the sheet keeps its name,
// B2 its number and column B its width, and nothing else appears.
void TestAutomation::refusedCallsChangeNothing() {
    QFETCH(AppStep, step);
    QFETCH(QString, says);
    OleVariant excel = CreateOleObject("Excel.Application");
    excel.Put("Visible", true);
    excel.Call("Workbooks").Call("Add", {-4167});
    Sheet(excel).Put("Name", "SPECTR");
    Sheet(excel).Put("Cells", 5, {2, 2});
    Sheet(excel).Get("Columns", {2}).Put("ColumnWidth", std::uint8_t(16));
    QString text;
    QCOMPARE(Raised(
                 excel, [&] { step(excel); }, &text),
             TRaised::System);
    QVERIFY2(text.contains(says), qPrintable(text));
    QCOMPARE(LastSystemErrorText(), text);
    excel.Clear();
    QCOMPARE(WaitForRuns().size(), 1);

    const std::optional<XlsxBook> book = ReadXlsx(Tmp() + '/' + TmpFiles().value(0));
    QVERIFY(book);
    QCOMPARE(book->Sheets.size(), std::size_t(1));
    const XlsxSheet& sheet = book->Sheets[0];
    QCOMPARE(sheet.Name, QString("SPECTR"));
    QCOMPARE(sheet.Cells.size(), std::size_t(1));
    QCOMPARE(sheet.Cells.at("B2").Value, QString("5"));
    QCOMPARE(sheet.Columns.size(), std::size_t(1));
    QVERIFY(sheet.Columns.at(2).Width >= 16 && sheet.Columns.at(2).Width < 17);
    QCOMPARE(sheet.Columns.at(2).HAlign, QString());
}

void TestAutomation::bigSheetKeepsItsLastRow() {
    std::vector<SheetRow> rows(10000);
    for (int i = 0; i < 10000; ++i)
        rows[i] = {1.0 / (i + 1), std::fmod(i * 0.001, Pi)};
    OleVariant excel = CreateOleObject("Excel.Application");
    IssueSpectrumCalls(excel, rows);
    excel.Clear();
    QCOMPARE(WaitForRuns().size(), 1);
    const std::optional<XlsxBook> book = ReadXlsx(Tmp() + '/' + TmpFiles().value(0));
    QVERIFY(book);
    const XlsxSheet& sheet = book->Sheets[0];
    QCOMPARE(sheet.Cells.size(), std::size_t(6 + 4 * 10000));
    QCOMPARE(sheet.Cells.at("B10004").Value, QString("9999"));
    QVERIFY(SameNumber(sheet.Cells.at("C10004").Value, 1.0 / 10000));
    QVERIFY(SameNumber(sheet.Cells.at("E10004").Value, Degrees(rows[9999].Phase)));
}
