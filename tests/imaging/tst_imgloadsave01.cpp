// The picture loader against real files in a temporary folder: routing by extension, the
// error boxes, the BMP and JPEG paths, the status texts, pictures that decode whole (judged
// against Qt's own reader), and refusal, in one box that names the file, of those that do not.

#include "BmpBytes.h"
#include "Dialogs.h"
#include "ImageControl.h"
#include "ImgFileChecks.h"
#include "ImgLoadSave01.h"
#include "JpegBytes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>

Q_DECLARE_METATYPE(TPixelFormat)
Q_DECLARE_METATYPE(TJPEGProgressStage)

namespace {

const QString Loaded = QStringLiteral(" Загрузка изображения успешно завершена");
const QString NotFound = QStringLiteral("НЕ НАЙДЕН ФАЙЛ С ИМЕНЕМ : \r\n");
const QString Unsupported = QStringLiteral("НЕ ПОДДЕРЖИВАЕМЫЙ ФОРМАТ : ");
const QString Refused = QStringLiteral("ОШИБКА ЗАГРУЗКИ ИЗОБРАЖЕНИЯ ИЗ ФАЙЛА : \r\n");
const QString NotJpeg = QStringLiteral("Файл не содержит изображения JPEG");
const QString NotBmp = QStringLiteral("Файл не содержит изображения BMP");
const QString Damaged = QStringLiteral("Данные изображения повреждены");
const QString Incomplete = QStringLiteral("Данные изображения неполны");
const QString TooLarge = QStringLiteral("Изображение слишком велико : ");
const QString SizeLimits =
    QStringLiteral(" (не более 16384 пикселей по стороне и 160 млн пикселей всего)");
const QString MonoFormat = QStringLiteral("Недопустимый формат ( pf1bit ) пикселя в файле");
const QString StatusSentinel = QStringLiteral("untouched");

// Eight colours whose components are 0 or 255, exact in every bit depth.
const QList<quint32> Primaries = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                  0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};

TColor FromRgb(quint32 rgb) {
    return RGB(int(rgb >> 16) & 255, int(rgb >> 8) & 255, rgb & 255);
}

quint32 To555(quint32 rgb) {
    return ((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31);
}

// The colour a test picture has at (x, y): a different one in each row and column.
quint32 ColourIndex(int x, int y, int count) {
    return quint32((x + 3 * y) % count);
}

QImage ColourBlocks(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000 | Primaries[1 + ((x / 16) + (y / 16)) % 6]);
    return image;
}

// The picture the build renders for the console, as its file holds it.
QByteArray AircraftJpeg() {
    QFile file(QStringLiteral(WL_AIRCRAFT_PICTURE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the aircraft picture");
    return file.readAll();
}

// Where the segment after the start marker begins, and where the first scan's header does.
qsizetype FirstSegmentEnd(const QByteArray& jpeg) {
    return 4 + ((qsizetype(uchar(jpeg[4])) << 8) | uchar(jpeg[5]));
}
qsizetype FirstScan(const QByteArray& jpeg) {
    return jpeg.indexOf(QByteArray("\xFF\xDA", 2));
}

// Bytes no decoder could take for a marker, put where libjpeg expects one.
QByteArray Stray(const QByteArray& jpeg, qsizetype at) {
    return jpeg.left(at) + QByteArray("stray\x01\x02", 7) + jpeg.mid(at);
}

// The file as Qt's own reader decodes it, in the 24-bit form the loader makes.
QImage QtDecoded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    QImage image;
    if (!reader.read(&image))
        qFatal("Qt's reader refuses a reference JPEG");
    return image.convertToFormat(QImage::Format_RGB888);
}

// Rows of pseudo-random samples, so that every block has detail for the coder to keep.
void NoiseRow(int y, uchar* row, int samples) {
    for (int i = 0; i < samples; ++i)
        row[i] = uchar((quint32(i) * 2654435761u + quint32(y) * 40503u) >> 13);
}

bool Near(TColor a, quint32 rgb, int tolerance) {
    const TColor b = FromRgb(rgb);
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

} // namespace

class TestImgLoadSave01 : public QObject {
    Q_OBJECT

private:
    QString PathOf(const QString& name) const { return Dir->filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const;
    QString WriteJpeg(const QString& name, const QImage& image) const;
    QString WriteSmallBmp(const QString& name) const;
    QByteArray JpegBytes(const QImage& image) const;
    void VerifyUnchanged() const;
    // One error box naming the file and the reason; LastError says the same.
    void VerifyRefused(const QString& path, const QString& reason) const;

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<ScriptedDialogs> Script;
    std::unique_ptr<ImageControl> Image;
    std::unique_ptr<TLoadSaveImage> Loader;
    QImage OldPicture;

private slots:
    void init();
    void cleanup();

    void createDefaults_data();
    void createDefaults();
    void trimmedName();
    void blankName_data();
    void blankName();
    void routing_data();
    void routing();
    void unsupportedExtension_data();
    void unsupportedExtension();
    void missingFile_data();
    void missingFile();
    void fileDir_data();
    void fileDir();
    void acceptedBitmaps_data();
    void acceptedBitmaps();
    void monochromeRefused();
    void monochromeRefusedWithoutPanel();
    void colourJpeg();
    void jpegVariants_data();
    void jpegVariants();
    void greyJpeg();
    void wholeJpegs_data();
    void wholeJpegs();
    void wholeRunLengthBitmaps_data();
    void wholeRunLengthBitmaps();
    void notAJpeg_data();
    void notAJpeg();
    void damagedFiles_data();
    void damagedFiles();
    void largePictures_data();
    void largePictures();
    void lastErrorFollowsEachLoad();
    void quietWithoutPanelAndBar();
    void panelAndBarOnJpeg();
    void directCallsRefuseMissingArguments();
    void jpegLoaderGoesByExtension_data();
    void jpegLoaderGoesByExtension();
    void jpegProgress_data();
    void jpegProgress();
    void progressWhileDecoding();
    void pixelFormats_data();
    void pixelFormats();
    void aircraftPicture();
};

QString TestImgLoadSave01::Write(const QString& name, const QByteArray& bytes) const {
    QFile file(PathOf(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
    return file.fileName();
}

QString TestImgLoadSave01::WriteJpeg(const QString& name, const QImage& image) const {
    return Write(name, JpegBytes(image));
}

QByteArray TestImgLoadSave01::JpegBytes(const QImage& image) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 95))
        qFatal("cannot encode a test JPEG");
    return bytes;
}

QString TestImgLoadSave01::WriteSmallBmp(const QString& name) const {
    return Write(
        name, MakeBmp(5, 3, 24, {}, [](int x, int y) { return Primaries[ColourIndex(x, y, 8)]; }));
}

void TestImgLoadSave01::VerifyUnchanged() const {
    QVERIFY(Image->PictureBitmap());
    QCOMPARE(Image->PictureBitmap()->Image(), OldPicture);
}

void TestImgLoadSave01::VerifyRefused(const QString& path, const QString& reason) const {
    QCOMPARE(Script->Calls.size(), size_t(1));
    const ScriptedDialogs::Call& call = Script->Calls.front();
    QCOMPARE(call.What, ScriptedDialogs::Kind::Message);
    QCOMPARE(call.MsgKind, TMsgKind::mtError);
    QCOMPARE(call.Buttons, TMsgButtons::mbOK);
    QCOMPARE(call.Text, Refused + path + QStringLiteral("\r\n") + reason);
    QCOMPARE(Loader->LastError, call.Text);
    VerifyUnchanged();
}

void TestImgLoadSave01::init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    Script = std::make_unique<ScriptedDialogs>();
    Image = std::make_unique<ImageControl>();
    Image->resize(800, 560);
    // A picture that every failure must leave in place.
    Bitmap old(7, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            old.SetPixel(x, y, RGB(10 * x, 20 * y, 99));
    Image->SetPictureBitmap(old);
    OldPicture = Image->PictureBitmap()->Image();
    Loader = std::make_unique<TLoadSaveImage>(*Script, 0, 0);
}

void TestImgLoadSave01::cleanup() {
    Loader.reset();
    Image.reset();
    Script.reset();
    Dir.reset();
}

void TestImgLoadSave01::createDefaults_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::newRow("zeros") << 0 << 0;
    QTest::newRow("ignored values") << 17 << -3;
}

void TestImgLoadSave01::createDefaults() {
    QFETCH(int, a);
    QFETCH(int, b);
    TLoadSaveImage loader(*Script, a, b);
    const QString filter = QStringLiteral("JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg | BMP (*.bmp)|*.bmp");
    QVERIFY(loader.FileDir.isEmpty());
    QVERIFY(loader.OpenDialog && loader.SaveDialog);
    QVERIFY(loader.OpenDialog.get() != loader.SaveDialog.get());
    QCOMPARE(loader.OpenDialog->Filter, filter);
    QCOMPARE(loader.SaveDialog->Filter, filter);
    QCOMPARE(loader.OpenDialog->FilterIndex, 1);
    QCOMPARE(loader.SaveDialog->FilterIndex, 1);
    QVERIFY(!loader.ProgressBar);
    QVERIFY(!loader.StatusPanel);
    QVERIFY(Script->Calls.empty());
}

void TestImgLoadSave01::trimmedName() {
    const QString path = WriteSmallBmp(QStringLiteral("pic.bmp"));
    QVERIFY(Loader->LoadToImage(QStringLiteral(" \t\r\n") + path + QStringLiteral("  \x01"),
                                Image.get()));
    QCOMPARE(Image->PictureBitmap()->Width(), 5);
    QCOMPARE(Image->PictureBitmap()->Pixel(1, 0), FromRgb(Primaries[1]));
    QCOMPARE(Loader->FileDir, Dir->path());
    QVERIFY(Script->Calls.empty());
}

void TestImgLoadSave01::blankName_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("    ");
    QTest::newRow("control characters") << QStringLiteral(" \t\r\n\x1f ");
}

void TestImgLoadSave01::blankName() {
    QFETCH(QString, name);
    Loader->FileDir = QStringLiteral("/kept");
    QVERIFY(!Loader->LoadToImage(name, Image.get()));
    QVERIFY(Script->Calls.empty());
    QCOMPARE(Loader->LastError, QStringLiteral("Не задано имя файла"));
    QCOMPARE(Loader->FileDir, QStringLiteral("/kept"));
    VerifyUnchanged();
}

void TestImgLoadSave01::routing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("jpeg");
    QTest::newRow(".jpeg") << QStringLiteral("a.jpeg") << true;
    QTest::newRow(".JPG") << QStringLiteral("b.JPG") << true;
    QTest::newRow(".Jpg") << QStringLiteral("c.Jpg") << true;
    QTest::newRow(".JpEg") << QStringLiteral("d.JpEg") << true;
    QTest::newRow(".bmp") << QStringLiteral("e.bmp") << false;
    QTest::newRow(".BMP") << QStringLiteral("f.BMP") << false;
    QTest::newRow("dots before .Bmp") << QStringLiteral("g.jpg.Bmp") << false;
}

void TestImgLoadSave01::routing() {
    QFETCH(QString, name);
    QFETCH(bool, jpeg);
    const QString path = jpeg ? WriteJpeg(name, ColourBlocks(48, 32)) : WriteSmallBmp(name);
    Loader->LastError = QStringLiteral("left from an earlier load");
    QVERIFY(Loader->LoadToImage(path, Image.get()));
    QVERIFY(Loader->LastError.isEmpty());
    const Bitmap* bmp = Image->PictureBitmap();
    QVERIFY(bmp);
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    QCOMPARE(bmp->Image().format(), QImage::Format_RGB888);
    QCOMPARE(bmp->Width(), jpeg ? 48 : 5);
    QCOMPARE(bmp->Height(), jpeg ? 32 : 3);
    QCOMPARE(Image->size(), QSize(800, 560));
    QVERIFY(Script->Calls.empty());
}

void TestImgLoadSave01::unsupportedExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow(".png") << QStringLiteral("pic.png") << QStringLiteral(".PNG");
    QTest::newRow("no extension") << QStringLiteral("picture") << QString();
    QTest::newRow("dot in the folder only") << QStringLiteral("shots.d/picture") << QString();
    QTest::newRow("last extension counts")
        << QStringLiteral("pic.bmp.txt") << QStringLiteral(".TXT");
    QTest::newRow("only a to z capitalised")
        << QStringLiteral("pic.jpgé") << QStringLiteral(".JPGé");
    QTest::newRow("bare dot") << QStringLiteral("pic.") << QStringLiteral(".");
}

void TestImgLoadSave01::unsupportedExtension() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    if (name.contains(QLatin1Char('/')))
        QVERIFY(QDir(Dir->path()).mkpath(name.section(QLatin1Char('/'), 0, -2)));
    const QString path = Write(name, JpegBytes(ColourBlocks(16, 16)));
    QVERIFY(!Loader->LoadToImage(path, Image.get()));
    QCOMPARE(Script->Calls.size(), size_t(1));
    const ScriptedDialogs::Call& call = Script->Calls.front();
    QCOMPARE(call.What, ScriptedDialogs::Kind::Message);
    QCOMPARE(call.MsgKind, TMsgKind::mtError);
    QCOMPARE(call.Buttons, TMsgButtons::mbOK);
    QCOMPARE(call.Text, Unsupported + ext);
    QCOMPARE(Loader->LastError, call.Text);
    // The name passed the existence check, so its folder is remembered.
    QCOMPARE(Loader->FileDir, QFileInfo(path).path());
    VerifyUnchanged();
}

void TestImgLoadSave01::missingFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("absent") << QStringLiteral("absent.jpg") << false;
    QTest::newRow("a folder, not a file") << QStringLiteral("folder.bmp") << true;
}

void TestImgLoadSave01::missingFile() {
    QFETCH(QString, name);
    QFETCH(bool, folder);
    if (folder)
        QVERIFY(QDir(Dir->path()).mkdir(name));
    const QString trimmed = PathOf(name);
    Loader->FileDir = QStringLiteral("/kept");
    QVERIFY(
        !Loader->LoadToImage(QStringLiteral("   ") + trimmed + QStringLiteral(" \t"), Image.get()));
    QCOMPARE(Script->Calls.size(), size_t(1));
    const ScriptedDialogs::Call& call = Script->Calls.front();
    QCOMPARE(call.MsgKind, TMsgKind::mtError);
    QCOMPARE(call.Buttons, TMsgButtons::mbOK);
    QCOMPARE(call.Text, NotFound + trimmed);
    QCOMPARE(call.Text.split(QStringLiteral("\r\n")).value(1), trimmed);
    QCOMPARE(Loader->LastError, call.Text);
    QCOMPARE(Loader->FileDir, QStringLiteral("/kept"));
    VerifyUnchanged();
}

void TestImgLoadSave01::fileDir_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::newRow("bare name") << QStringLiteral("pic.bmp") << QString();
    QTest::newRow("current folder") << QStringLiteral("./pic.bmp") << QStringLiteral(".");
    QTest::newRow("subfolder") << QStringLiteral("sub/pic.bmp") << QStringLiteral("sub");
    QTest::newRow("nested") << QStringLiteral("sub/deeper/pic.bmp") << QStringLiteral("sub/deeper");
}

void TestImgLoadSave01::fileDir() {
    QFETCH(QString, name);
    QFETCH(QString, dir);
    QVERIFY(QDir(Dir->path()).mkpath(QStringLiteral("sub/deeper")));
    WriteSmallBmp(QDir::cleanPath(name));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Dir->path()));
    const bool loaded = Loader->LoadToImage(name, Image.get());
    QDir::setCurrent(previous);
    QVERIFY(loaded);
    QCOMPARE(Loader->FileDir, dir);
}

void TestImgLoadSave01::acceptedBitmaps_data() {
    QTest::addColumn<int>("bits");
    QTest::newRow("4 bits, palette") << 4;
    QTest::newRow("8 bits, palette") << 8;
    QTest::newRow("16 bits, 5-5-5") << 16;
    QTest::newRow("24 bits") << 24;
    QTest::newRow("32 bits") << 32;
}

void TestImgLoadSave01::acceptedBitmaps() {
    QFETCH(int, bits);
    // Palette colours that no bit depth could invent on its own.
    const QList<quint32> palette = {0x0A141E, 0xC83C14, 0x28B450, 0x1E64DC, 0xF0E68C, 0x808080};
    const bool indexed = bits <= 8;
    const QList<quint32>& colours = indexed ? palette : Primaries;
    const int count = int(colours.size());
    const QByteArray bytes =
        MakeBmp(7, 5, bits, indexed ? palette : QList<quint32>{}, [&](int x, int y) {
            const quint32 i = ColourIndex(x, y, count);
            if (indexed)
                return i;
            return bits == 16 ? To555(colours[i]) : colours[i];
        });
    QLabel panel(StatusSentinel);
    Loader->StatusPanel = &panel;
    QVERIFY(Loader->LoadToImage(Write(QStringLiteral("pic.bmp"), bytes), Image.get()));
    const Bitmap* bmp = Image->PictureBitmap();
    QVERIFY(bmp);
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    QCOMPARE(bmp->Image().format(), QImage::Format_RGB888);
    QCOMPARE(QSize(bmp->Width(), bmp->Height()), QSize(7, 5));
    // Five-bit channels widen to eight bits by a shift or with the top bits repeated.
    const int tolerance = bits == 16 ? 7 : 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            QVERIFY2(Near(bmp->Pixel(x, y), colours[ColourIndex(x, y, count)], tolerance),
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    QCOMPARE(panel.text(), Loaded);
    QVERIFY(Script->Calls.empty());
}

void TestImgLoadSave01::monochromeRefused() {
    const QByteArray bytes =
        MakeBmp(9, 3, 1, {0x000000, 0xFFFFFF}, [](int x, int y) { return quint32((x + y) % 2); });
    QLabel panel(StatusSentinel);
    Loader->StatusPanel = &panel;
    const QString path = Write(QStringLiteral("mono.bmp"), bytes);
    QVERIFY(!Loader->LoadToImage(path, Image.get()));
    QCOMPARE(panel.text(),
             QStringLiteral(" ОШИБКА! Недопустимый формат ( pf1bit ) пикселя в файле"));
    VerifyRefused(path, MonoFormat);
}

// The console attaches no status panel; its user learns of the refusal from the box.
void TestImgLoadSave01::monochromeRefusedWithoutPanel() {
    const QByteArray bytes =
        MakeBmp(8, 2, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return quint32(x % 2); });
    const QString path = Write(QStringLiteral("mono.BMP"), bytes);
    QVERIFY(!Loader->LoadToImage(path, Image.get()));
    VerifyRefused(path, MonoFormat);
}

void TestImgLoadSave01::colourJpeg() {
    const QImage source = ColourBlocks(64, 48);
    QVERIFY(Loader->LoadToImage(WriteJpeg(QStringLiteral("colour.jpg"), source), Image.get()));
    const Bitmap* bmp = Image->PictureBitmap();
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    QCOMPARE(bmp->Image().format(), QImage::Format_RGB888);
    QCOMPARE(QSize(bmp->Width(), bmp->Height()), source.size());
    // Block centres survive the lossy coding closely.
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            const int x = bx * 16 + 8;
            const int y = by * 16 + 8;
            QVERIFY2(Near(bmp->Pixel(x, y), source.pixel(x, y) & 0xFFFFFF, 24),
                     qPrintable(QStringLiteral("block %1,%2").arg(bx).arg(by)));
        }
}

void TestImgLoadSave01::jpegVariants_data() {
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<bool>("optimized");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("progressive scans") << true << false << QByteArray();
    QTest::newRow("optimised tables") << false << true << QByteArray();
    QTest::newRow("bytes after the end marker") << false << false << QByteArray("\0\0trailer", 9);
}

void TestImgLoadSave01::jpegVariants() {
    QFETCH(bool, progressive);
    QFETCH(bool, optimized);
    QFETCH(QByteArray, tail);
    const QImage source = ColourBlocks(48, 48);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    writer.setOptimizedWrite(optimized);
    QVERIFY(writer.write(source));
    if (progressive) // several scans, each with its own start-of-scan marker
        QVERIFY(bytes.count(QByteArray("\xFF\xDA", 2)) > 1);
    QVERIFY(Loader->LoadToImage(Write(QStringLiteral("v.jpg"), bytes + tail), Image.get()));
    const Bitmap* bmp = Image->PictureBitmap();
    QCOMPARE(QSize(bmp->Width(), bmp->Height()), source.size());
    QVERIFY(Near(bmp->Pixel(24, 24), source.pixel(24, 24) & 0xFFFFFF, 24));
}

void TestImgLoadSave01::greyJpeg() {
    QImage grey(40, 24, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar(x < 20 ? 60 : 200);
    const QString path = WriteJpeg(QStringLiteral("grey.jpg"), grey);
    QImageReader probe(path);
    QCOMPARE(probe.imageFormat(), QImage::Format_Grayscale8); // really a one-channel JPEG

    QVERIFY(Loader->LoadToImage(path, Image.get()));
    const Bitmap* bmp = Image->PictureBitmap();
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    QCOMPARE(bmp->Image().format(), QImage::Format_RGB888);
    QCOMPARE(QSize(bmp->Width(), bmp->Height()), grey.size());
    const TColor dark = bmp->Pixel(5, 12);
    const TColor light = bmp->Pixel(34, 12);
    QCOMPARE(GetRValue(dark), GetGValue(dark));
    QCOMPARE(GetGValue(dark), GetBValue(dark));
    QVERIFY(Near(dark, 0x3C3C3C, 6));
    QVERIFY(Near(light, 0xC8C8C8, 6));
}

// Pictures the decoder reads whole load pixel for pixel as Qt's reader decodes the complete
// file: libjpeg passes over stray bytes before a marker and a missing end marker, and so must
// the loader. The same table pins the colours of every colour space against Qt's.
void TestImgLoadSave01::wholeJpegs_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("reference"); // the complete file Qt's reader decodes

    const QByteArray aircraft = AircraftJpeg();
    const QByteArray noEnd = aircraft.left(aircraft.size() - 2);
    QVERIFY(aircraft.endsWith("\xFF\xD9"));
    QTest::newRow("aircraft picture") << aircraft << aircraft;
    QTest::newRow("aircraft picture without its end marker") << noEnd << aircraft;
    QTest::newRow("stray bytes after the first segment")
        << Stray(aircraft, FirstSegmentEnd(aircraft)) << aircraft;
    QTest::newRow("stray bytes before the scan")
        << Stray(aircraft, FirstScan(aircraft)) << aircraft;
    QTest::newRow("stray bytes and no end marker")
        << Stray(noEnd, FirstSegmentEnd(noEnd)) << aircraft;

    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    QVERIFY(writer.write(QtDecoded(aircraft)));
    QTest::newRow("progressive, without its end marker")
        << progressive.left(progressive.size() - 2) << progressive;

    const auto noise = [](J_COLOR_SPACE space, int samples) {
        TJpegLayout layout;
        layout.Width = 61; // not a whole number of blocks
        layout.Height = 37;
        layout.Space = space;
        return EncodeJpeg(layout, [samples](int y, uchar* row) { NoiseRow(y, row, 61 * samples); });
    };
    QTest::newRow("colour") << noise(JCS_RGB, 3) << noise(JCS_RGB, 3);
    QTest::newRow("grey") << noise(JCS_GRAYSCALE, 1) << noise(JCS_GRAYSCALE, 1);
    QTest::newRow("CMYK") << noise(JCS_CMYK, 4) << noise(JCS_CMYK, 4);
    TJpegLayout restarts;
    restarts.Width = 64;
    restarts.Height = 64;
    restarts.RestartRows = 1;
    const QByteArray withRestarts =
        EncodeJpeg(restarts, [](int y, uchar* row) { NoiseRow(y, row, 64 * 3); });
    QVERIFY(withRestarts.contains("\xFF\xD0"));
    QTest::newRow("restart markers") << withRestarts << withRestarts;
    TJpegLayout separate;
    separate.SeparateScans = true;
    const QByteArray separateScans =
        EncodeJpeg(separate, [](int y, uchar* row) { NoiseRow(y, row, 16 * 3); });
    QCOMPARE(separateScans.count(QByteArray("\xFF\xDA", 2)), 3);
    QTest::newRow("a scan for each component") << separateScans << separateScans;
}

void TestImgLoadSave01::wholeJpegs() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, reference);
    QLabel panel(StatusSentinel);
    Loader->StatusPanel = &panel;
    QVERIFY(Loader->LoadToImage(Write(QStringLiteral("whole.jpg"), content), Image.get()));
    const Bitmap* bmp = Image->PictureBitmap();
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    QCOMPARE(bmp->Image(), QtDecoded(reference));
    QCOMPARE(panel.text(), Loaded);
    QVERIFY(Loader->LastError.isEmpty());
    QVERIFY(Script->Calls.empty());
}

// Run-length bitmaps whose stream brings every row, or ends the picture by its own mark.
void TestImgLoadSave01::wholeRunLengthBitmaps_data() {
    QTest::addColumn<bool>("fourBits");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("codedRows"); // rows from the bottom that the stream paints
    const auto index = [](int x, int y) { return quint32((x / 3 + y) % 4); };
    for (bool fourBits : {false, true}) {
        const char* depth = fourBits ? "RLE4: " : "RLE8: ";
        QTest::addRow("%severy row, end of bitmap", depth)
            << fourBits << RleStream(20, 40, fourBits, index, 40, true) << 40;
        QTest::addRow("%severy row, no end of bitmap", depth)
            << fourBits << RleStream(20, 40, fourBits, index, 40, false) << 40;
        QTest::addRow("%slast row without its end of line", depth)
            << fourBits << RleStream(20, 40, fourBits, index, 40, false).chopped(2) << 40;
        QTest::addRow("%send of bitmap after 10 rows", depth)
            << fourBits << RleStream(20, 40, fourBits, index, 10, true) << 10;
        QTest::addRow("%sdelta past the last row", depth)
            << fourBits
            << RleStream(20, 40, fourBits, index, 25, false) + QByteArray("\0\2\0\50", 4) << 25;
    }
}

void TestImgLoadSave01::wholeRunLengthBitmaps() {
    QFETCH(bool, fourBits);
    QFETCH(QByteArray, stream);
    QFETCH(int, codedRows);
    const QList<quint32> palette = {0x102030, 0xC83C14, 0x28B450, 0x1E64DC};
    const QString path =
        Write(QStringLiteral("rle.bmp"), RleBmp(20, 40, fourBits, palette, stream));
    QVERIFY(Loader->LoadToImage(path, Image.get()));
    QVERIFY(Script->Calls.empty());
    const Bitmap* bmp = Image->PictureBitmap();
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    QCOMPARE(QSize(bmp->Width(), bmp->Height()), QSize(20, 40));
    for (int y = 40 - codedRows; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            QVERIFY2(bmp->Pixel(x, y) == FromRgb(palette[int((x / 3 + y) % 4)]),
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
}

void TestImgLoadSave01::notAJpeg_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ColourBlocks(16, 16).save(&buffer, "PNG");
    QTest::newRow("PNG named .jpg") << QStringLiteral("png.jpg") << png;
    QTest::newRow("text named .jpeg")
        << QStringLiteral("notes.jpeg") << QByteArray("just some words\r\n");
    QTest::newRow("bitmap named .JPG")
        << QStringLiteral("bitmap.JPG")
        << MakeBmp(4, 4, 24, {}, [](int, int) { return quint32(0x336699); });
}

void TestImgLoadSave01::notAJpeg() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QLabel panel(StatusSentinel);
    Loader->StatusPanel = &panel;
    const QString path = Write(name, content);
    QVERIFY(!Loader->LoadToImage(path, Image.get()));
    VerifyRefused(path, NotJpeg);
    QCOMPARE(panel.text(), QStringLiteral(" ОШИБКА! ") + NotJpeg);
    QCOMPARE(Loader->FileDir, Dir->path());
}

void TestImgLoadSave01::damagedFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, 0xFF000000 | quint32((x * 7919 + y * 104729) * 2654435761u));
    const QByteArray jpeg = JpegBytes(noise);
    const QByteArray bmp24 =
        MakeBmp(9, 6, 24, {}, [](int x, int y) { return Primaries[ColourIndex(x, y, 8)]; });

    // The frame header's height and width sit 5 and 7 bytes after the SOF0 marker; 60000 is
    // within the format's range but far past what the loader holds.
    QByteArray hugeJpeg = jpeg;
    const qsizetype sof = hugeJpeg.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    for (int k : {5, 7}) {
        hugeJpeg[sof + k] = char(0xEA);
        hugeJpeg[sof + k + 1] = char(0x60);
    }

    QByteArray garbageJpeg("\xFF\xD8", 2);
    for (int i = 0; i < 500; ++i)
        garbageJpeg.append(char((i * 37 + 11) & 0xFF));

    QByteArray garbageBmp("BM");
    for (int i = 0; i < 200; ++i)
        garbageBmp.append(char((i * 53 + 5) & 0xFF));

    QByteArray wrongDataOffset = bmp24;
    wrongDataOffset[10] = char(0xF0);
    wrongDataOffset[11] = char(0xFF);

    QTest::newRow("empty .jpg") << QStringLiteral("empty.jpg") << QByteArray() << NotJpeg;
    QTest::newRow("empty .bmp") << QStringLiteral("empty.bmp") << QByteArray() << NotBmp;
    QTest::newRow("JPEG cut in half")
        << QStringLiteral("half.jpg") << jpeg.left(jpeg.size() / 2) << Incomplete;
    QTest::newRow("JPEG cut in its headers")
        << QStringLiteral("head.jpg") << jpeg.left(40) << Incomplete;
    QTest::newRow("JPEG of 60000 x 60000")
        << QStringLiteral("huge.jpg") << hugeJpeg
        << TooLarge + QStringLiteral("60000 x 60000") + SizeLimits;
    QTest::newRow("garbage after a JPEG start")
        << QStringLiteral("garbage.jpg") << garbageJpeg << NotJpeg;
    QTest::newRow("bitmap missing its last bytes")
        << QStringLiteral("short.bmp") << bmp24.left(bmp24.size() - 10) << Incomplete;
    QTest::newRow("bitmap missing one padding byte")
        << QStringLiteral("pad.bmp") << bmp24.chopped(1) << Incomplete;
    QTest::newRow("bitmap headers only")
        << QStringLiteral("headers.bmp") << bmp24.left(54) << Incomplete;
    QTest::newRow("bitmap of 100000 x 100000 (24 bits)")
        << QStringLiteral("huge24.bmp") << BmpHeaders(100000, 100000, 24, 0, 30000000u)
        << TooLarge + QStringLiteral("100000 x 100000") + SizeLimits;
    QTest::newRow("bitmap of 100000 x 100000 (8 bits)")
        << QStringLiteral("huge8.bmp") << BmpHeaders(100000, -100000, 8, 0, 10000000u)
        << TooLarge + QStringLiteral("100000 x 100000") + SizeLimits;
    QTest::newRow("bitmap of width 0")
        << QStringLiteral("narrow.bmp") << BmpHeaders(0, 4, 24, 0, 0) + QByteArray(16, '\0')
        << Damaged;
    // Its header claims more bytes of header than the file holds.
    QTest::newRow("garbage after BM") << QStringLiteral("garbage.bmp") << garbageBmp << Incomplete;
    QTest::newRow("pixel data offset past the end")
        << QStringLiteral("offset.bmp") << wrongDataOffset << Incomplete;
    QTest::newRow("JPEG named .bmp") << QStringLiteral("jpeg.bmp") << jpeg << NotBmp;

    // Image data that is really missing, though Qt's readers decode these files and fill in
    // grey, black or stale memory for what is not there.
    const QByteArray aircraft = AircraftJpeg();
    const QByteArray cutScan = aircraft.left(aircraft.size() * 2 / 3);
    QTest::newRow("aircraft scan data cut") << QStringLiteral("cut.jpg") << cutScan << Incomplete;
    QTest::newRow("scan data cut, then an end marker")
        << QStringLiteral("cutend.jpg") << cutScan + QByteArray("\xFF\xD9", 2) << Incomplete;
    // Qt's reader logs only the first of libjpeg's warnings, here the one about stray bytes.
    QTest::newRow("stray bytes, then scan data cut")
        << QStringLiteral("straycut.jpg") << Stray(cutScan, FirstSegmentEnd(cutScan)) << Incomplete;

    TJpegLayout progressiveLayout;
    progressiveLayout.Width = 64;
    progressiveLayout.Height = 48;
    progressiveLayout.Progressive = true;
    const QByteArray progressive =
        EncodeJpeg(progressiveLayout, [](int y, uchar* row) { NoiseRow(y, row, 64 * 3); });
    const qsizetype lastScan = progressive.lastIndexOf(QByteArray("\xFF\xDA", 2));
    QVERIFY(lastScan > FirstScan(progressive));
    QTest::newRow("progressive without its last scan")
        << QStringLiteral("scans.jpg") << progressive.left(lastScan) << Incomplete;
    TJpegLayout separate;
    separate.SeparateScans = true;
    const QByteArray separateScans =
        EncodeJpeg(separate, [](int y, uchar* row) { NoiseRow(y, row, 16 * 3); });
    QTest::newRow("no scan for the last component")
        << QStringLiteral("comp.jpg")
        << separateScans.left(separateScans.lastIndexOf(QByteArray("\xFF\xDA", 2))) << Incomplete;
    QTest::newRow("progressive without its last scan, with an end marker")
        << QStringLiteral("scansend.jpg") << progressive.left(lastScan) + "\xFF\xD9" << Incomplete;

    TJpegLayout restartLayout;
    restartLayout.Width = 64;
    restartLayout.Height = 64;
    restartLayout.RestartRows = 1;
    QByteArray lostRestart =
        EncodeJpeg(restartLayout, [](int y, uchar* row) { NoiseRow(y, row, 64 * 3); });
    const qsizetype restart = lostRestart.indexOf(QByteArray("\xFF\xD1", 2));
    QVERIFY(restart > 0);
    lostRestart.remove(restart, 2);
    QTest::newRow("a restart marker lost") << QStringLiteral("rst.jpg") << lostRestart << Damaged;

    const QList<quint32> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const auto index = [](int x, int y) { return quint32((x / 3 + y) % 4); };
    for (bool fourBits : {false, true}) {
        const char* depth = fourBits ? "RLE4" : "RLE8";
        QTest::addRow("%s missing 30 of its 40 rows", depth)
            << QStringLiteral("rows.bmp")
            << RleBmp(20, 40, fourBits, palette, RleStream(20, 40, fourBits, index, 10, false))
            << Incomplete;
        // An absolute run of five pixels (escape 0, count 5) whose file ends after two bytes
        // of them: five in RLE8, three in RLE4 are needed.
        const QByteArray absolute =
            RleStream(20, 40, fourBits, index, 39, false) + QByteArray("\0\5\1\2", 4);
        QTest::addRow("%s cut inside an absolute run", depth)
            << QStringLiteral("abs.bmp") << RleBmp(20, 40, fourBits, palette, absolute)
            << Incomplete;
        QByteArray topDown =
            RleBmp(20, 40, fourBits, palette, RleStream(20, 40, fourBits, index, 40, true));
        qToLittleEndian<qint32>(-40, topDown.data() + 22);
        QTest::addRow("%s of a top-down picture", depth)
            << QStringLiteral("topdown.bmp") << topDown << Damaged;
    }
}

void TestImgLoadSave01::damagedFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QLabel panel(StatusSentinel);
    QProgressBar bar;
    Loader->StatusPanel = &panel;
    Loader->ProgressBar = &bar;
    const QString path = Write(name, content);
    QVERIFY(!Loader->LoadToImage(path, Image.get()));
    VerifyRefused(path, reason);
    QCOMPARE(panel.text(), QStringLiteral(" ОШИБКА! ") + reason);
}

// Pictures past Qt's default allocation limit of 128 MB for its decoded image, made cheap to
// write: a JPEG of large plain areas, a run-length bitmap of long runs.
void TestImgLoadSave01::largePictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<quint32>("left");
    QTest::addColumn<quint32>("right");

    TJpegLayout layout;
    layout.Width = 6000; // Qt decodes colour into 32 bits: 137 MB
    layout.Height = 6000;
    const QByteArray jpeg = EncodeJpeg(layout, [](int, uchar* row) {
        for (int x = 0; x < 6000; ++x) {
            const bool left = x < 3000;
            row[3 * x] = left ? 200 : 20;
            row[3 * x + 1] = 40;
            row[3 * x + 2] = left ? 20 : 200;
        }
    });
    QTest::newRow("JPEG of 6000 x 6000")
        << QStringLiteral("big.jpg") << jpeg << QSize(6000, 6000) << 0xC82814u << 0x1428C8u;

    // Qt decodes run lengths into 8 bits: 137 MB.
    const QByteArray row = RleStream(
        12000, 1, false, [](int x, int) { return x < 6000 ? 1u : 2u; }, 1, false);
    const QByteArray rle =
        RleBmp(12000, 12000, false, {0x000000, 0xC82814, 0x1428C8}, row.repeated(12000));
    QTest::newRow("RLE8 bitmap of 12000 x 12000")
        << QStringLiteral("big.bmp") << rle << QSize(12000, 12000) << 0xC82814u << 0x1428C8u;
}

void TestImgLoadSave01::largePictures() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QFETCH(quint32, left);
    QFETCH(quint32, right);
    const QString path = Write(name, content);
    content.clear();
    QVERIFY(Loader->LoadToImage(path, Image.get()));
    QVERIFY(Script->Calls.empty());
    const Bitmap* bmp = Image->PictureBitmap();
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    QCOMPARE(QSize(bmp->Width(), bmp->Height()), size);
    for (const QPoint p : {QPoint(5, 5), QPoint(5, size.height() - 5)})
        QVERIFY(Near(bmp->Pixel(p.x(), p.y()), left, 4));
    for (const QPoint p :
         {QPoint(size.width() - 5, 5), QPoint(size.width() - 5, size.height() - 5)})
        QVERIFY(Near(bmp->Pixel(p.x(), p.y()), right, 4));
    Image->ClearPicture();
}

// The reason of the last refusal stays until the next load, and a load that succeeds clears
// it; each refusal shows its own box once.
void TestImgLoadSave01::lastErrorFollowsEachLoad() {
    const QString missing = PathOf(QStringLiteral("absent.bmp"));
    const QString cut = Write(QStringLiteral("cut.jpg"), AircraftJpeg().left(20000));
    const QString whole = WriteSmallBmp(QStringLiteral("whole.bmp"));
    QVERIFY(!Loader->LoadToImage(missing, Image.get()));
    QCOMPARE(Loader->LastError, NotFound + missing);
    QVERIFY(!Loader->LoadToImage(cut, Image.get()));
    QCOMPARE(Loader->LastError, Refused + cut + QStringLiteral("\r\n") + Incomplete);
    QCOMPARE(Script->MessageTexts(), QStringList({NotFound + missing, Loader->LastError}));
    QVERIFY(Loader->LoadToImage(whole, Image.get()));
    QVERIFY(Loader->LastError.isEmpty());
    QCOMPARE(Script->Calls.size(), size_t(2));
}

void TestImgLoadSave01::quietWithoutPanelAndBar() {
    for (const QString& path : {WriteJpeg(QStringLiteral("a.jpg"), ColourBlocks(32, 16)),
                                WriteSmallBmp(QStringLiteral("b.bmp"))}) {
        Image->SetPictureBitmap(Bitmap(3, 3));
        QVERIFY(Loader->LoadToImage(path, Image.get()));
        QVERIFY(Image->PictureBitmap()->Width() != 3);
        QCOMPARE(Loader->FileDir, Dir->path());
        QVERIFY(!Loader->StatusPanel);
        QVERIFY(!Loader->ProgressBar);
        QCOMPARE(Loader->OpenDialog->Filter, TLoadSaveImage::PictureFilter);
        QCOMPARE(Loader->SaveDialog->Filter, TLoadSaveImage::PictureFilter);
        QCOMPARE(Loader->OpenDialog->FilterIndex, 1);
        QCOMPARE(Loader->SaveDialog->FilterIndex, 1);
    }
    QVERIFY(Script->Calls.empty());
}

void TestImgLoadSave01::panelAndBarOnJpeg() {
    QLabel panel(StatusSentinel);
    QProgressBar bar;
    bar.setRange(0, 7);
    bar.setValue(3);
    Loader->StatusPanel = &panel;
    Loader->ProgressBar = &bar;
    QVERIFY(Loader->LoadToImage(WriteJpeg(QStringLiteral("p.jpeg"), ColourBlocks(20, 20)),
                                Image.get()));
    QCOMPARE(panel.text(), Loaded);
    QCOMPARE(bar.maximum(), 100);
    QCOMPARE(bar.value(), 0);
}

void TestImgLoadSave01::directCallsRefuseMissingArguments() {
    const QString jpeg = WriteJpeg(QStringLiteral("d.jpg"), ColourBlocks(16, 16));
    const QString bmp = WriteSmallBmp(QStringLiteral("d.bmp"));
    // Without a control or a name there is nothing to tell the user; the caller gets the
    // reason.
    const QString noControl = QStringLiteral("Нет элемента для изображения");
    const QString noName = QStringLiteral("Не задано имя файла");
    QVERIFY(!Loader->LoadJpegToImage(jpeg, nullptr));
    QCOMPARE(Loader->LastError, noControl);
    QVERIFY(!Loader->LoadBmpToImage(bmp, nullptr));
    QCOMPARE(Loader->LastError, noControl);
    QVERIFY(!Loader->LoadToImage(jpeg, nullptr));
    QCOMPARE(Loader->LastError, noControl);
    QVERIFY(!Loader->LoadJpegToImage(QString(), Image.get()));
    QCOMPARE(Loader->LastError, noName);
    QVERIFY(!Loader->LoadBmpToImage(QString(), Image.get()));
    QCOMPARE(Loader->LastError, noName);
    QVERIFY(Script->Calls.empty());
    VerifyUnchanged();
    // The format loaders themselves trust the name they are given.
    QVERIFY(Loader->LoadBmpToImage(bmp, Image.get()));
    QCOMPARE(Image->PictureBitmap()->Width(), 5);
    QVERIFY(Loader->LoadJpegToImage(jpeg, Image.get()));
    QCOMPARE(Image->PictureBitmap()->Width(), 16);
    QVERIFY(Script->Calls.empty());
}

// The JPEG loader picks its decoder by the name, as LoadToImage does: JPEG bytes under
// another extension are not a JPEG picture to it.
void TestImgLoadSave01::jpegLoaderGoesByExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loads");
    QTest::newRow(".jpg") << QStringLiteral("x.jpg") << true;
    QTest::newRow(".JPEG") << QStringLiteral("x.JPEG") << true;
    QTest::newRow(".bmp") << QStringLiteral("x.bmp") << false;
    QTest::newRow(".png") << QStringLiteral("x.png") << false;
    QTest::newRow("no extension") << QStringLiteral("jpg") << false;
}

void TestImgLoadSave01::jpegLoaderGoesByExtension() {
    QFETCH(QString, name);
    QFETCH(bool, loads);
    QLabel panel(StatusSentinel);
    Loader->StatusPanel = &panel;
    const QString path = WriteJpeg(name, ColourBlocks(24, 16));
    QCOMPARE(Loader->LoadJpegToImage(path, Image.get()), loads);
    if (loads) {
        QVERIFY(Script->Calls.empty());
        QCOMPARE(Image->PictureBitmap()->Width(), 24);
        QCOMPARE(panel.text(), Loaded);
    } else {
        VerifyRefused(path, NotJpeg);
        QCOMPARE(panel.text(), QStringLiteral(" ОШИБКА! ") + NotJpeg);
    }
}

void TestImgLoadSave01::jpegProgress_data() {
    QTest::addColumn<TJPEGProgressStage>("stage");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::newRow("starting") << TJPEGProgressStage::psStarting << 37 << 0 << 100;
    QTest::newRow("running") << TJPEGProgressStage::psRunning << 42 << 42 << 50;
    QTest::newRow("running to the end") << TJPEGProgressStage::psRunning << 50 << 50 << 50;
    QTest::newRow("ending") << TJPEGProgressStage::psEnding << 100 << 0 << 50;
}

void TestImgLoadSave01::jpegProgress() {
    QFETCH(TJPEGProgressStage, stage);
    QFETCH(int, percent);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QProgressBar bar;
    bar.setRange(0, 50);
    bar.setValue(20);
    TJPEGService service;
    service.ProgressBar = &bar;
    service.JpegProgress(nullptr, stage, percent);
    QCOMPARE(bar.value(), value);
    QCOMPARE(bar.maximum(), maximum);
}

// The bar follows the decoder through the file, from 0 up to 100, and goes back to 0.
void TestImgLoadSave01::progressWhileDecoding() {
    QProgressBar bar;
    bar.setRange(0, 7);
    bar.setValue(3);
    QList<int> values;
    connect(&bar, &QProgressBar::valueChanged, this, [&values](int v) { values.append(v); });
    Loader->ProgressBar = &bar;
    QVERIFY(Loader->LoadToImage(Write(QStringLiteral("p.jpg"), AircraftJpeg()), Image.get()));
    QVERIFY2(values.size() > 10, qPrintable(QStringLiteral("%1 values").arg(values.size())));
    QCOMPARE(values.front(), 0);
    QCOMPARE(values.back(), 0);
    const QList<int> running = values.mid(1, values.size() - 2);
    QVERIFY(std::is_sorted(running.begin(), running.end()));
    QVERIFY(running.front() > 0);
    QCOMPARE(running.back(), 100);
}

void TestImgLoadSave01::pixelFormats_data() {
    QTest::addColumn<TPixelFormat>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("device") << TPixelFormat::pfDevice << QStringLiteral("pfDevice") << true;
    QTest::newRow("1") << TPixelFormat::pf1bit << QStringLiteral("pf1bit") << false;
    QTest::newRow("4") << TPixelFormat::pf4bit << QStringLiteral("pf4bit") << true;
    QTest::newRow("8") << TPixelFormat::pf8bit << QStringLiteral("pf8bit") << true;
    QTest::newRow("15") << TPixelFormat::pf15bit << QStringLiteral("pf15bit") << true;
    QTest::newRow("16") << TPixelFormat::pf16bit << QStringLiteral("pf16bit") << true;
    QTest::newRow("24") << TPixelFormat::pf24bit << QStringLiteral("pf24bit") << true;
    QTest::newRow("32") << TPixelFormat::pf32bit << QStringLiteral("pf32bit") << true;
    QTest::newRow("custom") << TPixelFormat::pfCustom << QStringLiteral("pfCustom") << false;
}

void TestImgLoadSave01::pixelFormats() {
    QFETCH(TPixelFormat, format);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    Bitmap bmp(4, 4);
    bmp.SetPixelFormat(format);
    QCOMPARE(bmp.PixelFormat(), format);
    QCOMPARE(TLoadSaveImage::PixelFormatName(bmp), name);
    QCOMPARE(TLoadSaveImage::IsSupportedPixelFormat(bmp), accepted);
}

// The picture the build renders for the console: the full control size, 24 bits, and pale
// where the speed and altitude rings stand, so that they stay readable.
void TestImgLoadSave01::aircraftPicture() {
    QVERIFY(Loader->LoadToImage(QStringLiteral(WL_AIRCRAFT_PICTURE), Image.get()));
    const Bitmap* bmp = Image->PictureBitmap();
    QCOMPARE(QSize(bmp->Width(), bmp->Height()), QSize(800, 560));
    QCOMPARE(bmp->PixelFormat(), TPixelFormat::pf24bit);
    for (const QPoint corner : {QPoint(50, 350), QPoint(50, 200)})
        for (int y = corner.y(); y < corner.y() + 110; y += 5)
            for (int x = corner.x(); x < corner.x() + 110; x += 5) {
                const TColor c = bmp->Pixel(x, y);
                QVERIFY2(GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200,
                         qPrintable(QStringLiteral("dark pixel at %1,%2").arg(x).arg(y)));
            }
    QVERIFY(Script->Calls.empty());
}

QTEST_MAIN(TestImgLoadSave01)
#include "tst_imgloadsave01.moc"
