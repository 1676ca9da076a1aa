// The picture export: the name the file gets, the overwrite question, the JPEG it writes, and
// names or disks that take no file.

#include "FileSizeLimit.h"
#include "ScopeSnapshot.h"
#include "SpectrumFixture.h"
#include "TestFiles.h"

#include "Dialogs.h"
#include "TextFormat.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// The mean difference of two pictures of one size, over every channel of every pixel: a JPEG of
// a picture stays within a few levels of it, another picture does not.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size())
        return 1e9;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}

// What a file holds as a picture: its format and its pixels; a null image when it holds none.
struct Decoded {
    QByteArray Format;
    QImage Picture;
};

Decoded Decode(const QString& name) {
    QImageReader reader(name);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    return {format, reader.read()};
}

const QString Filter = QStringLiteral("Graphics files (*.jpg)|*.JPG");

QString OverwriteQuestion(const QString& fileName) {
    return QStringLiteral("ТАКОЙ ФАЙЛ УЖЕ СУЩЕСТВУЕТ! \r\nПЕРЕЗАПИСАТЬ ФАЙЛ : ") + fileName;
}

} // namespace

class TestSpectrImage : public QObject {
    Q_OBJECT

private slots:
    void init() {
        SetDecimalSeparator(QLatin1Char('.'));
        Dlg = std::make_unique<ScriptedDialogs>();
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        F = std::make_unique<ScopeFixture>(*Dlg);
        F->Scope->SetSpectrum(PeakSpectrum());
        F->Scope->SelectHarmonic(7);
    }
    void cleanup() {
        F.reset();
        Dir.reset();
        Dlg.reset();
        ResetDecimalSeparator();
    }

    void fileNames_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "scope"
                                      << "scope.jpg";
        QTest::newRow("jpg kept") << "scope.jpg"
                                  << "scope.jpg";
        QTest::newRow("JPG kept") << "scope.JPG"
                                  << "scope.JPG";
        QTest::newRow("Jpg kept") << "scope.Jpg"
                                  << "scope.Jpg";
        QTest::newRow("jpeg gets .jpg") << "scope.jpeg"
                                        << "scope.jpeg.jpg";
        QTest::newRow("other extension") << "scope.png"
                                         << "scope.png.jpg";
        QTest::newRow("dot in the folder only") << "sub.d/scope"
                                                << "sub.d/scope.jpg";
    }
    void fileNames() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QVERIFY(QDir(Dir->path()).mkdir(QStringLiteral("sub.d")));
        Dlg->AnswerText(Dir->filePath(chosen));
        Item("mSaveImgToFile")->trigger();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1)); // no question for a new file
        QCOMPARE(Dlg->Calls[0].What, ScriptedDialogs::Kind::SavePicture);
        QCOMPARE(Dlg->Calls[0].Filter, Filter);
        QCOMPARE(Dlg->Calls[0].Initial, QString());
        const Decoded file = Decode(Dir->filePath(written));
        QCOMPARE(file.Format, QByteArray("jpeg"));
        QCOMPARE(file.Picture.size(), QSize(797, 301));
        if (chosen != written)
            QVERIFY(!QFile::exists(Dir->filePath(chosen)));
    }

    // The file is the picture the user sees, not another.
    void writtenAsShown() {
        const QImage shown = F->ShownImage();
        Dlg->AnswerText(Dir->filePath(QStringLiteral("scope")));
        Item("mSaveImgToFile")->trigger();
        const QImage written = Decode(Dir->filePath(QStringLiteral("scope.jpg"))).Picture;
        QCOMPARE(written.size(), shown.size());
        QVERIFY2(MeanDifference(written, shown) < 3,
                 qPrintable(QString::number(MeanDifference(written, shown))));
    }

    // A status message is the whole picture, and that is what is written.
    void messagePicture() {
        F->Scope->SetSpectrum(TArrSpectr()); // refused: the red message alone
        const QImage message = F->ShownImage();
        ScopeFixture spectrum(*Dlg);
        spectrum.Scope->SetSpectrum(PeakSpectrum());
        const double apart = MeanDifference(message, spectrum.ShownImage());

        Dlg->AnswerText(Dir->filePath(QStringLiteral("message.jpg")));
        Item("mSaveImgToFile")->trigger();
        const QImage written = Decode(Dir->filePath(QStringLiteral("message.jpg"))).Picture;
        const double near = MeanDifference(written, message);
        QVERIFY2(near < 1 && near < apart / 4,
                 qPrintable(QStringLiteral("%1 against %2").arg(near).arg(apart)));
        // The red text is there.
        int red = 0;
        for (int y = 279; y <= 299; ++y)
            for (int x = 53; x < 400; ++x) {
                const QColor c = written.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100 && c.blue() < 100 ? 1 : 0;
            }
        QVERIFY(red > 20);
    }

    void overwriteQuestion_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes replaces") << "old.jpg"
                                      << "old.jpg" << int(TModalResult::mrYes);
        QTest::newRow("No keeps") << "old.jpg"
                                  << "old.jpg" << int(TModalResult::mrNo);
        QTest::newRow("asked for the name with .jpg added") << "old"
                                                            << "old.jpg" << int(TModalResult::mrNo);
    }
    void overwriteQuestion() {
        QFETCH(QString, chosen);
        QFETCH(QString, existing);
        QFETCH(int, answer);
        const QString path = Dir->filePath(existing);
        QVERIFY(WriteAll(path, "keep"));
        Dlg->AnswerText(Dir->filePath(chosen));
        Dlg->AnswerResult(TModalResult(answer));
        Item("mSaveImgToFile")->trigger();
        QCOMPARE(Dlg->Calls.size(), std::size_t(2)); // nothing shown after the question
        QCOMPARE(Dlg->Calls[1].What, ScriptedDialogs::Kind::Message);
        QCOMPARE(Dlg->Calls[1].MsgKind, TMsgKind::mtWarning);
        QCOMPARE(Dlg->Calls[1].Buttons, TMsgButtons::mbYesNo);
        QCOMPARE(Dlg->Calls[1].Text, OverwriteQuestion(existing)); // the name without its folder
        if (TModalResult(answer) == TModalResult::mrYes)
            QCOMPARE(Decode(path).Picture.size(), QSize(797, 301));
        else
            QCOMPARE(ReadAll(path), QByteArray("keep"));
        QCOMPARE(QDir(Dir->path()).entryList(QDir::Files), QStringList{existing});
    }

    void cancelled() {
        const ScopeSnapshot before(*F->Scope);
        Dlg->AnswerCancel();
        Item("mSaveImgToFile")->trigger();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QCOMPARE(QDir(Dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE_SCOPE(*F->Scope, before);
    }

    // A name that takes no file ends the export without a word; the scope and the next export
    // go on as before. (Folder permissions do not stop root, who may run these tests; a folder
    // that is a file or that is not there stops anyone.)
    void nameThatTakesNoFile_data() {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("folder is a file") << "plain/scope.jpg";
        QTest::newRow("no such folder") << "missing/scope.jpg";
        QTest::newRow("a folder of that name") << "folder.jpg";
    }
    void nameThatTakesNoFile() {
        QFETCH(QString, chosen);
        QVERIFY(WriteAll(Dir->filePath(QStringLiteral("plain")), "plain"));
        QVERIFY(QDir(Dir->path()).mkdir(QStringLiteral("folder.jpg")));
        const ScopeSnapshot before(*F->Scope);
        Dlg->AnswerText(Dir->filePath(chosen));
        Item("mSaveImgToFile")->trigger();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QCOMPARE(QDir(Dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("plain")});
        QCOMPARE(ReadAll(Dir->filePath(QStringLiteral("plain"))), QByteArray("plain"));
        QCOMPARE_SCOPE(*F->Scope, before);

        Dlg->AnswerText(Dir->filePath(QStringLiteral("next")));
        Item("mSaveImgToFile")->trigger();
        QCOMPARE(Decode(Dir->filePath(QStringLiteral("next.jpg"))).Picture.size(), QSize(797, 301));
    }

    // A disk that fills up while the picture is written leaves no half-written picture: a new
    // name gets no file, a replaced file stays as it was.
    void fullDisk_data() {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("new file") << false;
        QTest::newRow("replacing a file") << true;
    }
    void fullDisk() {
        QFETCH(bool, replacing);
        const QString path = Dir->filePath(QStringLiteral("scope.jpg"));
        if (replacing)
            QVERIFY(WriteAll(path, "keep"));
        Dlg->AnswerText(path);
        if (replacing)
            Dlg->AnswerResult(TModalResult::mrYes);
        {
            const FileSizeLimit limit(2048); // the picture is some tens of KB
            QVERIFY(limit.Active);
            Item("mSaveImgToFile")->trigger();
        }
        QCOMPARE(Dlg->Calls.size(), std::size_t(replacing ? 2 : 1));
        const QStringList left = QDir(Dir->path()).entryList(QDir::Files | QDir::Hidden);
        if (replacing) {
            QCOMPARE(left, QStringList{QStringLiteral("scope.jpg")});
            QCOMPARE(ReadAll(path), QByteArray("keep"));
        } else {
            QCOMPARE(left, QStringList());
        }
    }

    // SaveImageAs itself writes a JPEG whatever the name, and returns its failures.
    void saveImageAs() {
        const QString png = Dir->filePath(QStringLiteral("scope.png"));
        QVERIFY(TSpectrScope::SaveImageAs(png, F->Scope->Image));
        QCOMPARE(Decode(png).Format, QByteArray("jpeg"));
        QVERIFY(!TSpectrScope::SaveImageAs(Dir->filePath(QStringLiteral("missing/a.jpg")),
                                           F->Scope->Image));
        QVERIFY(!TSpectrScope::SaveImageAs(Dir->filePath(QStringLiteral("b.jpg")), nullptr));
        QVERIFY(!QFile::exists(Dir->filePath(QStringLiteral("b.jpg"))));
    }

private:
    QAction* Item(const char* name) {
        return TSpectrScope::FindPopupItem(F->Scope->Menu.get(), QString::fromLatin1(name));
    }

    std::unique_ptr<ScriptedDialogs> Dlg;
    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<ScopeFixture> F;
};

QTEST_MAIN(TestSpectrImage)
#include "tst_spectrimage.moc"
