// The picture loader against real files in a temporary folder: routing by extension, the
// error boxes, the BMP and JPEG paths, the status texts and refusal of damaged files.

#include "BmpBytes.h"
#include "Dialogs.h"
#include "ImageControl.h"
#include "ImgLoadSave01.h"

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
    void monochromeRefusedQuietly();
    void colourJpeg();
    void jpegVariants_data();
    void jpegVariants();
    void greyJpeg();
    void notAJpeg_data();
    void notAJpeg();
    void damagedFiles_data();
    void damagedFiles();
    void quietWithoutPanelAndBar();
    void panelAndBarOnJpeg();
    void directCallsRefuseMissingArguments();
    void jpegLoaderGoesByExtension_data();
    void jpegLoaderGoesByExtension();
    void jpegProgress_data();
    void jpegProgress();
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
    Loader = std::make_unique<TLoadSaveImage>(0, 0);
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
    TLoadSaveImage loader(a, b);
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
    QVERIFY(Loader->LoadToImage(path, Image.get()));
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
    QVERIFY(!Loader->LoadToImage(Write(QStringLiteral("mono.bmp"), bytes), Image.get()));
    QCOMPARE(panel.text(),
             QStringLiteral(" ОШИБКА! Недопустимый формат ( pf1bit ) пикселя в файле"));
    QVERIFY(Script->Calls.empty());
    VerifyUnchanged();
}

void TestImgLoadSave01::monochromeRefusedQuietly() {
    const QByteArray bytes =
        MakeBmp(8, 2, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return quint32(x % 2); });
    QVERIFY(!Loader->LoadToImage(Write(QStringLiteral("mono.BMP"), bytes), Image.get()));
    QVERIFY(Script->Calls.empty());
    VerifyUnchanged();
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
    QVERIFY(Script->Calls.empty());
    QCOMPARE(panel.text(), StatusSentinel);
    QCOMPARE(Loader->FileDir, Dir->path());
    VerifyUnchanged();
}

void TestImgLoadSave01::damagedFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, 0xFF000000 | quint32((x * 7919 + y * 104729) * 2654435761u));
    const QByteArray jpeg = JpegBytes(noise);
    const QByteArray bmp24 =
        MakeBmp(9, 6, 24, {}, [](int x, int y) { return Primaries[ColourIndex(x, y, 8)]; });

    // The frame header's height and width sit 5 and 7 bytes after the SOF0 marker; 60000 is
    // within the format's range but far past what a reader should allocate.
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

    QTest::newRow("empty .jpg") << QStringLiteral("empty.jpg") << QByteArray();
    QTest::newRow("empty .bmp") << QStringLiteral("empty.bmp") << QByteArray();
    QTest::newRow("JPEG cut in half") << QStringLiteral("half.jpg") << jpeg.left(jpeg.size() / 2);
    QTest::newRow("JPEG without its end marker")
        << QStringLiteral("noend.jpg") << jpeg.left(jpeg.size() - 2);
    QTest::newRow("JPEG cut in its headers") << QStringLiteral("head.jpg") << jpeg.left(40);
    QTest::newRow("JPEG of 60000 x 60000") << QStringLiteral("huge.jpg") << hugeJpeg;
    QTest::newRow("garbage after a JPEG start") << QStringLiteral("garbage.jpg") << garbageJpeg;
    QTest::newRow("bitmap missing its last bytes")
        << QStringLiteral("short.bmp") << bmp24.left(bmp24.size() - 10);
    QTest::newRow("bitmap headers only") << QStringLiteral("headers.bmp") << bmp24.left(54);
    QTest::newRow("bitmap of 100000 x 100000 (24 bits)")
        << QStringLiteral("huge24.bmp") << BmpHeaders(100000, 100000, 24, 0, 30000000u);
    QTest::newRow("bitmap of 100000 x 100000 (8 bits)")
        << QStringLiteral("huge8.bmp") << BmpHeaders(100000, -100000, 8, 0, 10000000u);
    QTest::newRow("bitmap of width 0")
        << QStringLiteral("narrow.bmp") << BmpHeaders(0, 4, 24, 0, 0) + QByteArray(16, '\0');
    QTest::newRow("garbage after BM") << QStringLiteral("garbage.bmp") << garbageBmp;
    QTest::newRow("pixel data offset past the end")
        << QStringLiteral("offset.bmp") << wrongDataOffset;
    QTest::newRow("JPEG named .bmp") << QStringLiteral("jpeg.bmp") << jpeg;
}

void TestImgLoadSave01::damagedFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QLabel panel(StatusSentinel);
    QProgressBar bar;
    Loader->StatusPanel = &panel;
    Loader->ProgressBar = &bar;
    QVERIFY(!Loader->LoadToImage(Write(name, content), Image.get()));
    QVERIFY(Script->Calls.empty());
    QCOMPARE(panel.text(), StatusSentinel);
    VerifyUnchanged();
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
    QVERIFY(!Loader->LoadJpegToImage(jpeg, nullptr));
    QVERIFY(!Loader->LoadBmpToImage(bmp, nullptr));
    QVERIFY(!Loader->LoadToImage(jpeg, nullptr));
    QVERIFY(!Loader->LoadJpegToImage(QString(), Image.get()));
    QVERIFY(!Loader->LoadBmpToImage(QString(), Image.get()));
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
    QVERIFY(Script->Calls.empty());
    if (loads) {
        QCOMPARE(Image->PictureBitmap()->Width(), 24);
        QCOMPARE(panel.text(), Loaded);
    } else {
        QCOMPARE(panel.text(), StatusSentinel);
        VerifyUnchanged();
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
