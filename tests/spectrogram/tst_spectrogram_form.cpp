// The spectrogram window under the offscreen platform: its strips and controls, hiding a strip,
// the cursor readout, the followed harmonic, and the PNG and CSV exports through scripted
// dialogs.

#include "AmplitudeScale.h"
#include "Dialogs.h"
#include "SlidingSpectra.h"
#include "SpectrogramFixture.h"
#include "SpectrogramForm.h"
#include "SpectrogramStrip.h"
#include "TextFormat.h"
#include "ValueText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace sgram_fixture;

class TestSpectrogramForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stripsShowTheTones();
    void hiddenStripLeavesNoHole();
    void cursorReadsTimeFrequencyAndValue();
    void followedHarmonicIsMarked();
    void pictureExport();
    void matrixExport();

private:
    // Sensor 0 (T = 20 ms) carries 4 units at harmonic 3, sensor 1 (T = 10 ms) 30 at harmonic 7.
    void Feed(int readings);
    QPoint PictureAt(const TSpectrogramStrip* strip, int harmonic, int fromBottom) const;

    std::unique_ptr<ScriptedDialogs> Dialogs;
    std::unique_ptr<TSpectrogramForm> Form;
    static constexpr std::int64_t Start = 1'800'000'000'000; // ms since the epoch
};

void TestSpectrogramForm::init() {
    Dialogs = std::make_unique<ScriptedDialogs>();
    Form = std::make_unique<TSpectrogramForm>(*Dialogs);
}

void TestSpectrogramForm::cleanup() {
    Form.reset();
    Dialogs.reset();
}

void TestSpectrogramForm::Feed(int readings) {
    const std::int64_t first = Form->Spectra().Readings();
    for (std::int64_t j = first; j < first + readings; ++j)
        Form->AddReading(ToneReading({{0, 3, 4}, {1, 7, 30}}, j), Start + 20 * j);
}

QPoint TestSpectrogramForm::PictureAt(const TSpectrogramStrip* strip, int harmonic,
                                      int fromBottom) const {
    const QRect r = strip->PictureRect();
    return {r.left() + harmonic * TStripPicture::BinWidth + 1, r.bottom() - fromBottom};
}

// Hidden at first, titled; six strips; once shown, each new set of spectra adds a row whose
// colour at the tone's harmonic is the tone's amplitude on the scale, in dB as in linear.
void TestSpectrogramForm::stripsShowTheTones() {
    QVERIFY(!Form->isVisible());
    QCOMPARE(Form->windowTitle(), QStringLiteral("Спектрограмма"));
    QCOMPARE(Form->StripCount(), 6);
    Feed(401 + 20); // three sets of spectra while hidden
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Feed(10);
    const TSpectrogramStrip* strip = Form->findChild<TSpectrogramStrip*>(QStringLiteral("Strip0"));
    QVERIFY(strip);
    QCOMPARE(strip->Picture().Filled(), 4);
    const QImage& picture = strip->Picture().Image();
    const TScaleRange linear{0, 10};
    const int bottom = picture.height() - 1;
    QCOMPARE(picture.pixelIndex(3 * TStripPicture::BinWidth, bottom), int(ColourIndex(linear, 4)));
    QCOMPARE(picture.pixelIndex(3 * TStripPicture::BinWidth, bottom - 3),
             int(ColourIndex(linear, 4)));
    QCOMPARE(picture.pixelIndex(5 * TStripPicture::BinWidth, bottom), 0);

    Form->findChild<QComboBox*>(QStringLiteral("cbScale"))->setCurrentIndex(1); // dB
    const TScaleRange db{20 - 120, 20};
    QCOMPARE(strip->Picture().Image().pixelIndex(3 * TStripPicture::BinWidth, bottom),
             int(ColourIndex(db, 20 * std::log10(4.0))));
    const TSpectrogramStrip* strip1 = Form->Strip(1);
    QCOMPARE(strip1->Picture().Image().pixelIndex(7 * TStripPicture::BinWidth, bottom),
             int(ColourIndex({40 - 120, 40}, 20 * std::log10(30.0))));
}

// A strip hidden by its box leaves its place to the next one; shown again, it is drawn from the
// history, with the rows that came meanwhile.
void TestSpectrogramForm::hiddenStripLeavesNoHole() {
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Feed(401);
    TSpectrogramStrip* s1 = Form->Strip(1);
    TSpectrogramStrip* s2 = Form->Strip(2);
    const QPoint place1 = s1->pos();
    QVERIFY(s2->pos() != place1);
    Form->findChild<QCheckBox*>(QStringLiteral("chkStrip1"))->click();
    QTest::qWait(1); // the layout moves the strips
    QVERIFY(s1->isHidden());
    QCOMPARE(s2->pos(), place1);
    Feed(30);
    QCOMPARE(s1->Picture().Filled(), 1); // not drawn while hidden
    Form->findChild<QCheckBox*>(QStringLiteral("chkStrip1"))->click();
    QVERIFY(!s1->isHidden());
    QCOMPARE(s1->Picture().Filled(), 4);
    QCOMPARE(s1->pos(), place1);
}

// Over the picture the cursor reads the row's time, the harmonic's nominal frequency (the
// console's readout of the same harmonic) and the amplitude; over the panel the newest value,
// the peak and the average.
void TestSpectrogramForm::cursorReadsTimeFrequencyAndValue() {
    SetDecimalSeparator(QLatin1Char('.'));
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Feed(401 + 10);
    TSpectrogramStrip* strip = Form->Strip(0);
    QTest::mouseMove(strip, PictureAt(strip, 3, 1)); // the first row, at 401 readings
    const QString time =
        QDateTime::fromMSecsSinceEpoch(Start + 20 * 400).toString(QStringLiteral("HH:mm:ss.zzz"));
    const QString readout = Form->findChild<QLabel*>(QStringLiteral("lbCursor"))->text();
    QCOMPARE(readout, QStringLiteral("Виброметр 0: ") + time +
                          QStringLiteral(";  150 Hz (гармоника 3);  4 ньют."));
    QTest::mouseMove(strip, PictureAt(strip, 3, 2)); // no spectrum there yet
    QCOMPARE(Form->findChild<QLabel*>(QStringLiteral("lbCursor"))->text(), QString());
    const QRect panel = strip->PanelRect();
    QTest::mouseMove(Form->Strip(1), QPoint(panel.left() + 7 * 3 + 1, panel.center().y()));
    QCOMPARE(Form->findChild<QLabel*>(QStringLiteral("lbCursor"))->text(),
             QStringLiteral("Виброметр 1: 700 Hz (гармоника 7);  сейчас 30 ньют.;  пик 30 ньют.;  "
                            "среднее 30 ньют."));
    ResetDecimalSeparator();
}

// The console's followed harmonic is marked on its sensor's strip only, in the console's cursor
// colour above the picture.
void TestSpectrogramForm::followedHarmonicIsMarked() {
    Form->SetFollowedHarmonic(0, 3);
    QCOMPARE(Form->Strip(0)->FollowedHarmonic(), 3);
    QCOMPARE(Form->Strip(1)->FollowedHarmonic(), -1);
    const QImage shot = Form->Strip(0)->grab().toImage();
    const QPoint mark = PictureAt(Form->Strip(0), 3, 0);
    QCOMPARE(shot.pixelColor(mark.x(), Form->Strip(0)->PictureRect().top() - 3),
             QColor(255, 50, 50));
    Form->SetFollowedHarmonic(1, 12);
    QCOMPARE(Form->Strip(0)->FollowedHarmonic(), -1);
    QCOMPARE(Form->Strip(1)->FollowedHarmonic(), 12);
    Form->SetFollowedHarmonic(7, 3); // altitude has no strip
    QCOMPARE(Form->Strip(1)->FollowedHarmonic(), -1);
}

// The picture goes to a PNG file named in the picture dialog (".png" added); an existing file is
// replaced only on a yes to the overwrite question; a file that cannot be written says so.
void TestSpectrogramForm::pictureExport() {
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Feed(401);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("strips"));
    Dialogs->AnswerText(name);
    Form->findChild<QPushButton*>(QStringLiteral("btnSavePng"))->click();
    QImage saved(name + QStringLiteral(".png"));
    QCOMPARE(saved.size(), Form->ShownPicture().size());
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
             Form->ShownPicture().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(Dialogs->Calls.front().Filter, QStringLiteral("PNG files (*.png)|*.PNG"));

    QFile::resize(name + QStringLiteral(".png"), 3);
    Dialogs->AnswerText(name + QStringLiteral(".png"));
    Dialogs->AnswerResult(TModalResult::mrNo);
    Form->btnSavePngClick();
    QCOMPARE(Dialogs->MessageTexts().last(),
             QStringLiteral("ТАКОЙ ФАЙЛ УЖЕ СУЩЕСТВУЕТ! \r\nПЕРЕЗАПИСАТЬ ФАЙЛ : strips.png"));
    QCOMPARE(QFileInfo(name + QStringLiteral(".png")).size(), 3);
    Dialogs->AnswerText(name + QStringLiteral(".png"));
    Dialogs->AnswerResult(TModalResult::mrYes);
    Form->btnSavePngClick();
    QVERIFY(!QImage(name + QStringLiteral(".png")).isNull());

    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/a.png"));
    Dialogs->AnswerText(nowhere);
    Form->btnSavePngClick();
    QCOMPARE(Dialogs->Calls.back().MsgKind, TMsgKind::mtError);
    QCOMPARE(Dialogs->MessageTexts().last(),
             QStringLiteral("Ошибка при сохранении файла: \r\n") + nowhere);
}

// A strip's CSV: the header "time" and the frequencies in Hz, one line per kept set of spectra
// with its local time and every harmonic's value on the scale shown, '.' as the decimal point
// whatever the user's separator, lines ending in CR LF.
void TestSpectrogramForm::matrixExport() {
    SetDecimalSeparator(QLatin1Char(','));
    Feed(401 + 10);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("v1.csv"));
    Dialogs->AnswerText(name);
    Form->Strip(1)->CsvButton()->click();
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, and nothing after the last CR LF
    QVERIFY(lines[0].startsWith("time,0,100,200,300,"));
    QVERIFY(lines[0].endsWith(",10000\r"));
    QCOMPARE(lines[0].count(','), 101);
    const TSpectraHistory& h = Form->Spectra().History();
    for (int row = 0; row < 2; ++row) {
        const QList<QByteArray> fields = lines[row + 1].chopped(1).split(',');
        QCOMPARE(fields.size(), 102);
        QCOMPARE(fields[0], QDateTime::fromMSecsSinceEpoch(h.Time(row))
                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                .toUtf8());
        for (int n = 0; n < 101; ++n) {
            std::string expected;
            AppendDoubleText(expected, h.Values(row, 1)[n]);
            QCOMPARE(fields[n + 1], QByteArray::fromStdString(expected));
        }
        QVERIFY(std::abs(fields[8].toDouble() - 30) < 1e-9);
    }
    QVERIFY(lines[3].isEmpty());

    Form->findChild<QComboBox*>(QStringLiteral("cbScale"))->setCurrentIndex(1); // dB
    Dialogs->AnswerText(name);
    Dialogs->AnswerResult(TModalResult::mrYes);
    Form->btnCsvClick(1);
    QCOMPARE(Dialogs->MessageTexts().last(), QStringLiteral("Уже существует файл с именем:\r\n") +
                                                 name +
                                                 QStringLiteral("\r\nЗаменить его на новый?"));
    QFile replaced(name); // a new file in the old one's place
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    const QList<QByteArray> again = replaced.readAll().split('\n');
    QVERIFY(std::abs(again[1].split(',')[8].toDouble() - 20 * std::log10(30.0)) < 1e-9);
    ResetDecimalSeparator();
}

QTEST_MAIN(TestSpectrogramForm)
#include "tst_spectrogram_form.moc"
