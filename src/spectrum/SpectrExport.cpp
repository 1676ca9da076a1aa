// The export of the shown spectrum to a spreadsheet workbook through late-bound automation
// calls on "Excel.Application": one call for each setting and each cell, nothing in blocks, in
// the order a reader of the call log can follow against the sheet.

#include "SpectrScopes02.h"

#include "Automation.h"
#include "Dialogs.h"

namespace {

constexpr std::int32_t xlWBATWorksheet = -4167; // a new workbook of one worksheet
constexpr std::int32_t TitleRow1 = 3;
constexpr std::int32_t TitleRow2 = 4;
constexpr std::int32_t FirstDataRow = 5;
constexpr std::int32_t FirstColumn = 2; // B; ExcelColumns runs from here

// The sheet every export writes to: the first sheet of the first workbook.
OleVariant TheSheet(const OleVariant& Excel) {
    return Excel.Get(QStringLiteral("Workbooks"), {1}).Get(QStringLiteral("WorkSheets"), {1});
}

// The phase in degrees, formed in extended precision and handed over as a 64-bit float.
double Degrees(double Phase) {
    constexpr Extended Pi = 3.1415926535897932385L;
    return static_cast<double>(Extended(Phase) * 180 / Pi);
}

// The box of a failed export, by the failure's kind.
void ReportExportFailure(Dialogs& messages, const OleFailure& failure, OleVariant& excel) {
    switch (failure.Kind) {
    case OleFailure::TKind::System:
        messages.Message(TMsgKind::mtWarning,
                         QStringLiteral("НЕ МОГУ ПОДКЛЮЧИТЬ EXCEL\r\nWin-API : ") +
                             LastSystemErrorText(),
                         TMsgButtons::mbOK);
        break;
    case OleFailure::TKind::Automation:
        messages.Message(TMsgKind::mtWarning,
                         QStringLiteral("ОШИБКА ЭКСПОРТА ДАННЫХ В EXCEL\r\nExcel : ") +
                             failure.Text + QStringLiteral("\r\nWin-API : ") +
                             LastSystemErrorText(),
                         TMsgButtons::mbOK);
        break;
    case OleFailure::TKind::Other:
        // Not the export's to explain: the application goes first, as if the failure had left
        // the export, and the failure's own words are shown as any other action's are.
        excel = OleVariant();
        messages.Message(TMsgKind::mtError, failure.Text, TMsgButtons::mbOK);
        break;
    }
}

} // namespace

void TSpectrScope::ExportToExcel() {
    // One automation session: its first failure ends the export at the failing call (every
    // call after it does nothing), and the session is looked at once the export is through.
    OleVariant excel = CreateOleObject(QStringLiteral("Excel.Application"));
    excel.Put(QStringLiteral("Visible"), true);
    excel.Call(QStringLiteral("Workbooks")).Call(QStringLiteral("Add"), {xlWBATWorksheet});
    TheSheet(excel).Put(QStringLiteral("Name"), QStringLiteral("SPECTR"));
    FormatColumns(excel);
    WriteCells(excel);
    // The last handle goes here when nothing failed: the workbook is written and shown now,
    // and a file that cannot be written or a program that cannot start is reported. After a
    // failure the application, with the sheet as far as it got, is released only once the
    // message has read the system's text, so that nothing the release does can change that
    // text; it goes when the export returns.
    if (!excel.Failure())
        excel.Clear();
    if (const std::optional<OleFailure> failure = excel.Failure())
        ReportExportFailure(Messages, *failure, excel);
}

void TSpectrScope::FormatColumns(const OleVariant& Excel) {
    const OleVariant columns = TheSheet(Excel).Call(QStringLiteral("Columns"));
    for (std::int32_t c = FirstColumn; c < FirstColumn + std::int32_t(ExcelColumns.size()); ++c) {
        const TExcelColumn& column = ExcelColumns[std::size_t(c - FirstColumn)];
        // Every setting looks its column up afresh: one call for each, nothing held over.
        columns.Get(QStringLiteral("Columns"), {c})
            .Put(QStringLiteral("ColumnWidth"), column.Width);
        columns.Get(QStringLiteral("Columns"), {c})
            .Put(QStringLiteral("HorizontalAlignment"), column.HAlign);
        columns.Get(QStringLiteral("Columns"), {c})
            .Put(QStringLiteral("VerticalAlignment"), column.VAlign);
    }
}

void TSpectrScope::WriteCells(const OleVariant& Excel) {
    const OleVariant sheet = TheSheet(Excel);
    const QString cells = QStringLiteral("Cells");
    for (std::int32_t c = FirstColumn; c < FirstColumn + std::int32_t(ExcelColumns.size()); ++c) {
        const TExcelColumn& column = ExcelColumns[std::size_t(c - FirstColumn)];
        sheet.Put(cells, QString::fromUtf8(column.Title1), {TitleRow1, c});
        sheet.Put(cells, QString::fromUtf8(column.Title2), {TitleRow2, c});
    }
    for (std::int32_t i = 0; i < Spectrum.Length(); ++i) {
        const std::int32_t r = FirstDataRow + i;
        const TSpectrItem item = Spectrum[i];
        sheet.Put(cells, i, {r, FirstColumn});
        sheet.Put(cells, item.Amp, {r, FirstColumn + 1});
        sheet.Put(cells, item.Phase, {r, FirstColumn + 2});
        sheet.Put(cells, Degrees(item.Phase), {r, FirstColumn + 3});
    }
}
