// Any bytes as a picture file, once named .jpg and once named .bmp, through the loader's
// public operation into an image control. A load either puts a 24-bit bitmap of the picture's
// own size into the control or fails and leaves the control's picture as it was; the
// control's size never changes; message boxes are scripted, so none can block.
//
// Input: the file's bytes.

#include "FuzzSupport.h"

#include "Bitmap.h"
#include "Dialogs.h"
#include "ImageControl.h"
#include "ImgLoadSave01.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <exception>

namespace {

struct Fixture {
    ScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    ImageControl Control;
    TLoadSaveImage Loader{Dialogs};
    Bitmap Before{3, 2}; // what the control shows before each load
};

Fixture* F = nullptr;

// The size the file's picture has, as Qt's reader of that format sees it; invalid when the
// reader cannot tell.
QSize PictureSize(const QByteArray& bytes, const char* format) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

void LoadAs(const QByteArray& bytes, const QString& extension, const char* format) {
    const QString name = F->Dir.filePath(QStringLiteral("picture") + extension);
    {
        QFile file(name);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(bytes) == bytes.size(),
                   QStringLiteral("cannot write %1").arg(name));
    }
    F->Control.SetPictureBitmap(F->Before);
    const QSize controlSize = F->Control.size();
    F->Dialogs.Calls.clear();

    bool loaded = false;
    try {
        loaded = F->Loader.LoadToImage(name, &F->Control);
    } catch (const std::exception&) {
        loaded = false; // a decoding error may reach the caller; the control must be intact
    }

    FUZZ_CHECK(F->Control.size() == controlSize, QStringLiteral("the control was resized"));
    const Bitmap* shown = F->Control.PictureBitmap();
    FUZZ_CHECK(shown != nullptr, QStringLiteral("the control lost its picture"));
    if (!loaded) {
        FUZZ_CHECK(shown->Width() == F->Before.Width() && shown->Height() == F->Before.Height() &&
                       shown->Image() == F->Before.Image(),
                   extension + QStringLiteral(": a failed load changed the control's picture"));
        return;
    }
    FUZZ_CHECK(shown->PixelFormat() == TPixelFormat::pf24bit &&
                   shown->Image().format() == QImage::Format_RGB888,
               extension + QStringLiteral(": the loaded picture is not 24-bit"));
    FUZZ_CHECK(!shown->Empty(), extension + QStringLiteral(": the loaded picture is empty"));
    const QSize size = PictureSize(bytes, format);
    if (size.isValid())
        FUZZ_CHECK(size == QSize(shown->Width(), shown->Height()),
                   extension + QStringLiteral(": the picture is %1 x %2, the file's %3 x %4")
                                   .arg(shown->Width())
                                   .arg(shown->Height())
                                   .arg(size.width())
                                   .arg(size.height()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    F = new Fixture;
    F->Control.resize(40, 30);
    FUZZ_CHECK(F->Dir.isValid(), QStringLiteral("no temporary folder"));
    // A picture of its own, so that a failed load that touched it shows.
    F->Before.SetPixel(0, 0, RGB(200, 10, 30));
    F->Before.SetPixel(2, 1, RGB(5, 250, 90));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    LoadAs(bytes, QStringLiteral(".jpg"), "jpeg");
    LoadAs(bytes, QStringLiteral(".bmp"), "bmp");
    FuzzDrainEvents();
    return 0;
}
