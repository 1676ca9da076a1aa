// The console's reaction to one decoded reading.

#include "UserApp01Main.h"

#include <QLabel>

void TUserApp01Form::ShowReading(const TReading& reading) {
    QString text;
    StopwatchStart(FullTimeWatch, text);
    // The start's text is empty unless the tick counter failed; the time shown last stays
    // until this update puts its own, so that a reading lays the text out once, not twice.
    if (!text.isEmpty())
        StTxtFullTime->setText(text);

    // The order is fixed: every gauge in table order, then the oscillograph, then the spectrum
    // window, so that the time shown includes a Fourier computation when this reading
    // completed a window.
    const auto& values = reading.Values;
    for (std::size_t i = 0; i < ScopeRegistry.size(); ++i) {
        const TScopeEntry& entry = ScopeRegistry[i];
        if (TLineScope* line = entry.LineScope())
            line->SetValue(values[i]);
        if (TRingScope* ring = entry.RingScope())
            ring->SetValue(values[i]);
    }
    const Extended selected = values[std::size_t(SelectedSensor)];
    if (FloatingOsc) {
        FloatingOsc->AddValue(selected);
        FloatingOsc->Repaint();
    }
    if (SensorTable[std::size_t(SelectedSensor)].SpectrumPeriod > 0)
        AddSpectrumSample(SpectrData, selected);

    QString elapsed;
    StopwatchStop(FullTimeWatch, elapsed);
    StTxtFullTime->setText(elapsed);
}
