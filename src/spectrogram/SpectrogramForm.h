#pragma once
// The spectrogram window ("Спектрограмма"): the sliding spectra of every vibrometer as six
// strips, each a scrolling time-frequency picture over a spectrum panel with peak hold and
// average; controls for the step between spectra, the window function, the scale and which
// strips show; a cursor readout; the picture exported as PNG and a strip's spectra as CSV.
//
// A top-level window, created hidden. Its owner hands it every reading (AddReading) whether it
// is shown or not, so that the history of the last ten minutes is there when it is opened; while
// hidden it only computes the spectra and draws nothing. Messages go through the dialogs its
// owner passes in.

#include "AmplitudeScale.h"
#include "Common.h"
#include "Result.h"
#include "WindowFunctions.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class Dialogs;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class TSlidingSpectra;
class TSpectrogramStrip;

class TSpectrogramForm : public QWidget {
    Q_OBJECT
public:
    explicit TSpectrogramForm(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TSpectrogramForm() override;

    // One reading, arrived now (the local clock) or at timeMs (milliseconds since the epoch).
    void AddReading(const TReading& reading);
    void AddReading(const TReading& reading, std::int64_t timeMs);
    // Marks the harmonic the console follows on its sensor's strip; a sensor without a strip,
    // or a harmonic outside 0 … 100, marks none.
    void SetFollowedHarmonic(int sensor, int harmonic);

    // The window's place on the screen, for the settings.
    QPoint Place() const { return pos(); }
    void SetPlace(const QPoint& place) { move(place); }

    const TSlidingSpectra& Spectra() const { return *Engine; }
    int StripCount() const { return int(Strips.size()); }
    TSpectrogramStrip* Strip(int channel) const { return Strips[std::size_t(channel)]; }
    TAmplitudeScale Scale() const { return ScaleKind; }

    // The handlers of the controls.
    void seStepChange(int value);
    void cbWindowChange(int index);
    void cbScaleChange(int index);
    void chkStripClick(int channel, bool shown);
    void btnSavePngClick();
    void btnCsvClick(int channel);

    // What the export writes: the strips as they show, and a strip's kept spectra.
    QImage ShownPicture() const;
    TStatus SavePicture(const QString& fileName) const;
    TStatus SaveMatrix(int channel, const QString& fileName) const;

private:
    void BuildControls();
    void BuildStrips();
    void LayOutStrips();
    void RebuildStrips();

    Dialogs& Dlg;
    std::unique_ptr<TSlidingSpectra> Engine;
    TAmplitudeScale ScaleKind = TAmplitudeScale::Linear;
    QSpinBox* seStep = nullptr;
    QComboBox* cbWindow = nullptr;
    QComboBox* cbScale = nullptr;
    QPushButton* btnSavePng = nullptr;
    QLabel* lbCursor = nullptr;
    QWidget* PanelStrips = nullptr;
    QGridLayout* StripGrid = nullptr;
    std::array<TSpectrogramStrip*, 6> Strips{};
    std::array<QCheckBox*, 6> chkStrips{};
};
