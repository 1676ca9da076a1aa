#pragma once
// The picture loader: JPEG and BMP files into an image control as 24-bit bitmaps, so that the
// gauges can paint straight into the control's bitmap.

#include "Bitmap.h"

#include <QRect>
#include <QString>

#include <memory>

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
    // The two arguments are accepted for the owner's convenience and not used.
    explicit TLoadSaveImage(int Unused1 = 0, int Unused2 = 0);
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

    // True when the picture went into the control; reports a missing file or an unknown
    // extension in an error box. The control keeps its picture on any failure.
    bool LoadToImage(const QString& FileName, ImageControl* Image);
    bool LoadJpegToImage(const QString& FileName, ImageControl* Image);
    bool LoadBmpToImage(const QString& FileName, ImageControl* Image);

    static bool IsSupportedPixelFormat(const Bitmap& Bmp);
    static QString PixelFormatName(const Bitmap& Bmp);

private:
    void ShowStatus(const QString& text) const;
};
