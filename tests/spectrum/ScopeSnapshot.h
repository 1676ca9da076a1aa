#pragma once
// What a spectrum scope shows and holds, to check that an action left it as it was.

#include "SpectrScopes02.h"

#include <QImage>
#include <QtTest>

#include <bit>
#include <cstdint>
#include <vector>

struct ScopeSnapshot {
    explicit ScopeSnapshot(const TSpectrScope& s)
        : Shown(s.Image->PictureBitmap()->Image().copy()), Spectrum(s.Spectrum), Mode(s.Mode),
          Selected(s.Selected), MaxValue(s.GetMaxValue()), YScale(s.GetYScale()),
          XScale(s.GetXScale()), BackColor(s.BackColor), AmpColor(s.AmpColor), PhsColor(s.PhsColor),
          BlackWhite(s.BlackWhite), XB(s.XB), XE(s.XE) {
        for (std::int32_t i = 0; i < s.Spectrum.Length(); ++i)
            Items.push_back(s.Spectrum[i]);
    }

    // The same bits: a NaN is the same as itself, 0 not the same as -0.
    static bool Same(double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    }
    // The elements are the same when each amplitude and phase is.
    bool SameItems(const ScopeSnapshot& other) const {
        if (Items.size() != other.Items.size())
            return false;
        for (std::size_t i = 0; i < Items.size(); ++i)
            if (!Same(Items[i].Amp, other.Items[i].Amp) ||
                !Same(Items[i].Phase, other.Items[i].Phase))
                return false;
        return true;
    }

    QImage Shown;
    TArrSpectr Spectrum;            // the very array
    std::vector<TSpectrItem> Items; // and its elements as they were
    TSpectrMode Mode;
    std::int32_t Selected;
    double MaxValue, YScale, XScale;
    TColor BackColor, AmpColor, PhsColor;
    bool BlackWhite;
    double XB, XE;
};

// Fails the calling test where the scope differs from the snapshot.
#define QCOMPARE_SCOPE(scope, snapshot)                                                            \
    do {                                                                                           \
        const ScopeSnapshot now_(scope);                                                           \
        QVERIFY2(now_.Shown == (snapshot).Shown, "the picture changed");                           \
        QVERIFY(now_.Spectrum.SameArray((snapshot).Spectrum) ||                                    \
                (now_.Spectrum.Empty() && (snapshot).Spectrum.Empty()));                           \
        QVERIFY2(now_.SameItems(snapshot), "the spectrum's elements changed");                     \
        QCOMPARE(now_.Mode, (snapshot).Mode);                                                      \
        QCOMPARE(now_.Selected, (snapshot).Selected);                                              \
        QCOMPARE(now_.MaxValue, (snapshot).MaxValue);                                              \
        QCOMPARE(now_.YScale, (snapshot).YScale);                                                  \
        QCOMPARE(now_.XScale, (snapshot).XScale);                                                  \
        QCOMPARE(now_.BackColor, (snapshot).BackColor);                                            \
        QCOMPARE(now_.AmpColor, (snapshot).AmpColor);                                              \
        QCOMPARE(now_.PhsColor, (snapshot).PhsColor);                                              \
        QCOMPARE(now_.BlackWhite, (snapshot).BlackWhite);                                          \
        QCOMPARE(now_.XB, (snapshot).XB);                                                          \
        QCOMPARE(now_.XE, (snapshot).XE);                                                          \
    } while (false)
