// The scope's spectrum text file: the dialogs that name it, the question before a file is
// replaced, and the boxes of a save or a load that fails. The file's format is in
// SpectrFileFormat.cpp.

#include "SpectrScopes02.h"

#include "Dialogs.h"
#include "FileNames.h"
#include "SpectrFileFormat.h"
#include "SpectrTexts.h"
#include "TextFormat.h"

#include <QFileInfo>

#include <utility>

namespace {

const QString& TxtExt() {
    static const QString ext = QStringLiteral(".txt");
    return ext;
}

QString SpectrumFilter() {
    return QStringLiteral("Spectr files (*") + TxtExt().toLower() + QStringLiteral(")|*") +
           TxtExt().toUpper();
}

// Something a save would replace or a load could open, as opposed to nothing or a folder.
bool FileExists(const QString& name) {
    const QFileInfo info(name);
    return info.exists() && !info.isDir();
}

} // namespace

using namespace spectr_file;

void TSpectrScope::NextToken(const QString& Delimiter, QString& Rest, QString& Token) {
    QStringView rest = Rest;
    Token = CutToken(Delimiter, rest).toString();
    Rest = rest.toString();
}

bool TSpectrScope::ParseCommentLine(const QString& Line) {
    switch (KindOf(Line)) {
    case TLineKind::Blank:
        return true;
    case TLineKind::Data:
        return false;
    case TLineKind::Comment:
        break;
    }
    const auto [key, value] = KeyAndValue(Line);
    const std::optional<double> v = ToDouble(value, DecimalSeparator());
    if (key == u"XB" && v)
        XB = *v;
    else if (key == u"XE" && v)
        XE = *v;
    return true;
}

void TSpectrScope::SaveSpectrumDialog() {
    const std::optional<QString> chosen = Messages.SaveFile(SpectrumFilter());
    if (!chosen)
        return;
    SaveSpectrumFile(WithFileExt(*chosen, TxtExt()), QLatin1Char('\t'));
}

void TSpectrScope::SaveSpectrumFile(const QString& FileName, QChar Separator) {
    if (Spectrum.Empty()) {
        ShowMessageText(spectr_texts::NoSpectrum());
        return;
    }
    if (FileExists(FileName) &&
        Messages.Message(TMsgKind::mtInformation,
                         QStringLiteral("Уже существует файл с именем:\r\n") + FileName +
                             QStringLiteral("\r\nЗаменить его на новый?"),
                         TMsgButtons::mbYesNo) != TModalResult::mrYes)
        return;

    if (const TStatus saved = WriteSpectrumFile(FileName, Spectrum, XB, XE, Separator); !saved)
        Messages.Message(TMsgKind::mtError, saved.Reason(), TMsgButtons::mbOK);
}

void TSpectrScope::LoadSpectrumDialog() {
    const std::optional<QString> chosen = Messages.OpenFile(SpectrumFilter());
    if (chosen)
        LoadSpectrumFile(*chosen, QLatin1Char('\t'));
}

void TSpectrScope::LoadSpectrumFile(const QString& FileName, QChar Separator) {
    if (!FileExists(FileName)) {
        Messages.Message(TMsgKind::mtWarning,
                         QStringLiteral("Файл с запрошенным именем: \r\n") + FileName +
                             QStringLiteral("\r\nНе найден! Проверьте его наличие ..."),
                         TMsgButtons::mbOK);
        return;
    }
    // The spectrum read is a fresh array, so the one shown from an earlier load stays untouched
    // while this file is read; a file that cannot be read leaves the scope as it was.
    TResult<TSpectrumRead> read = ReadSpectrumFile(FileName, Separator, XB, XE);
    if (!read) {
        Messages.Message(TMsgKind::mtError, read.Reason(), TMsgButtons::mbOK);
        return;
    }
    XB = read->XB;
    XE = read->XE;
    const std::int32_t failedAt = read->FailedAt;
    LoadBuffer = TArrSpectr(std::move(read->Items));
    if (failedAt >= 0)
        Messages.Message(TMsgKind::mtError,
                         QStringLiteral("Ошибка загрузки гармоники =  ") +
                             QString::number(failedAt) +
                             QStringLiteral("\r\nПроверьте формат полей файла ..."),
                         TMsgButtons::mbOK);

    if (!(XB < XE))
        XE = double(Extended(XB) + 1e-10L);
    // A failed line drops the spectrum shown, as no file at all would.
    SetSpectrum(failedAt >= 0 ? TArrSpectr() : LoadBuffer);
}
