#include "ImgLoadSave01.h"

#include "Dialogs.h"
#include "FileNames.h"
#include "ImageControl.h"
#include "ImgFileChecks.h"
#include "JpegDecode.h"
#include "TextFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>

namespace {

const QString LoadedText = QStringLiteral(" Загрузка изображения успешно завершена");
const QString NotFoundText = QStringLiteral("НЕ НАЙДЕН ФАЙЛ С ИМЕНЕМ : \r\n");
const QString UnsupportedText = QStringLiteral("НЕ ПОДДЕРЖИВАЕМЫЙ ФОРМАТ : ");
const QString RefusedText = QStringLiteral("ОШИБКА ЗАГРУЗКИ ИЗОБРАЖЕНИЯ ИЗ ФАЙЛА : \r\n");
const QString StatusErrorText = QStringLiteral(" ОШИБКА! ");
const QString ConversionFailedText = QStringLiteral(" ОШИБКА установки формата pf24bit!");

// Qt's BMP reader decodes into 32 bits a pixel at most before the bitmap becomes 24-bit, and
// refuses an image whose decoded size reaches its allocation limit (in megabytes; 128 by
// default). The limit lets through every picture of an allowed size.
constexpr int QtReaderLimitMB = int(MaxPicturePixels * 4 / (1024 * 1024)) + 1;

const QString UnreadableReason = QStringLiteral("Файл не читается");
const QString NoNameReason = QStringLiteral("Не задано имя файла");
const QString NoControlReason = QStringLiteral("Нет элемента для изображения");

TResult<QByteArray> ReadWholeFile(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return TResult<QByteArray>::Failure(UnreadableReason);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return TResult<QByteArray>::Failure(UnreadableReason);
    return bytes;
}

// Why a file of another kind than its name says was refused.
QString NotThisFormat(const char* kind) {
    return PictureStatus({TPictureVerdict::NotThisFormat, {}}, kind).Reason();
}

// A conversion that ran out of memory leaves a null image behind; that is not a picture.
bool Is24BitPicture(const Bitmap& bmp, int width, int height) {
    return bmp.PixelFormat() == TPixelFormat::pf24bit &&
           bmp.Image().format() == QImage::Format_RGB888 && bmp.Width() == width &&
           bmp.Height() == height && !bmp.Empty();
}

bool IsJpegExt(const QString& ext) {
    return ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG");
}

} // namespace

const QString TLoadSaveImage::PictureFilter =
    QStringLiteral("JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg | BMP (*.bmp)|*.bmp");

void TJPEGService::JpegProgress(QObject*, TJPEGProgressStage Stage, int PercentDone, bool,
                                const QRect&, const QString&) {
    if (!ProgressBar)
        return;
    switch (Stage) {
    case TJPEGProgressStage::psStarting:
        ProgressBar->setValue(0);
        ProgressBar->setMaximum(100);
        break;
    case TJPEGProgressStage::psRunning:
        ProgressBar->setValue(PercentDone);
        break;
    case TJPEGProgressStage::psEnding:
        ProgressBar->setValue(0);
        break;
    }
}

TLoadSaveImage::TLoadSaveImage(Dialogs& messages, int, int)
    : OpenDialog(std::make_unique<TPictureDialog>(TPictureDialog{PictureFilter, 1})),
      SaveDialog(std::make_unique<TPictureDialog>(TPictureDialog{PictureFilter, 1})),
      Messages(messages) {}

TLoadSaveImage::~TLoadSaveImage() {
    OpenDialog.reset();
    SaveDialog.reset();
}

void TLoadSaveImage::ShowStatus(const QString& text) const {
    if (StatusPanel)
        StatusPanel->setText(text);
}

bool TLoadSaveImage::Succeed() {
    LastError.clear();
    ShowStatus(LoadedText);
    return true;
}

// A call without a name or a control asks for nothing the user could be told about.
bool TLoadSaveImage::RefuseQuietly(const QString& reason) {
    LastError = reason;
    return false;
}

bool TLoadSaveImage::Refuse(const QString& text, const QString& status) {
    LastError = text;
    if (!status.isEmpty())
        ShowStatus(status);
    Messages.Message(TMsgKind::mtError, text, TMsgButtons::mbOK);
    return false;
}

bool TLoadSaveImage::RefuseFile(const QString& name, const QString& reason, const QString& status) {
    return Refuse(RefusedText + name + QStringLiteral("\r\n") + reason,
                  status.isEmpty() ? StatusErrorText + reason : status);
}

bool TLoadSaveImage::LoadToImage(const QString& FileName, ImageControl* Image) {
    const QString name = TrimText(FileName);
    if (name.isEmpty())
        return RefuseQuietly(NoNameReason);
    if (!QFileInfo(name).isFile())
        return Refuse(NotFoundText + name);
    const QString ext = UpperAscii(ExtractFileExt(name));
    FileDir = ExtractFileDir(name);
    if (IsJpegExt(ext))
        return LoadJpegToImage(name, Image);
    if (ext == QLatin1String(".BMP"))
        return LoadBmpToImage(name, Image);
    return Refuse(UnsupportedText + ext);
}

bool TLoadSaveImage::LoadJpegToImage(const QString& FileName, ImageControl* Image) {
    if (FileName.isEmpty())
        return RefuseQuietly(NoNameReason);
    if (!Image)
        return RefuseQuietly(NoControlReason);
    // The name chooses the decoder; under any other extension the file is no JPEG picture.
    if (!IsJpegExt(UpperAscii(ExtractFileExt(FileName))))
        return RefuseFile(FileName, NotThisFormat("JPEG"));
    TResult<QByteArray> bytes = ReadWholeFile(FileName);
    if (!bytes)
        return RefuseFile(FileName, bytes.Reason());

    TJPEGService service;
    service.ProgressBar = ProgressBar;
    service.JpegProgress(nullptr, TJPEGProgressStage::psStarting, 0);
    const TResult<QImage> decoded = DecodeJpeg(*bytes, [&service](int percent) {
        service.JpegProgress(nullptr, TJPEGProgressStage::psRunning, percent);
    });
    service.JpegProgress(nullptr, TJPEGProgressStage::psEnding, 0);
    *bytes = QByteArray();
    if (!decoded)
        return RefuseFile(FileName, decoded.Reason());

    Bitmap bmp;
    bmp.Assign(*decoded, TPixelFormat::pf24bit);
    Image->SetPictureBitmap(bmp);
    return Succeed();
}

bool TLoadSaveImage::LoadBmpToImage(const QString& FileName, ImageControl* Image) {
    if (FileName.isEmpty())
        return RefuseQuietly(NoNameReason);
    if (!Image)
        return RefuseQuietly(NoControlReason);
    TResult<QByteArray> bytes = ReadWholeFile(FileName);
    if (!bytes)
        return RefuseFile(FileName, bytes.Reason());
    const TStatus whole = CheckBmpFile(*bytes);
    *bytes = QByteArray();
    if (!whole)
        return RefuseFile(FileName, whole.Reason());

    // Process-wide, and set here because this is where the program reads pictures with Qt.
    QImageReader::setAllocationLimit(QtReaderLimitMB);
    Bitmap bmp;
    if (!bmp.LoadFromFile(FileName))
        return RefuseFile(FileName, NotThisFormat("BMP"));
    if (!IsSupportedPixelFormat(bmp)) {
        const QString format = QStringLiteral("Недопустимый формат ( ") + PixelFormatName(bmp) +
                               QStringLiteral(" ) пикселя в файле");
        // The status text comes out as " ОШИБКА! Недопустимый формат ( … ) пикселя в файле".
        return RefuseFile(FileName, format);
    }
    const int width = bmp.Width();
    const int height = bmp.Height();
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    if (!Is24BitPicture(bmp, width, height))
        return RefuseFile(FileName, QStringLiteral("Ошибка установки формата pf24bit!"),
                          ConversionFailedText);
    Image->SetPictureBitmap(bmp);
    return Succeed();
}

bool TLoadSaveImage::IsSupportedPixelFormat(const Bitmap& Bmp) {
    switch (Bmp.PixelFormat()) {
    case TPixelFormat::pfDevice:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
    case TPixelFormat::pf24bit:
    case TPixelFormat::pf32bit:
        return true;
    case TPixelFormat::pf1bit:
    case TPixelFormat::pfCustom:
        break;
    }
    return false;
}

QString TLoadSaveImage::PixelFormatName(const Bitmap& Bmp) {
    switch (Bmp.PixelFormat()) {
    case TPixelFormat::pfDevice:
        return QStringLiteral("pfDevice");
    case TPixelFormat::pf1bit:
        return QStringLiteral("pf1bit");
    case TPixelFormat::pf4bit:
        return QStringLiteral("pf4bit");
    case TPixelFormat::pf8bit:
        return QStringLiteral("pf8bit");
    case TPixelFormat::pf15bit:
        return QStringLiteral("pf15bit");
    case TPixelFormat::pf16bit:
        return QStringLiteral("pf16bit");
    case TPixelFormat::pf24bit:
        return QStringLiteral("pf24bit");
    case TPixelFormat::pf32bit:
        return QStringLiteral("pf32bit");
    case TPixelFormat::pfCustom:
        break;
    }
    return QStringLiteral("pfCustom");
}
