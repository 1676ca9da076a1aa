// The spectrogram window's controls under the offscreen platform: the colour legend labels
// round numbers on every scale, and the step between spectra applies once it is typed in
// whole, not at each key.

#include "AmplitudeScale.h"
#include "Dialogs.h"
#include "SlidingSpectra.h"
#include "SpectrogramForm.h"
#include "SpectrogramStrip.h"
#include "WindowFunctions.h"

#include <QComboBox>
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

QTEST_MAIN(TestSpectrogramControls)
#include "tst_spectrogram_controls.moc"
