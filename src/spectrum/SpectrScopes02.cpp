// The spectrum scope: the shared spectrum array, construction and destruction, and the model
// operations that take a spectrum, scale it and hand it to the drawing.

#include "SpectrScopes02.h"

#include "SpectrTexts.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

TArrSpectr::TArrSpectr(std::int32_t Length) {
    if (Length > 0)
        Items = std::make_shared<std::vector<TSpectrItem>>(std::size_t(Length));
}

TArrSpectr::TArrSpectr(std::vector<TSpectrItem> Elements) {
    if (!Elements.empty())
        Items = std::make_shared<std::vector<TSpectrItem>>(std::move(Elements));
}

void TArrSpectr::SetLength(std::int32_t NewLength) {
    if (NewLength <= 0) {
        Items.reset();
        return;
    }
    if (Items && Items.use_count() == 1) {
        Items->resize(std::size_t(NewLength));
        return;
    }
    // Shared (or none yet): this holder gets elements of its own, the others keep theirs.
    auto fresh = std::make_shared<std::vector<TSpectrItem>>(std::size_t(NewLength));
    if (Items)
        std::copy_n(Items->begin(), std::min(Items->size(), fresh->size()), fresh->begin());
    Items = std::move(fresh);
}

const TSpectrItem& TArrSpectr::At(std::int32_t I) const {
    if (I < 0 || I >= Length())
        throw std::out_of_range("harmonic index outside the spectrum");
    return (*Items)[std::size_t(I)];
}

TSpectrScope::TSpectrScope(QWidget* HostPanel, Dialogs& messages)
    : Messages(messages), Panel(HostPanel) {
    if (!Panel)
        return; // a scope without a panel has nothing to draw on
    Panel->resize(std::max(Panel->width(), 800), std::max(Panel->height(), 300));

    Image = new ImageControl(Panel);
    Image->setGeometry(2, 2, Panel->width() - 4, Panel->height() - 4);
    ImageRect = TRect{0, 0, Image->width(), Image->height()};
    Image->OnMouseDown = [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        PickHarmonic(Image, Button, Shift, X, Y);
    };
    DrawBitmap = std::make_unique<Bitmap>(Image->width(), Image->height());
    BuildMenu();

    // The layout follows the image as it is now; later changes of the panel's size leave it.
    ComputeLayout();
    FillBackground();
    DrawStatusText(4, RGB(128, 128, 128),
                   QStringLiteral("Дисплей амплитудного или фазового спектра. Ver.1.1."));
    Mode = TSpectrMode::Amplitude;
    DrawModeLabel();
    CopyToImage();
    Image->show();
}

TSpectrScope::~TSpectrScope() {
    if (OnFree)
        OnFree(this);
    LoadBuffer.Release();
    if (Image)
        Menu.reset();
    else
        (void)Menu.release(); // the panel went first and took the image and its menu with it
    DrawBitmap.reset();
    delete Image.data(); // none when the panel already destroyed it
    Spectrum.Release();
}

void TSpectrScope::Clear() {
    FillBackground();
    CopyToImage();
}

void TSpectrScope::SetSpectrum(TArrSpectr Array) {
    Selected = -1;
    Spectrum.Release();
    if (Array.Empty()) {
        ShowMessageText(spectr_texts::SpectrumRefused());
        return; // the scales stay those of the spectrum before
    }
    Spectrum = std::move(Array);
    Redraw();
    if (OnSpectrumSet)
        OnSpectrumSet(this, Spectrum);
}

void TSpectrScope::Redraw() {
    if (Spectrum.Empty()) {
        FillBackground();
        ShowMessageText(spectr_texts::NoSpectrum());
        return;
    }
    FindMaxValue();
    ComputeYScale();
    ComputeXScale();
    Selected = -1;
    Paint();
}

void TSpectrScope::FindMaxValue() {
    // Written so that a NaN never wins: the comparison is false for it.
    MaxValue = 0;
    for (std::int32_t i = 0; i < Spectrum.Length(); ++i) {
        const double v = std::fabs(PhaseMode() ? Spectrum[i].Phase : Spectrum[i].Amp);
        if (v > MaxValue)
            MaxValue = v;
    }
}

void TSpectrScope::ComputeYScale() {
    YScale = 0;
    const int height = PlotRect.Bottom - PlotRect.Top;
    if (MaxValue > 0 && height > 0) {
        // A largest value below about 1e-306 would give an infinite scale: such a scale is as
        // unknown as a zero one, and the picture says so instead of drawing with it.
        const double scale = height / MaxValue;
        if (std::isfinite(scale))
            YScale = scale;
    }
}

void TSpectrScope::ComputeXScale() {
    XScale = 0;
    const int width = PlotRect.Right - PlotRect.Left;
    if (Spectrum.Length() >= 1 && width > 0)
        XScale = double(width) / Spectrum.Length();
}
