// The picture export: the scope's picture as the image control shows it, to a JPEG file.

#include "SpectrScopes02.h"

#include "Dialogs.h"
#include "FileNames.h"

#include <QFileInfo>

#include <exception>
#include <optional>

void TSpectrScope::SaveImageDialog(ImageControl* Image) {
    // The export has nothing to say: a name that cannot be written ends it as a refused
    // overwrite does, and the scope goes on as before.
    try {
        const std::optional<QString> chosen =
            Messages.SavePicture(QStringLiteral("Graphics files (*.jpg)|*.JPG"));
        if (!chosen)
            return;
        const QString name = WithFileExt(*chosen, QStringLiteral(".jpg"));
        const QFileInfo file(name);
        if (file.exists() && !file.isDir() &&
            Messages.Message(TMsgKind::mtWarning,
                             QStringLiteral("ТАКОЙ ФАЙЛ УЖЕ СУЩЕСТВУЕТ! \r\nПЕРЕЗАПИСАТЬ ФАЙЛ : ") +
                                 file.fileName(),
                             TMsgButtons::mbYesNo) != TModalResult::mrYes)
            return;
        // A failure to write ends the export as silently as a refused overwrite.
        static_cast<void>(SaveImageAs(name, Image));
    } catch (const std::exception&) {
        // Dropped on purpose; see above.
    }
}

TStatus TSpectrScope::SaveImageAs(const QString& FileName, ImageControl* Image) {
    const Bitmap* picture = Image ? Image->PictureBitmap() : nullptr;
    if (!picture || picture->Empty())
        return TStatus::Failure(QStringLiteral("the image control holds no picture to save"));
    // JPEG whatever the name says; the bitmap's save replaces a file only once the new one is
    // whole, so a full disk leaves the old file, or none, rather than half a picture.
    if (!picture->SaveToFile(FileName, "JPEG"))
        return TStatus::Failure(QStringLiteral("the picture could not be written as a JPEG file"));
    return TStatus::Success();
}
