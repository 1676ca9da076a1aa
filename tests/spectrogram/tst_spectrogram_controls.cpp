// The spectrogram window's controls under the offscreen platform: the colour legend labels
// round numbers on every scale, the step between spectra applies once it is typed in whole,
// not at each key, and what the window shows after rows scrolled in one by one is what it
// paints afresh.

#include "AmplitudeScale.h"
#include "Dialogs.h"
#include "SlidingSpectra.h"
#include "SpectrogramFixture.h"
#include "SpectrogramForm.h"
#include "SpectrogramStrip.h"
#include "WindowFunctions.h"

#include <QComboBox>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(TWindowFunction)
Q_DECLARE_METATYPE(TAmplitudeScale)

namespace {

// Step is 1, 2 or 5 times a power of ten.
bool IsRoundStep(double step) {
    if (!(step > 0))
        return false;
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / power;
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (std::abs(mantissa - m) < 1e-9 * m)
            return true;
    return false;
}

QString Listed(const std::vector<double>& values) {
    QStringList texts;
    for (const double v : values)
        texts << QString::number(v, 'g', 17);
    return texts.join(QStringLiteral(", "));
}

} // namespace

class TestSpectrogramControls : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void legendLabelsRoundNumbers_data();
    void legendLabelsRoundNumbers();
    void stepAppliesWhenTypedInWhole();
    void scrolledPictureIsThePaintedOne();

private:
    std::unique_ptr<ScriptedDialogs> Dialogs;
    std::unique_ptr<TSpectrogramForm> Form;
};

void TestSpectrogramControls::init() {
    Dialogs = std::make_unique<ScriptedDialogs>();
    Form = std::make_unique<TSpectrogramForm>(*Dialogs);
}

void TestSpectrogramControls::cleanup() {
    Form.reset();
    Dialogs.reset();
}

void TestSpectrogramControls::legendLabelsRoundNumbers_data() {
    QTest::addColumn<TAmplitudeScale>("scale");
    QTest::addColumn<TWindowFunction>("window");
    const auto rect = TWindowFunction::Rectangular;
    QTest::newRow("linear") << TAmplitudeScale::Linear << rect;
    QTest::newRow("dB") << TAmplitudeScale::Decibel << rect;
    QTest::newRow("PSD, rectangular") << TAmplitudeScale::Psd << rect;
    QTest::newRow("PSD, Hann") << TAmplitudeScale::Psd << TWindowFunction::Hann;
    QTest::newRow("PSD, flat-top") << TAmplitudeScale::Psd << TWindowFunction::FlatTop;
}

// On every strip (each sensor its own range): at least two labels, all inside the range, one
// round step apart, on multiples of that step, and none missing at either end.
void TestSpectrogramControls::legendLabelsRoundNumbers() {
    QFETCH(TAmplitudeScale, scale);
    QFETCH(TWindowFunction, window);
    Form->cbWindowChange(int(window));
    Form->cbScaleChange(int(scale));
    for (int c = 0; c < Form->StripCount(); ++c) {
        const TSpectrogramStrip* strip = Form->Strip(c);
        const TScaleRange& range = strip->Picture().Range();
        const std::vector<double> values = strip->LegendValues();
        const QString seen = QStringLiteral("strip %1, range %2 … %3: %4")
                                 .arg(c)
                                 .arg(range.Low, 0, 'g', 17)
                                 .arg(range.High, 0, 'g', 17)
                                 .arg(Listed(values));
        QVERIFY2(values.size() >= 2, qPrintable(seen));
        const double step = values[1] - values[0];
        QVERIFY2(IsRoundStep(step), qPrintable(seen));
        const double slack = 1e-9 * step;
        QVERIFY2(values.front() >= range.Low - slack && values.front() - step < range.Low,
                 qPrintable(seen));
        QVERIFY2(values.back() <= range.High + slack && values.back() + step > range.High,
                 qPrintable(seen));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double multiple = values[i] / step;
            QVERIFY2(std::abs(multiple - std::round(multiple)) < 1e-9, qPrintable(seen));
            if (i > 0)
                QVERIFY2(std::abs(values[i] - values[i - 1] - step) <= slack, qPrintable(seen));
        }
    }
}

// Typing "25" over the step passes through 2 on the way: the step stays as it was until the
// number is entered, then takes it once.
void TestSpectrogramControls::stepAppliesWhenTypedInWhole() {
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    auto* step = Form->findChild<QSpinBox*>(QStringLiteral("seStep"));
    QVERIFY(step);
    QCOMPARE(Form->Spectra().Step(), TSlidingSpectra::DefaultStep);
    step->setFocus();
    step->selectAll();
    QTest::keyClick(step, Qt::Key_2);
    QCOMPARE(Form->Spectra().Step(), TSlidingSpectra::DefaultStep);
    QTest::keyClick(step, Qt::Key_5);
    QCOMPARE(Form->Spectra().Step(), TSlidingSpectra::DefaultStep);
    QTest::keyClick(step, Qt::Key_Return);
    QCOMPARE(Form->Spectra().Step(), 25);
    // The arrows step at once, as they always did.
    QTest::keyClick(step, Qt::Key_Up);
    QCOMPARE(Form->Spectra().Step(), 26);
}

// Rows come in scrolled, some painted one by one and some several before a paint, across
// clock labels; then the window's pixels (its backing store, as a display shows them) are
// those it paints afresh.
void TestSpectrogramControls::scrolledPictureIsThePaintedOne() {
    using namespace sgram_fixture;
    Form->seStepChange(1);
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    const std::int64_t start = 1'800'000'000'000;
    std::int64_t j = 0;
    auto feed = [&](int readings) {
        for (int i = 0; i < readings; ++i, ++j)
            Form->AddReading(ToneReading({{0, 3, 4}, {1, 7.5, 30}, {2, 12, 1}}, j),
                             start + 20 * j + 7 * ((j * j) % 50));
    };
    feed(TSlidingSpectra::WindowSize);
    QApplication::processEvents();
    int rows = 1;
    for (int round = 0; round < 40; ++round) {
        feed(1 + round % 3);
        rows += 1 + round % 3;
        if (round % 4 != 3)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    QCOMPARE(Form->Strip(0)->Picture().Filled(), rows);
    const QImage shown =
        Form->screen()->grabWindow(Form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    for (int c = 0; c < Form->StripCount(); ++c) {
        TSpectrogramStrip* strip = Form->Strip(c);
        const QImage painted = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect place(strip->mapTo(Form.get(), QPoint(0, 0)), strip->size());
        QCOMPARE(shown.copy(place), painted);
    }
}

QTEST_MAIN(TestSpectrogramControls)
#include "tst_spectrogram_controls.moc"
