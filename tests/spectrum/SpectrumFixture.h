#pragma once
// Spectra and a host panel for the spectrum scope's tests and pictures.

#include "Dialogs.h"
#include "SpectrScopes02.h"

#include <QWidget>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

// The console's panel on its spectrum page.
inline constexpr int ConsolePanelWidth = 801;
inline constexpr int ConsolePanelHeight = 305;

// A spectrum like the console's: a few peaks over a low floor, phases spread over 0 to 2 pi.
inline TArrSpectr PeakSpectrum(int count = 101) {
    std::vector<TSpectrItem> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        double amp = 0.05 + 0.04 * std::fabs(std::sin(i * 1.3));
        if (i == 3)
            amp = 10;
        else if (i == 7)
            amp = 6;
        else if (i == 15)
            amp = 4;
        else if (i == 40)
            amp = 2.5;
        items[std::size_t(i)] = {amp, std::fmod(i * 0.7, 2 * std::numbers::pi)};
    }
    return TArrSpectr(std::move(items));
}

// A spectrum of count harmonics, all of amplitude amp and phase phase.
inline TArrSpectr FlatSpectrum(int count, double amp, double phase = 0) {
    return TArrSpectr(std::vector<TSpectrItem>(std::size_t(count), TSpectrItem{amp, phase}));
}

// A panel of the given size with a scope on it, whose dialogs and boxes go to `messages`.
struct ScopeFixture {
    explicit ScopeFixture(Dialogs& messages, int width = ConsolePanelWidth,
                          int height = ConsolePanelHeight) {
        Build(messages, width, height);
    }
    // The same with scripted dialogs of its own, for a scope that is to open none.
    explicit ScopeFixture(int width = ConsolePanelWidth, int height = ConsolePanelHeight)
        : Own(std::make_unique<ScriptedDialogs>()) {
        Build(*Own, width, height);
    }

    // The picture as the user sees it, and the one being composed.
    TColor Shown(int x, int y) { return Scope->Image->PictureBitmap()->Pixel(x, y); }
    TColor Drawn(int x, int y) { return Scope->GetDrawBitmap()->Pixel(x, y); }
    QImage ShownImage() { return Scope->Image->PictureBitmap()->Image().copy(); }

    std::unique_ptr<ScriptedDialogs> Own; // none when the dialogs were given
    std::unique_ptr<QWidget> Panel;
    std::unique_ptr<TSpectrScope> Scope;

private:
    void Build(Dialogs& messages, int width, int height) {
        Panel = std::make_unique<QWidget>();
        Panel->resize(width, height);
        Scope = std::make_unique<TSpectrScope>(Panel.get(), messages);
    }
};
