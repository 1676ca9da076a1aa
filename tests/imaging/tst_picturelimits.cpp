// The loader's bound on a picture's size: a file whose headers declare more pixels than the
// console can use is refused from those headers, before a bitmap or libjpeg's buffers sized by
// them exist, so that a file of a few hundred bytes cannot take gigabytes. Apart from the
// larger pictures elsewhere, this program loads only small ones, so its peak resident size
// shows whether a refusal touched memory that its headers asked for.

#include "BmpBytes.h"
#include "Dialogs.h"
#include "ImageControl.h"
#include "ImgFileChecks.h"
#include "ImgLoadSave01.h"
#include "JpegBytes.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <memory>

namespace {

const QString Refused = QStringLiteral("ОШИБКА ЗАГРУЗКИ ИЗОБРАЖЕНИЯ ИЗ ФАЙЛА : \r\n");
const QString StatusSentinel = QStringLiteral("untouched");

QString TooLarge(const char* size) {
    return QStringLiteral("Изображение слишком велико : ") + QLatin1String(size) +
           QStringLiteral(" (не более 16384 пикселей по стороне и 160 млн пикселей всего)");
}

QString DecoderTooLarge(const char* size) {
    return QStringLiteral("Декодеру JPEG нужно более 512 МБ памяти для изображения ") +
           QLatin1String(size);
}

// The most this process has had resident so far, in bytes.
qint64 PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

void Fill(int y, uchar* row, int samples) {
    for (int i = 0; i < samples; ++i)
        row[i] = uchar(i * 7 + y * 13);
}

// A small real JPEG whose frame header is then made to declare width x height: the scan data
// covers a corner at most, and the file stays a few hundred bytes long.
QByteArray DeclaredJpeg(int width, int height, J_COLOR_SPACE space, bool progressive) {
    TJpegLayout layout;
    layout.Space = space;
    layout.Progressive = progressive;
    const int samples = layout.Width * (space == JCS_CMYK ? 4 : 3);
    QByteArray jpeg = EncodeJpeg(layout, [samples](int y, uchar* row) { Fill(y, row, samples); });
    const qsizetype sof = jpeg.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
    if (sof < 0)
        qFatal("no frame header in a test JPEG");
    // Height and width, big-endian, 5 and 7 bytes after the marker.
    qToBigEndian<quint16>(quint16(height), jpeg.data() + sof + 5);
    qToBigEndian<quint16>(quint16(width), jpeg.data() + sof + 7);
    return jpeg;
}

// A run-length bitmap that declares its size and ends at once with its end-of-bitmap mark:
// a whole picture by the format's rule, all background.
QByteArray DeclaredRleBmp(int width, int height, bool fourBits) {
    return BmpHeaders(width, height, fourBits ? 4 : 8, 0, 2, fourBits ? 2 : 1) +
           QByteArray("\0\1", 2);
}

QByteArray RealJpeg(int width, int height) {
    TJpegLayout layout;
    layout.Width = width;
    layout.Height = height;
    return EncodeJpeg(layout, [width](int y, uchar* row) { Fill(y, row, width * 3); });
}

} // namespace

class TestPictureLimits : public QObject {
    Q_OBJECT

private:
    QString Write(const QString& name, const QByteArray& bytes) const;

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<ScriptedDialogs> Script;
    std::unique_ptr<ImageControl> Image;
    std::unique_ptr<TLoadSaveImage> Loader;
    QImage OldPicture;

private slots:
    void init();
    void cleanup();

    void refusedFromHeaders_data();
    void refusedFromHeaders();
    void bitmapSizeLimit_data();
    void bitmapSizeLimit();
    void jpegAtTheSideLimit_data();
    void jpegAtTheSideLimit();
};

QString TestPictureLimits::Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Dir->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
    return file.fileName();
}

void TestPictureLimits::init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    Script = std::make_unique<ScriptedDialogs>();
    Image = std::make_unique<ImageControl>();
    Image->resize(800, 560);
    Bitmap old(7, 4); // a picture that every refusal must leave in place
    old.SetPixel(3, 2, RGB(200, 30, 90));
    Image->SetPictureBitmap(old);
    OldPicture = Image->PictureBitmap()->Image();
    Loader = std::make_unique<TLoadSaveImage>(*Script, 0, 0);
}

void TestPictureLimits::cleanup() {
    Loader.reset();
    Image.reset();
    Script.reset();
    Dir.reset();
}

void TestPictureLimits::refusedFromHeaders_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QByteArray progressive = DeclaredJpeg(26700, 26700, JCS_RGB, true);
    QVERIFY(progressive.size() < 1000);
    QTest::newRow("progressive JPEG declaring 26700 x 26700")
        << QStringLiteral("huge.jpg") << progressive << TooLarge("26700 x 26700");
    QTest::newRow("progressive JPEG one row past the pixel count")
        << QStringLiteral("rows.jpg") << DeclaredJpeg(16000, 10001, JCS_RGB, true)
        << TooLarge("16000 x 10001");
    QTest::newRow("JPEG one pixel wider than a side")
        << QStringLiteral("wide.jpg") << RealJpeg(16385, 8) << TooLarge("16385 x 8");
    QTest::newRow("RLE8 bitmap declaring 26700 x 26700")
        << QStringLiteral("huge.bmp") << DeclaredRleBmp(26700, 26700, false)
        << TooLarge("26700 x 26700");
    QTest::newRow("RLE4 bitmap one row past the pixel count")
        << QStringLiteral("rows.bmp") << DeclaredRleBmp(16000, 10001, true)
        << TooLarge("16000 x 10001");
    QTest::newRow("24-bit bitmap one pixel taller than a side")
        << QStringLiteral("tall.bmp") << MakeBmp(2, 16385, 24, {}, [](int, int) { return 0u; })
        << TooLarge("2 x 16385");
    // Within the pixel count, but four full-resolution components of every coefficient come
    // to 1.28 GB in libjpeg before the first row comes out.
    QTest::newRow("progressive CMYK JPEG declaring 16000 x 10000")
        << QStringLiteral("cmyk.jpg") << DeclaredJpeg(16000, 10000, JCS_CMYK, true)
        << DecoderTooLarge("16000 x 10000");
}

void TestPictureLimits::refusedFromHeaders() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QLabel panel(StatusSentinel);
    Loader->StatusPanel = &panel;
    const QString path = Write(name, content);
    const qint64 peakBefore = PeakResidentBytes();

    QVERIFY(!Loader->LoadToImage(path, Image.get()));

    // Far less than any bitmap or coefficient buffer of the declared size would touch.
    QVERIFY2(PeakResidentBytes() - peakBefore < 100 * 1024 * 1024,
             qPrintable(QStringLiteral("peak resident size grew by %1 MB")
                            .arg((PeakResidentBytes() - peakBefore) / (1024 * 1024))));
    QCOMPARE(Script->Calls.size(), size_t(1));
    const ScriptedDialogs::Call& call = Script->Calls.front();
    QCOMPARE(call.What, ScriptedDialogs::Kind::Message);
    QCOMPARE(call.MsgKind, TMsgKind::mtError);
    QCOMPARE(call.Buttons, TMsgButtons::mbOK);
    QCOMPARE(call.Text.section(QStringLiteral("\r\n"), -1), reason);
    QCOMPARE(call.Text, Refused + path + QStringLiteral("\r\n") + reason);
    QCOMPARE(Loader->LastError, call.Text);
    QCOMPARE(panel.text(), QStringLiteral(" ОШИБКА! ") + reason);
    QCOMPARE(Image->PictureBitmap()->Image(), OldPicture);
}

// The bounds themselves, judged from bitmap headers alone (nothing is decoded): at most 16384
// pixels a side and 160 million in all, whatever the file's coding.
void TestPictureLimits::bitmapSizeLimit_data() {
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("size");
    struct Case {
        const char* Name;
        int Width;
        int Height;
        bool Fits;
    };
    const Case cases[] = {
        {"16384 wide", 16384, 1, true},
        {"16385 wide", 16385, 1, false},
        {"16384 tall", 1, 16384, true},
        {"16385 tall", 1, 16385, false},
        {"160 million pixels", 16000, 10000, true},
        {"one row more", 16000, 10001, false},
        {"16384 wide, just under 160 million", 16384, 9765, true},
        {"16384 wide, just over 160 million", 16384, 9766, false},
        {"wider than a QImage row holds", 89478485, 1, false},
    };
    for (const Case& c : cases)
        for (bool fourBits : {false, true})
            QTest::addRow("%s, %s", c.Name, fourBits ? "RLE4" : "RLE8")
                << DeclaredRleBmp(c.Width, c.Height, fourBits) << c.Fits
                << QStringLiteral("%1 x %2").arg(c.Width).arg(c.Height);
}

void TestPictureLimits::bitmapSizeLimit() {
    QFETCH(QByteArray, headers);
    QFETCH(bool, fits);
    QFETCH(QString, size);
    // Taken whole, or refused as too large: the reason the box would give for that size.
    const TStatus check = CheckBmpFile(headers);
    QCOMPARE(check.Ok(), fits);
    QCOMPARE(check.Reason(), fits ? QString() : TooLarge(qPrintable(size)));
}

// Real pictures as long as a side may be load whole.
void TestPictureLimits::jpegAtTheSideLimit_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("16384 x 8") << QSize(16384, 8);
    QTest::newRow("8 x 16384") << QSize(8, 16384);
}

void TestPictureLimits::jpegAtTheSideLimit() {
    QFETCH(QSize, size);
    const QString path = Write(QStringLiteral("side.jpg"), RealJpeg(size.width(), size.height()));
    QVERIFY(Loader->LoadToImage(path, Image.get()));
    QVERIFY(Script->Calls.empty());
    const Bitmap* bmp = Image->PictureBitmap();
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    QCOMPARE(QSize(bmp->Width(), bmp->Height()), size);
}

QTEST_MAIN(TestPictureLimits)
#include "tst_picturelimits.moc"
