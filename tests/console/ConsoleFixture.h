#pragma once
// Shared pieces of the console tests: the window made as the program makes it, readings fed
// as the client feeds them, and the picture it draws on.

#include "Colors.h"
#include "Common.h"
#include "Dialogs.h"
#include "FindControl.h"
#include "ImageControl.h"
#include "SensorTable.h"
#include "UserApp01Main.h"

#include <QImage>
#include <QString>
#include <QTest>

#include <array>
#include <cmath>
#include <numbers>

// The folder of the test programs holds the aircraft picture, as the program's folder does.
inline QString PictureDir() {
    return GetProgramDir();
}

inline QString PictureFile() {
    return PictureDir() + QStringLiteral("/PICTUREs/destroyer01.jpg");
}

// One reading as the decoder leaves it, handed to the console.
inline void Feed(TUserApp01Form& form, const std::array<Extended, 8>& values) {
    TReading reading;
    for (std::size_t i = 0; i < values.size(); ++i)
        reading.Values[i] = values[i];
    form.ShowReading(reading);
}

// A reading whose selected sensor reads v, every other sensor 0.
inline void FeedSelected(TUserApp01Form& form, Extended v) {
    std::array<Extended, 8> values{};
    values[std::size_t(form.SelectedSensorIndex())] = v;
    Feed(form, values);
}

// Sample n of a window of 400 intervals holding one harmonic k of amplitude a.
inline Extended HarmonicSample(int k, Extended a, int n) {
    return a * std::sin(2 * std::numbers::pi_v<long double> * k * n / 400);
}

// A full window of the selected sensor, sample n being f(n), and the reading after it that
// has it analysed.
template <typename F> void FeedWindow(TUserApp01Form& form, F f) {
    for (int n = 0; n <= 400; ++n)
        FeedSelected(form, f(n));
    FeedSelected(form, 0);
}

// Where gauge i lies on the picture.
inline TRect GaugeBounds(const TUserApp01Form& form, int i) {
    const TScopeEntry& e = form.Registry()[std::size_t(i)];
    return e.LineScope() ? e.LineScope()->BoundsRect : e.RingScope()->BoundsRect;
}

// A click on the picture, at a point in its pixels.
inline void Click(TUserApp01Form& form, Qt::MouseButton button, int x, int y,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(Child<ImageControl>(form, "Image1"), button, modifiers, QPoint(x, y));
}

// A left click on the spectrum scope in the middle of harmonic k's slot.
inline void ClickHarmonic(TUserApp01Form& form, int k) {
    const TSpectrScope& scope = *form.SpectrumView();
    const int span = scope.GetXAxisRect().Right - scope.GetXAxisRect().Left;
    const int x = scope.GetXAxisRect().Left + int((k + 0.5) * span / scope.Spectrum.Length());
    QTest::mouseClick(scope.Image.data(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(x, scope.GetPlotRect().Top + 10));
}

// How many pixels of the scope's picture have the colour.
inline int ScopePixels(const TUserApp01Form& form, TColor colour) {
    const QImage& picture = form.SpectrumView()->Image->PictureBitmap()->Image();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += FromQColor(picture.pixelColor(x, y)) == colour;
    return count;
}

// The picture's pixels, to compare the picture before and after.
inline QImage PictureOf(TUserApp01Form& form) {
    return Child<ImageControl>(form, "Image1")->PictureBitmap()->Image().copy();
}

// The first point of an oscillograph's history, and how many it holds.
inline int HistoryCount(const TOscillograph& osc) {
    return osc.Queue->Count;
}

inline Extended HistoryPoint(TOscillograph& osc, int index) {
    osc.Queue->Seek('H');
    for (int i = 0; i < index; ++i)
        osc.Queue->Seek('N');
    return osc.Queue->Current();
}
