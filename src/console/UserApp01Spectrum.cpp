// The spectrum pipeline: the window of 401 readings of the selected sensor, its Fourier
// analysis, and the amplitude history of the followed harmonic.

#include "UserApp01Main.h"

#include "TextFormat.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t WindowSize = 401;

const QString HistoryTitle = QStringLiteral(" // История амплитуды гармоники с индексом : ");

// The history oscillograph fills its panel but for a small margin.
TRect HistoryRect(const QWidget* panel) {
    return Rect(4, 4, panel->width() - 8, panel->height() - 8);
}

} // namespace

void TUserApp01Form::SetupSpectrumPipeline() {
    SpectrData.SensorIndex = SelectedSensor;
    SpectrData.SensorName = SensorTable[std::size_t(SelectedSensor)].Name;
    SpectrData.FillIndex = -1;
    SpectrData.WindowSize = WindowSize;
    SpectrData.Samples.assign(std::size_t(WindowSize), 0);

    PrBarExtracts->setRange(0, SpectrData.WindowSize);
    SetExtractsPosition(PrBarExtracts->minimum());

    DftEngine = std::make_unique<TDTF03>(Messages);

    if (!SpectrumScope) {
        SpectrumScope = std::make_unique<TSpectrScope>(PanelSpectr, Messages);
        // The console shows its own spectra: they are saved from the scope, never loaded.
        SpectrumScope->EnableLoadFromFile(false);
        SpectrumScope->OnHarmonicSelected = [this](TSpectrScope* sender, std::int32_t index,
                                                   const TArrSpectr& spectrum) {
            HarmonicSelected(sender, index, spectrum);
        };
        // The console has nothing to do when a spectrum is set or the scope goes.
        SpectrumScope->OnSpectrumSet = [](TSpectrScope*, const TArrSpectr&) {};
        SpectrumScope->OnFree = [](TSpectrScope*) {};
    }
    if (!HarmonicOsc) {
        HarmonicOsc = std::make_unique<TOscillograph>(PanelOS2, HistoryRect(PanelOS2), Messages);
        SetupHarmonicOscillograph(HarmonicOsc.get(), SelectedSensor, 0);
    }
}

void TUserApp01Form::ReleaseSpectrumPipeline() {
    DftEngine.reset();
    SpectrumScope.reset();
    HarmonicOsc.reset();
}

void TUserApp01Form::AddSpectrumSample(TSpectrData& Data, Extended Value) {
    ++Data.FillIndex;
    if (Data.FillIndex < std::int32_t(Data.Samples.size())) {
        Data.Samples[std::size_t(Data.FillIndex)] = Value;
        SetExtractsPosition(Data.FillIndex);
        return;
    }
    // The window is full: this reading is not stored, the window is analysed and starts again.
    if (DftEngine) {
        QString text;
        StopwatchStart(DftTimeWatch, text);
        StTxtDFTTime->setText(text);
        DftEngine->IntegrationRule = TIntegrationRule::Trapezoid;
        DftEngine->PhaseInDegrees = false;
        DftEngine->SetArgStart(0);
        DftEngine->SetArgEnd(SensorTable[std::size_t(SelectedSensor)].SpectrumPeriod);
        DftEngine->Compute(Data.Samples, std::int32_t(Data.Samples.size()) - 1);
        QString elapsed;
        StopwatchStop(DftTimeWatch, elapsed);
        StTxtDFTTime->setText(elapsed);
        if (SpectrumScope) {
            FillSpectrum(Data);
            // The followed harmonic stays selected on every new spectrum.
            SpectrumScope->SelectHarmonic(SelectedHarmonic);
            if (HarmonicOsc) {
                HarmonicOsc->AddValue(DftEngine->Amplitude(std::uint16_t(SelectedHarmonic)));
                HarmonicOsc->Repaint();
            }
        }
    }
    Data.FillIndex = -1;
    SetExtractsPosition(-1);
}

void TUserApp01Form::FillSpectrum(TSpectrData& Data) {
    if (!DftEngine || !SpectrumScope || DftEngine->HarmonicHigh < 0)
        return;
    // While the scope shows the former spectrum, this gives the window an array of its own.
    Data.Spectrum.SetLength(DftEngine->HarmonicHigh + 1);
    for (std::int32_t k = 0; k <= DftEngine->HarmonicHigh; ++k)
        Data.Spectrum[k] = {double(DftEngine->Amplitude(std::uint16_t(k))),
                            double(DftEngine->Phase(std::uint16_t(k)))};
    SpectrumScope->SetSpectrum(Data.Spectrum);
    SpectrumScope->Redraw();
}

void TUserApp01Form::SetupHarmonicOscillograph(TOscillograph* Osc, std::int32_t Index,
                                               std::int32_t Harmonic) {
    if (!Osc || Index < 0 || Index >= SensorCount)
        return;
    // Every caller passes the selected sensor.
    const TSensorConfig& row = SensorTable[std::size_t(Index)];
    if (SensorTable[std::size_t(SelectedSensor)].SpectrumPeriod > 0) {
        Osc->SetTitle(row.Name + HistoryTitle + QString::number(Harmonic));
        Osc->Units = row.Units;
        Osc->SetScaleMax(std::max(std::fabs(row.MaxValue), std::fabs(row.MinValue)));
        Osc->YellowLevel = row.YellowZone;
        Osc->RedLevel = row.RedZone;
        edYMax->setText(FloatToStr(Osc->ScaleMax));
        edY1Alarm->setText(FloatToStr(Osc->YellowLevel));
        edY2Alarm->setText(FloatToStr(Osc->RedLevel));
        Osc->SetScaleMax(Osc->ScaleMax * ScaleHeadroom);
        ShowSpectrumPage(true);
    } else {
        StTxtDFTTime->clear();
        Osc->SetTitle(QString());
        Osc->Units.clear();
        Osc->SetScaleMax(ScaleHeadroom);
        edYMax->clear();
        edY1Alarm->clear();
        edY2Alarm->clear();
        stxtGrmNum->clear();
        stxtGrmFreq->clear();
        ShowSpectrumPage(false);
    }
    Osc->ClearHistory();
}

void TUserApp01Form::HarmonicSelected(TSpectrScope*, std::int32_t Index, const TArrSpectr&) {
    // The pipeline selects the followed harmonic again on every new spectrum: nothing changes.
    if (Index == SelectedHarmonic)
        return;
    SelectedHarmonic = Index;
    if (HarmonicOsc)
        SetupHarmonicOscillograph(HarmonicOsc.get(), SelectedSensor, Index);
    ShowHarmonicReadout();
    ReportFollowedHarmonic();
}

void TUserApp01Form::ShowHarmonicReadout() {
    stxtGrmFreq->clear();
    stxtGrmNum->setText(QString::number(SelectedHarmonic));
    const Extended period = SensorTable[std::size_t(SelectedSensor)].SpectrumPeriod;
    if (period > 0) {
        const Extended frequency = (1 / period) * 1000 * SelectedHarmonic;
        if (std::isfinite(frequency))
            stxtGrmFreq->setText(FloatToStr(frequency) + " Hz");
    }
}

void TUserApp01Form::SetExtractsPosition(int Position) {
    // A position below the range shows as an empty bar, as at the range's minimum.
    PrBarExtracts->setValue(
        std::clamp(Position, PrBarExtracts->minimum(), PrBarExtracts->maximum()));
}

void TUserApp01Form::ShowSpectrumPage(bool Shown) {
    PageControl1->setTabVisible(PageControl1->indexOf(TabSpectr), Shown);
}

bool TUserApp01Form::SpectrumPageShown() const {
    return PageControl1->isTabVisible(PageControl1->indexOf(TabSpectr));
}
