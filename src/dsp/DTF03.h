#pragma once
// DTF03: the Fourier series coefficients, amplitudes and phases of one sampled period.
//
// The samples f(0) … f(H) lie on an even grid from ArgStart to ArgEnd, both ends included,
// and that interval is one period T of the base harmonic. For every harmonic n from 0 to H div 4
// Compute integrates f·sin(nωt) and f·cos(nωt) over the period by the trapezoid rule or by
// Simpson's rule, with ω = 2π / T and the angle measured from argument 0, turns the integrals
// into the series coefficients and derives
//   f(t) ≈ a(0) + Σ A(n)·sin(nωt + φ(n)),  φ in [0, 2π).
// Where a phase just below 2π rounds to 2π itself, or so near it that the spectrum's doubles
// would hold it as 2π (a cosine coefficient some 1e-16 of the amplitude below 0), it is
// reported as the same angle 0.
// Simpson's rule on an odd H takes one interval by a four-point rule; its quadrature error
// grows like n⁴, so that even a constant signal shows harmonics above the 1e-12 floor there
// (about 6e-12 of the constant at harmonic 1 and 6e-4 at harmonic 99 for 400 samples).
//
// Both rules are weighted sums of the samples against the sines and cosines of the grid, so
// they are taken as discrete Fourier transforms of the weighted samples (one for the trapezoid
// rule, two for Simpson's ends and middles), in extended precision, with one rotation per
// harmonic for a grid that does not start at 0. The results are those of summing point by point
// with one sine-and-cosine call per harmonic and grid point (DTF03Direct.h), to rounding, at a
// small fraction of its cost. Summing point by point rounds every argument k·Δ + ArgStart, where
// the transform steps through exact fractions of a turn; for a grid that starts many periods
// away from 0 the two part by more than the last digits, and the transform is the nearer to the
// exact sums. After the first Compute with a given number of samples, the engine allocates
// nothing more for that number (see RealDft.h for the transform's own scratch memory at some
// lengths; the console's 401 samples need none).
//
// Errors are message boxes through the dialogs the owner gives the engine; a refused argument
// leaves the engine unchanged. Everything runs on the caller's thread.

#include "RealDft.h"
#include "Types.h"

#include <cstdint>
#include <vector>

class Dialogs;

// How Compute integrates. The owner writes the rule as a field; a value other than these two
// (an owner may write any byte) integrates nothing, and every sum stays 0.
enum class TIntegrationRule : std::uint8_t { Trapezoid = 0, Simpson = 1 };

// One harmonic's sums, coefficients, amplitude and phase. The integral sums leave out the grid
// step; it enters through the scaling of the coefficients.
struct THarmonic {
    Extended SinEnds = 0;       // Simpson's rule: the end terms f·sin of all panels
    Extended SinMids = 0;       // Simpson's rule: the middle terms f·sin
    Extended SinCorrection = 0; // Simpson's rule, odd H: four-point integral of f·sin on [t2, t3]
    Extended SinIntegral = 0;   // S(n)
    Extended CosEnds = 0;
    Extended CosMids = 0;
    Extended CosCorrection = 0;
    Extended CosIntegral = 0; // C(n)
    Extended SinCoef = 0;     // b(n)
    Extended CosCoef = 0;     // a(n)
    Extended Amp = 0;         // A(n)
    Extended Phi = 0;         // φ(n) in radians, in [0, 2π)
};

// A point on the unit circle: the sine and cosine of one angle.
struct TSinCos {
    Extended Sin = 0;
    Extended Cos = 1;
};

class TDTF03 {
public:
    static constexpr Extended TwoPi = 6.283185307179586477L;
    static constexpr Extended Pi = 3.1415926535897932385L;
    // Amplitudes at or below this are rounding noise: reported as 0 with phase 0.
    static constexpr Extended AmplitudeFloor = 1e-12L;

    // Create. The engine's error boxes go to Messages, which must outlive it.
    explicit TDTF03(Dialogs& Messages);
    ~TDTF03(); // Free
    TDTF03(const TDTF03&) = delete;
    TDTF03& operator=(const TDTF03&) = delete;

    // Refused with a message box unless X lies below ArgEnd; setting the present value is silent.
    void SetArgStart(Extended X);
    // Refused with a message box unless X lies above ArgStart; setting the present value is silent.
    void SetArgEnd(Extended X);

    // Computes every harmonic of the samples Values[0] … Values[High]. Fewer than 6 samples do
    // nothing; an empty or reversed interval shows the end error; either way, and when memory
    // runs short, the previous results stay.
    void Compute(const Extended* Values, std::int32_t High);
    // The same over the vector's samples; a High beyond its last sample takes the last one.
    void Compute(const std::vector<Extended>& Values, std::int32_t High);

    // 0 for an index beyond HarmonicHigh (or before the first computation).
    Extended Amplitude(std::uint16_t Index) const;
    // Radians, or degrees when PhaseInDegrees is true; 0 where Amplitude is out of range, and
    // for every harmonic of a computation in which AmplitudesOnly was set.
    Extended Phase(std::uint16_t Index) const;

    // What the engine did, for readers that look inside: the samples of the last Compute with
    // at least 6, HarmonicHigh + 1 once the table has been sized, the grid step
    // (ArgEnd − ArgStart) / H and the base angular frequency 2π / (ArgEnd − ArgStart) of the
    // last computation, and the harmonic table, index 0 … HarmonicHigh.
    std::int32_t GetPointCount() const { return PointCount; }
    std::int32_t GetHarmonicCount() const { return HarmonicCount; }
    Extended GetArgStep() const { return ArgStep; }
    Extended GetOmega() const { return Omega; }
    const std::vector<THarmonic>& GetHarmonics() const { return Harmonics; }

    // The fields the owner reads and writes.
    std::int32_t HarmonicHigh = 0; // the last sample's index div 4
    bool PhaseInDegrees = false;
    // Compute leaves out the phases (each Phi 0): the arctangent is about a third of the cost
    // of a computation, and a reader of amplitudes alone has no use for it. Every sum,
    // coefficient and amplitude is the same, bit for bit, as with the phases.
    bool AmplitudesOnly = false;
    // The argument interval. SetArgStart and SetArgEnd keep it in order; an owner that writes
    // the ends directly can empty it, and Compute then refuses it with the end error.
    Extended ArgStart = 0; // argument of the first sample
    Extended ArgEnd = 0;   // argument of the last sample
    TIntegrationRule IntegrationRule = TIntegrationRule::Trapezoid;
    Extended MaxAmplitude = 0; // the largest Amp of the last computation, harmonic 0 included

private:
    void ShowError(const char* Text) const;
    void ClearHarmonics();
    bool PrepareHarmonics(std::int32_t High);
    bool PrepareGrid(std::int32_t High);
    void SetupGrid(std::int32_t High);
    void SetupStartPoints();
    void IntegrateTrapezoid(const Extended* f, std::int32_t High);
    void IntegrateSimpson(const Extended* f, std::int32_t High);
    void Coefficients(std::int32_t n, std::int32_t High);
    void AmplitudePhase(std::int32_t n);
    void Analyse(const Extended* f, std::int32_t High);

    Dialogs& Messages;
    std::int32_t PointCount = 0;
    std::int32_t HarmonicCount = 0;
    Extended ArgStep = 0;
    Extended Omega = 0;
    // No sine and cosine of a current and a next grid point are kept: summing point by point
    // needs them as working storage between steps, the transforms need none.
    std::vector<THarmonic> Harmonics;

    // Everything below depends only on the number of intervals and is built when it changes.
    TRealDft Dft; // prepared for H intervals
    // e^(iθ(n, 0)): the angle of harmonic n at the first grid point, refilled by every Compute.
    std::vector<TSinCos> StartPoints;
    // e^(2πi·m / H) for m = 0 … 4·(H div 4): the grid points Simpson's four-point correction
    // reads for harmonic n at m = n·k, k = 1 … 4.
    std::vector<TSinCos> GridPoints;
};
