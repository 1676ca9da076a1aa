#pragma once
// The picture loader: JPEG and BMP files into an image control as 24-bit bitmaps, so that the
// gauges can paint straight into the control's bitmap.

#include "Bitmap.h"

#include <QRect>
#include <QString>

#include <memory>

class Dialogs;
class ImageControl;
class QLabel;
class QObject;
class QProgressBar;

// A picture file dialog as the loader keeps it. The loader never shows one; it only carries
// the filter and the selected entry (1 = the first) for an owner that wants to.
struct TPictureDialog {
    QString Filter;
    int FilterIndex = 1;
};

enum class TJPEGProgressStage { psStarting, psRunning, psEnding };

// Turns the JPEG decoder's progress reports into positions of a progress bar.
class TJPEGService {
public:
    QProgressBar* ProgressBar = nullptr; // not owned

    void JpegProgress(QObject* Sender, TJPEGProgressStage Stage, int PercentDone,
                      bool RedrawNow = false, const QRect& R = QRect(),
                      const QString& Msg = QString());
};

class TLoadSaveImage {
public:
    // The two numbers are accepted for the owner's convenience and not used. The loader's
    // error boxes go to Messages, which must outlive it.
    explicit TLoadSaveImage(Dialogs& Messages, int Unused1 = 0, int Unused2 = 0);
    ~TLoadSaveImage();
    TLoadSaveImage(const TLoadSaveImage&) = delete;
    TLoadSaveImage& operator=(const TLoadSaveImage&) = delete;

    static const QString PictureFilter;

    // Directory of the last name that passed the existence check, without a trailing '/'.
    QString FileDir;
    std::unique_ptr<TPictureDialog> OpenDialog;
    std::unique_ptr<TPictureDialog> SaveDialog;
    QProgressBar* ProgressBar = nullptr; // optional, not owned: JPEG decoding progress
    QLabel* StatusPanel = nullptr;       // optional, not owned: result texts of the loaders
    // Why the last load returned false: the text of the error box the user saw, or, for a
    // blank name or a missing control (which show none), the reason alone. Empty after a
    // load that succeeded.
    QString LastError;

    // True when the picture went into the control. Every refusal of a named file shows one
    // error box: a missing file, an unknown extension, and a file that does not decode whole
    // (its box names the file and says why). The control keeps its picture on any failure.
    bool LoadToImage(const QString& FileName, ImageControl* Image);
    // The format loaders refuse as LoadToImage does, in one box of their own.
    bool LoadJpegToImage(const QString& FileName, ImageControl* Image);
    bool LoadBmpToImage(const QString& FileName, ImageControl* Image);

    static bool IsSupportedPixelFormat(const Bitmap& Bmp);
    static QString PixelFormatName(const Bitmap& Bmp);

private:
    Dialogs& Messages;

    void ShowStatus(const QString& text) const;
    bool Succeed();
    bool RefuseQuietly(const QString& reason);
    bool Refuse(const QString& text, const QString& status = QString());
    // The box names the file and the reason; the status panel gets `status`, or else
    // " ОШИБКА! " and the reason.
    bool RefuseFile(const QString& name, const QString& reason, const QString& status = {});
};
