// TDTF03: the argument interval, the harmonic table, the coefficients, amplitudes and phases.
// The integration rules are in DTF03Integrate.cpp.

#include "DTF03.h"

#include "Dialogs.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

const char* const StartError =
    "Начальное значение аргумента не может быть\r\nбольше или равно конечнонму значению...";
const char* const EndError =
    "Конечное значение аргумента не может быть\r\nМеньше или равно начальному значению...";

} // namespace

TDTF03::TDTF03(Dialogs& messages) : Messages(messages) {}

TDTF03::~TDTF03() = default;

void TDTF03::ShowError(const char* Text) const {
    Messages.Message(TMsgKind::mtError, QString::fromUtf8(Text), TMsgButtons::mbOK);
}

void TDTF03::SetArgStart(Extended X) {
    if (X == ArgStart)
        return;
    if (X < ArgEnd)
        ArgStart = X;
    else
        ShowError(StartError);
}

void TDTF03::SetArgEnd(Extended X) {
    if (X == ArgEnd)
        return;
    if (X > ArgStart)
        ArgEnd = X;
    else
        ShowError(EndError);
}

void TDTF03::Compute(const std::vector<Extended>& Values, std::int32_t High) {
    const auto last = std::int64_t(Values.size()) - 1;
    Compute(Values.data(), std::int32_t(std::min<std::int64_t>(High, last)));
}

void TDTF03::Compute(const Extended* Values, std::int32_t High) {
    const std::int64_t count = std::int64_t(High) + 1;
    if (count < 6)
        return;
    PointCount = std::int32_t(count);
    if (ArgEnd <= ArgStart) {
        ShowError(EndError);
        return;
    }
    // The transform's buffers first, then the table: a shortage in either returns before
    // anything the owner reads has changed.
    if (!PrepareGrid(High) || !PrepareHarmonics(High))
        return;
    Analyse(Values, High);
}

void TDTF03::ClearHarmonics() {
    std::fill(Harmonics.begin(), Harmonics.end(), THarmonic{});
}

bool TDTF03::PrepareHarmonics(std::int32_t High) {
    const std::int32_t n = High >> 2;
    if (n != HarmonicHigh || Harmonics.size() != std::size_t(n) + 1) {
        try {
            Harmonics.resize(std::size_t(n) + 1);
        } catch (const std::bad_alloc&) {
            return false; // the table and the fields that describe it stay as they were
        }
        HarmonicHigh = n;
        HarmonicCount = n + 1;
    }
    ClearHarmonics();
    return true;
}

void TDTF03::Analyse(const Extended* f, std::int32_t High) {
    switch (IntegrationRule) {
    case TIntegrationRule::Trapezoid:
        IntegrateTrapezoid(f, High);
        break;
    case TIntegrationRule::Simpson:
        IntegrateSimpson(f, High);
        break;
    default:
        break; // any other value the owner wrote: every sum stays 0
    }
    MaxAmplitude = 0;
    for (std::int32_t n = 0; n <= HarmonicHigh; ++n) {
        Coefficients(n, High);
        AmplitudePhase(n);
        if (Harmonics[n].Amp > MaxAmplitude)
            MaxAmplitude = Harmonics[n].Amp;
    }
}

void TDTF03::Coefficients(std::int32_t n, std::int32_t High) {
    THarmonic& h = Harmonics[n];
    const Extended scale = 1 / Extended(High);
    if (n == 0) {
        h.SinCoef = 0;
        h.CosCoef = h.CosIntegral * scale;
    } else {
        h.SinCoef = (h.SinIntegral * 2) * scale;
        h.CosCoef = (h.CosIntegral * 2) * scale;
    }
}

void TDTF03::AmplitudePhase(std::int32_t n) {
    THarmonic& h = Harmonics[n];
    const Extended a = h.CosCoef;
    const Extended b = h.SinCoef;
    h.Amp = std::sqrt(b * b + a * a);
    if (h.Amp <= AmplitudeFloor) {
        h.Amp = 0;
        h.Phi = 0;
        return;
    }
    if (AmplitudesOnly) {
        h.Phi = 0;
        return;
    }
    // The angle in [0, π/2] whose sine is |a| / Amp. Taken from both coefficients, because the
    // arcsine of |a| / Amp alone loses half the digits where |a| is nearly all of Amp.
    Extended phi = std::atan2(std::fabs(a), std::fabs(b));
    if (a >= 0) {
        if (b < 0)
            phi = Pi - phi;
    } else if (b < 0) {
        phi = Pi + phi;
    } else {
        phi = TwoPi - phi;
        // With |a| a few 1e-16 of the amplitude or less, 2π − φ rounds to 2π itself, or to a
        // value that the spectrum's doubles hold as 2π and the degrees show as 360: outside the
        // phase's range wherever it is read. The same angle is 0.
        if (double(phi) >= double(TwoPi))
            phi = 0;
    }
    h.Phi = phi;
}

Extended TDTF03::Amplitude(std::uint16_t Index) const {
    if (Index > HarmonicHigh || Index >= Harmonics.size())
        return 0;
    return Harmonics[Index].Amp;
}

Extended TDTF03::Phase(std::uint16_t Index) const {
    if (Index > HarmonicHigh || Index >= Harmonics.size())
        return 0;
    const Extended phi = Harmonics[Index].Phi;
    return PhaseInDegrees ? phi * 180 / Pi : phi;
}
