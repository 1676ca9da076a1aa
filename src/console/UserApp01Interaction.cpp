// The user's interaction with the console: clicks on the picture, the gauges' popup menu, the
// sensor list, the floating oscillograph and the controls of the harmonic history.

#include "UserApp01Main.h"

#include "TextFormat.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace {

// An amplitude maximum at or below this leaves nothing to fit a scale to.
constexpr Extended SmallestAmplitude = 0.000001L;
constexpr int FloatingOscWidth = 300;
constexpr int FloatingOscHeight = 200;

} // namespace

void TUserApp01Form::Image1MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    StaticText3->setText(" " + QString::number(X));
    StaticText4->setText(" " + QString::number(Y));
    Image1->AutoPopup = false;

    if (Button == TMouseButton::mbRight) {
        // The menu opens for this click only on a gauge.
        PopupSensor = FindScopeAt(X, Y);
        if (PopupSensor >= 0)
            Image1->AutoPopup = true;
        return;
    }
    if (Button != TMouseButton::mbLeft)
        return;
    if (!(Shift & ssAlt)) {
        const std::int32_t hit = FindScopeAt(X, Y);
        if (hit >= 0)
            SelectSensor(hit);
        return;
    }
    // Alt-click moves the open floating oscillograph to the clicked point; the next one opens
    // there too. The selection stays.
    if (!FloatingOsc)
        return;
    FloatingOsc.reset();
    const QPoint p = ImageToFormPoint(X, Y);
    OscRect = Rect(p.x(), p.y(), p.x() + FloatingOscWidth, p.y() + FloatingOscHeight);
    OpenFloatingOscillograph();
}

void TUserApp01Form::OpenFloatingOscillograph() {
    // A point near the picture's right or bottom edge, or a place stored for a larger window,
    // would leave most of it outside the window, out of reach: it is moved in just enough.
    // The place it ends up in is the one remembered for the next.
    OscRect = KeepInside(OscRect, width(), height());
    FloatingOsc = std::make_unique<TOscillograph>(this, OscRect, Messages);
    SetupOscillograph(FloatingOsc.get(), SelectedSensor);
}

TRect TUserApp01Form::KeepInside(const TRect& R, int Width, int Height) {
    const int left = std::max(0, std::min(R.Left, Width - R.Width()));
    const int top = std::max(0, std::min(R.Top, Height - R.Height()));
    return Rect(left, top, left + R.Width(), top + R.Height());
}

void TUserApp01Form::SelectSensor(std::int32_t Index) {
    if (Index < 0 || Index >= SensorCount)
        return;
    SelectedSensor = Index;
    cbboxSelectSensor->setCurrentIndex(Index);
    SetupOscillograph(FloatingOsc.get(), Index);
    SetExtractsPosition(0);
    // The window starts afresh: the stored samples are overwritten before the next analysis,
    // so a window never mixes two sensors. The followed harmonic stays.
    SpectrData.SensorIndex = Index;
    SpectrData.FillIndex = -1;
    SpectrData.SensorName = SensorTable[std::size_t(Index)].Name;
    if (SpectrumScope) {
        // The scope lets go of the former sensor's spectrum, so that a click on the blank
        // picture cannot bring it back as this sensor's, with this sensor's frequencies, nor a
        // save write it. An empty spectrum is refused with a red line, which Clear blanks.
        SpectrumScope->SetSpectrum(TArrSpectr());
        SpectrumScope->Clear();
        if (HarmonicOsc)
            SetupHarmonicOscillograph(HarmonicOsc.get(), Index, SelectedHarmonic);
        // The followed harmonic's frequency depends on the sensor's period, and a sensor
        // without spectrum has blanked the readout: it is written again for this sensor.
        if (SensorTable[std::size_t(Index)].SpectrumPeriod > 0)
            ShowHarmonicReadout();
    }
    ReportFollowedHarmonic();
}

std::int32_t TUserApp01Form::FindScopeAt(int X, int Y) const {
    for (std::size_t i = 0; i < ScopeRegistry.size(); ++i) {
        const TRect* bounds = ScopeRegistry[i].Bounds();
        if (bounds && PointInRect(*bounds, X, Y))
            return std::int32_t(i);
    }
    return -1;
}

bool TUserApp01Form::PointInRect(const TRect& R, int X, int Y) {
    return R.Left <= X && X <= R.Right && R.Top <= Y && Y <= R.Bottom;
}

QPoint TUserApp01Form::ImageToFormPoint(int X, int Y) const {
    // The picture's offset inside the page inside the page control inside the window.
    return Image1->mapTo(this, QPoint(X, Y));
}

void TUserApp01Form::SetupOscillograph(TOscillograph* Osc, std::int32_t Index) {
    if (!Osc || Index < 0 || Index >= SensorCount)
        return;
    const TSensorConfig& row = SensorTable[std::size_t(Index)];
    Osc->SetTitle(row.Name);
    Osc->Units = row.Units;
    Osc->SetScaleMax(std::max(std::fabs(row.MaxValue), std::fabs(row.MinValue)));
    Osc->YellowLevel = row.YellowZone;
    Osc->RedLevel = row.RedZone;
    Osc->SetScaleMax(Osc->ScaleMax * ScaleHeadroom);
    Osc->ClearHistory();
}

void TUserApp01Form::cbboxSelectSensorClick() {
    if (cbboxSelectSensor->currentIndex() != SelectedSensor)
        SelectSensor(cbboxSelectSensor->currentIndex());
}

void TUserApp01Form::rdgrpOscilographClick() {
    if (OscilographIndex() == 0) {
        OpenFloatingOscillograph();
    } else if (OscilographIndex() == 1) {
        FloatingOsc.reset();
    }
}

TLineScope* TUserApp01Form::PopupLineScope() const {
    if (PopupSensor < 0 || PopupSensor >= SensorCount)
        return nullptr;
    return ScopeRegistry[std::size_t(PopupSensor)].LineScope();
}

TRingScope* TUserApp01Form::PopupRingScope() const {
    if (PopupSensor < 0 || PopupSensor >= SensorCount)
        return nullptr;
    return ScopeRegistry[std::size_t(PopupSensor)].RingScope();
}

void TUserApp01Form::menuHidenShowClick() {
    if (TLineScope* line = PopupLineScope())
        line->SetVisible(!line->Visible);
    else if (TRingScope* ring = PopupRingScope())
        ring->SetVisible(!ring->Visible);
}

void TUserApp01Form::menuStyleClick() {
    if (TLineScope* line = PopupLineScope()) {
        line->SetStyle(line->Style ^ 1U);
    } else if (TRingScope* ring = PopupRingScope()) {
        if (ring->Style == 0)
            ring->SetStyle(1);
        else if (ring->Style == 1)
            ring->SetStyle(0);
    }
}

void TUserApp01Form::menuTranparentClick() {
    if (TLineScope* line = PopupLineScope())
        line->SetTransparent(!line->Transparent);
    else if (TRingScope* ring = PopupRingScope())
        ring->SetTransparent(!ring->Transparent);
}

void TUserApp01Form::spbuttAplyAmpClick() {
    if (!HarmonicOsc)
        return;
    // Entries that are no number are passed over without a word.
    Extended v = 0;
    if (TextToFloat(edYMax->text(), v, DecimalSeparator())) {
        HarmonicOsc->SetScaleMax(v);
        HarmonicOsc->ScaleStep = v / 5;
    }
    if (TextToFloat(edY1Alarm->text(), v, DecimalSeparator()))
        HarmonicOsc->YellowLevel = v;
    if (TextToFloat(edY2Alarm->text(), v, DecimalSeparator()))
        HarmonicOsc->RedLevel = v;
    HarmonicOsc->Repaint();
}

void TUserApp01Form::spbuttOptimalScaleClick() {
    if (!HarmonicOsc || !DftEngine)
        return;
    const Extended m = DftEngine->MaxAmplitude;
    if (!(m > SmallestAmplitude))
        return;
    HarmonicOsc->SetScaleMax(m);
    HarmonicOsc->ScaleStep = m / 5;
    // The alarm levels keep the ratio of the sensor's zones to its scale; without a scale to
    // take a ratio of, both go to the maximum.
    const TSensorConfig& row = SensorTable[std::size_t(SelectedSensor)];
    const Extended yellow = m * row.YellowZone / row.MaxValue;
    const Extended red = m * row.RedZone / row.MaxValue;
    if (row.MaxValue != 0 && std::isfinite(yellow) && std::isfinite(red)) {
        HarmonicOsc->YellowLevel = yellow;
        HarmonicOsc->RedLevel = red;
    } else {
        HarmonicOsc->YellowLevel = m;
        HarmonicOsc->RedLevel = m;
    }
    edYMax->setText(Format(LabelFormat(m), m));
    edY1Alarm->setText(Format(LabelFormat(HarmonicOsc->YellowLevel), HarmonicOsc->YellowLevel));
    edY2Alarm->setText(Format(LabelFormat(HarmonicOsc->RedLevel), HarmonicOsc->RedLevel));
    HarmonicOsc->SetScaleMax(m * ScaleHeadroom);
    HarmonicOsc->Repaint();
}

void TUserApp01Form::spbuttClearHistoryClick() {
    if (HarmonicOsc)
        HarmonicOsc->ClearHistory();
}
