// The window's exports: the strips as they show to a PNG picture, and a strip's kept spectra to
// a CSV file, each through the save dialog, with the overwrite question and the failure box of
// the program's other saves.

#include "SpectrogramForm.h"

#include "Dialogs.h"
#include "FileNames.h"
#include "SlidingSpectra.h"
#include "SpectrogramCsv.h"
#include "SpectrogramStrip.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <new>

namespace {

// A directory of that name does not count, so it raises no overwrite question; the save itself
// then reports the failure.
bool FileExists(const QString& name) {
    const QFileInfo info(name);
    return info.exists() && !info.isDir();
}

// The new file replaces an old one only once it is whole, so a failed save leaves the old one.
TStatus WriteWhole(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    // The steps run in order and stop at the first failure. A short write counts as one, and
    // without commit QSaveFile drops its temporary file when it is destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return TStatus::Failure(file.errorString());
    return TStatus::Success();
}

QString SaveFailedText(const QString& fileName) {
    return QStringLiteral("Ошибка при сохранении файла: \r\n") + fileName;
}

} // namespace

// Grabs only the panel of strips, so the controls and the cursor line stay out of the picture, as
// do strips that are switched off.
QImage TSpectrogramForm::ShownPicture() const {
    return PanelStrips->grab().toImage();
}

TStatus TSpectrogramForm::SavePicture(const QString& fileName) const {
    // Encoded in memory first, so a failed encoding never touches the file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ShownPicture().save(&buffer, "PNG"))
        return TStatus::Failure(QStringLiteral("the picture could not be encoded as PNG"));
    return WriteWhole(fileName, bytes);
}

// Writes all the rows kept, not just those in view, on the scale the strip has at this moment. The
// channel must have a strip, since its picture does the scaling.
TStatus TSpectrogramForm::SaveMatrix(int channel, const QString& fileName) const {
    const TSpectrogramStrip* strip = Strip(channel);
    std::vector<double> frequencies;
    frequencies.reserve(TSlidingSpectra::HarmonicCount);
    for (int n = 0; n < TSlidingSpectra::HarmonicCount; ++n)
        frequencies.push_back(double(Engine->NominalFrequency(channel, n)));
    QByteArray text;
    // At step 10 a full history is 3000 rows of 101 values, 303000 numbers as text; running out of
    // memory here becomes a failed status that the caller reports like any other.
    try {
        text = SpectraCsv(Engine->History(), channel, frequencies,
                          [strip](int n, double a) { return strip->Picture().Scaled(n, a); });
    } catch (const std::bad_alloc&) {
        return TStatus::Failure(QStringLiteral("no memory for the file's text"));
    }
    return WriteWhole(fileName, text);
}

void TSpectrogramForm::btnSavePngClick() {
    const std::optional<QString> chosen =
        Dlg.SavePicture(QStringLiteral("PNG files (*.png)|*.PNG"));
    if (!chosen)
        return;
    // The extension is settled before the check, so the question concerns the very name that will
    // be written.
    const QString name = WithFileExt(*chosen, QStringLiteral(".png"));
    if (FileExists(name) &&
        Dlg.Message(TMsgKind::mtWarning,
                    QStringLiteral("ТАКОЙ ФАЙЛ УЖЕ СУЩЕСТВУЕТ! \r\nПЕРЕЗАПИСАТЬ ФАЙЛ : ") +
                        QFileInfo(name).fileName(),
                    TMsgButtons::mbYesNo) != TModalResult::mrYes)
        return;
    if (!SavePicture(name))
        Dlg.Message(TMsgKind::mtError, SaveFailedText(name), TMsgButtons::mbOK);
}

void TSpectrogramForm::btnCsvClick(int channel) {
    const std::optional<QString> chosen = Dlg.SaveFile(QStringLiteral("CSV files (*.csv)|*.CSV"));
    if (!chosen)
        return;
    const QString name = WithFileExt(*chosen, QStringLiteral(".csv"));
    // Any answer but yes leaves without writing.
    if (FileExists(name) && Dlg.Message(TMsgKind::mtInformation,
                                        QStringLiteral("Уже существует файл с именем:\r\n") + name +
                                            QStringLiteral("\r\nЗаменить его на новый?"),
                                        TMsgButtons::mbYesNo) != TModalResult::mrYes)
        return;
    if (!SaveMatrix(channel, name))
        Dlg.Message(TMsgKind::mtError, SaveFailedText(name), TMsgButtons::mbOK);
}
