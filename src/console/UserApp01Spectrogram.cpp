// What the console has to do with the spectrogram window, which its owner makes: the button
// that asks for it and the report of the followed harmonic that it marks.

#include "UserApp01Main.h"

#include "Controls.h"

#include <QPushButton>

#include <utility>

namespace {

// In the harmonic panel's row of speed buttons, in the gap between "Подобрать значения
// амплитуд" and "Очистка истории", so that no designed control moves.
const QRect SpectrogramButtonPlace(110, 141, 85, 25);

} // namespace

void TUserApp01Form::CreateSpectrogramButton() {
    btnSpectrogram =
        NewButton(PanelOsc02CTRL, "btnSpectrogram", "Спектрограмма", SpectrogramButtonPlace);
    btnSpectrogram->setToolTip("Спектрограмма всех виброметров");
    btnSpectrogram->hide();
    connect(btnSpectrogram, &QPushButton::clicked, this, [this] {
        if (ShowSpectrogram)
            ShowSpectrogram();
    });
}

void TUserApp01Form::SetShowSpectrogram(std::function<void()> handler) {
    ShowSpectrogram = std::move(handler);
    btnSpectrogram->setVisible(bool(ShowSpectrogram));
}

void TUserApp01Form::ReportFollowedHarmonic() const {
    if (OnFollowedHarmonic)
        OnFollowedHarmonic(SelectedSensor, SelectedHarmonic);
}
