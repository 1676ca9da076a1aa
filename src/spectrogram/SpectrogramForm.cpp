/*
 * Joins the engine of sliding spectra to its controls and strips. Each reading goes to the engine,
 * and the strips are told only when it has added a history row. Changes of step, window or scale
 * end in RebuildStrips, while the check boxes only hide strips and lay out the grid again. The
 * engine must exist before the controls and strips are built, since both read their channels from
 * it.
 */
#include "SpectrogramForm.h"

#include "SensorTable.h"
#include "SlidingSpectra.h"
#include "SpectrogramStrip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int StripColumns = 3;

} // namespace

TSpectrogramForm::TSpectrogramForm(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), Dlg(dialogs),
      Engine(std::make_unique<TSlidingSpectra>(dialogs)) {
    setObjectName(QStringLiteral("SpectrogramForm"));
    setWindowTitle(QStringLiteral("Спектрограмма"));
    auto* layout = new QVBoxLayout(this);
    // Ties the window to its layout's size hint, so it shrinks or grows as strips are hidden or
    // shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    BuildControls();
    BuildStrips();
    lbCursor = new QLabel(this);
    lbCursor->setObjectName(QStringLiteral("lbCursor"));
    lbCursor->setMinimumHeight(18);
    layout->addWidget(lbCursor);
}

TSpectrogramForm::~TSpectrogramForm() = default;

void TSpectrogramForm::BuildControls() {
    auto* row = new QHBoxLayout;
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    row->addWidget(new QLabel(QStringLiteral("Шаг, отсчётов:"), this));
    seStep = new QSpinBox(this);
    seStep->setObjectName(QStringLiteral("seStep"));
    seStep->setRange(1, TSlidingSpectra::MaxStep);
    seStep->setValue(Engine->Step());
    // A step applies when it is entered whole (Return, or the focus leaving) or stepped by the
    // arrows; typing 25 would otherwise start the history afresh at 2 on the way.
    seStep->setKeyboardTracking(false);
    row->addWidget(seStep);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Окно:"), this));
    cbWindow = new QComboBox(this);
    cbWindow->setObjectName(QStringLiteral("cbWindow"));
    // The order of the items is the numbering of TWindowFunction, since cbWindowChange casts the
    // index; the scale's list below depends on TAmplitudeScale in the same way.
    cbWindow->addItems({QStringLiteral("Прямоугольное"), QStringLiteral("Ханна"),
                        QStringLiteral("Flat-top (HFT95)")});
    row->addWidget(cbWindow);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Шкала:"), this));
    cbScale = new QComboBox(this);
    cbScale->setObjectName(QStringLiteral("cbScale"));
    cbScale->addItems({QStringLiteral("Линейная"), QStringLiteral("dB"),
                       QStringLiteral("Спектральная плотность мощности")});
    row->addWidget(cbScale);
    row->addSpacing(12);
    for (int c = 0; c < Engine->Channels(); ++c) {
        const int sensor = Engine->Sensor(c);
        QCheckBox* box = new QCheckBox(SensorTable[std::size_t(sensor)].Name, this);
        box->setObjectName(QStringLiteral("chkStrip%1").arg(sensor));
        // Checked before the signal is connected: chkStripClick would otherwise run now and use a
        // strip that BuildStrips has yet to make.
        box->setChecked(true);
        row->addWidget(box);
        chkStrips[std::size_t(c)] = box;
        connect(box, &QCheckBox::toggled, this, [this, c](bool on) { chkStripClick(c, on); });
    }
    row->addStretch();
    btnSavePng = new QPushButton(QStringLiteral("Сохранить PNG…"), this);
    btnSavePng->setObjectName(QStringLiteral("btnSavePng"));
    row->addWidget(btnSavePng);
    connect(seStep, &QSpinBox::valueChanged, this, &TSpectrogramForm::seStepChange);
    connect(cbWindow, &QComboBox::currentIndexChanged, this, &TSpectrogramForm::cbWindowChange);
    connect(cbScale, &QComboBox::currentIndexChanged, this, &TSpectrogramForm::cbScaleChange);
    connect(btnSavePng, &QPushButton::clicked, this, &TSpectrogramForm::btnSavePngClick);
}

void TSpectrogramForm::BuildStrips() {
    PanelStrips = new QWidget(this);
    PanelStrips->setObjectName(QStringLiteral("PanelStrips"));
    StripGrid = new QGridLayout(PanelStrips);
    StripGrid->setContentsMargins(0, 0, 0, 0);
    StripGrid->setSpacing(4);
    layout()->addWidget(PanelStrips);
    for (int c = 0; c < Engine->Channels() && c < int(Strips.size()); ++c) {
        auto* strip =
            new TSpectrogramStrip(*Engine, c, TSlidingSpectra::DefaultVisibleRows, PanelStrips);
        // The label is created after the strips; the lambda captures this and looks lbCursor up
        // only when called.
        strip->OnReadout = [this](const QString& text) { lbCursor->setText(text); };
        connect(strip->CsvButton(), &QToolButton::clicked, this, [this, c] { btnCsvClick(c); });
        Strips[std::size_t(c)] = strip;
    }
    // Makes the engine's peak and average span as many rows as the pictures have. The first strip
    // speaks for them all, so there must be at least one channel.
    Engine->SetVisibleRows(Strips[0]->Picture().Rows());
    LayOutStrips();
}

void TSpectrogramForm::LayOutStrips() {
    // The strips shown fill the grid in the sensors' order, so that a hidden one leaves no hole.
    int place = 0;
    for (TSpectrogramStrip* strip : Strips) {
        if (!strip)
            continue;
        // Taken out first, so that no strip holds two cells. With strip 1 hidden, strip 5 becomes
        // place 4: row 1, column 1.
        StripGrid->removeWidget(strip);
        // Tests isHidden, not isVisible: while the window itself is closed no strip is visible,
        // yet those not switched off still need their cells.
        if (strip->isHidden())
            continue;
        StripGrid->addWidget(strip, place / StripColumns, place % StripColumns);
        ++place;
    }
}

void TSpectrogramForm::RebuildStrips() {
    for (TSpectrogramStrip* strip : Strips)
        if (strip)
            strip->SetScale(ScaleKind);
}

void TSpectrogramForm::AddReading(const TReading& reading) {
    AddReading(reading, QDateTime::currentMSecsSinceEpoch());
}

void TSpectrogramForm::AddReading(const TReading& reading, std::int64_t timeMs) {
    // At the default step nine readings in ten end here once the window is full.
    if (!Engine->AddReading(reading, timeMs))
        return;
    for (TSpectrogramStrip* strip : Strips)
        if (strip)
            strip->AddNewest();
}

void TSpectrogramForm::SetFollowedHarmonic(int sensor, int harmonic) {
    // The other strips get -1, which clears a mark left from the sensor followed before.
    for (TSpectrogramStrip* strip : Strips)
        if (strip)
            strip->SetFollowedHarmonic(Engine->Sensor(strip->Channel()) == sensor ? harmonic : -1);
}

void TSpectrogramForm::seStepChange(int value) {
    // SetStep also returns true for the step already set, so the strips are then refreshed with
    // the history intact.
    if (Engine->SetStep(value))
        RebuildStrips();
}

void TSpectrogramForm::cbWindowChange(int index) {
    // A combo box reports -1 when nothing is selected, which must not reach the cast.
    if (index < 0 || index > int(TWindowFunction::FlatTop))
        return;
    Engine->SetWindow(TWindowFunction(index));
    RebuildStrips(); // the scale's density takes the window's noise bandwidth
}

void TSpectrogramForm::cbScaleChange(int index) {
    if (index < 0 || index > int(TAmplitudeScale::Psd))
        return;
    // The engine is not involved: the history holds plain amplitudes, so rows already kept can be
    // shown on the new scale.
    ScaleKind = TAmplitudeScale(index);
    RebuildStrips();
}

void TSpectrogramForm::chkStripClick(int channel, bool shown) {
    TSpectrogramStrip* strip = Strip(channel);
    // Must come before LayOutStrips, which reads the hidden state. The engine goes on computing a
    // hidden strip's channel, so its history has no gap when it returns.
    strip->setVisible(shown);
    LayOutStrips();
}
