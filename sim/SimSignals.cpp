#include "SimSignals.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kSpeedPeriod = 1500;    // readings; five minutes at the 200 ms default
constexpr int kAltitudePeriod = 2400; // a slower climb and descent
constexpr int kLoadPeriod = 700;

double UnitNoise(std::uint64_t seed, int sensor, std::uint64_t seq) {
    const std::uint64_t h = SplitMix(SplitMix(seed) ^ SplitMix(std::uint64_t(sensor) + 1) ^
                                     (seq * 0xd1b54a32d192ed03ULL));
    return double(h >> 11) * 0x1.0p-53 * 2 - 1; // [-1, 1)
}

double Quantise(double v) {
    // Beyond 1e302 the scaled value overflows; such a number is whole to far more than 1e-6.
    if (!std::isfinite(v * 1e6))
        return v;
    return std::round(v * 1e6) / 1e6 + 0.0; // + 0.0 turns -0 into 0
}

// h·seq modulo kPeriod: where in its period of kPeriod readings harmonic h stands at reading
// seq. Whole in whole numbers, so that far-off readings keep every digit; a fractional h
// (a tone between harmonics, which no period of kPeriod readings repeats) from the reading
// itself, exact for halves and quarters.
double Turns(double h, std::uint64_t seq) {
    if (h == std::floor(h))
        return double((std::int64_t(h) * std::int64_t(seq % kPeriod)) % kPeriod);
    return double(std::fmod((long double)h * (long double)seq, (long double)kPeriod));
}

} // namespace

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double VibrometerRange(int sensor) {
    static constexpr double kRange[Rec1VibrometerCount] = {10, 100, 150, 150, 100, 10};
    return sensor >= 0 && sensor < Rec1VibrometerCount ? kRange[sensor] : 0;
}

TSimConfig DefaultConfig() {
    TSimConfig c;
    c.Harmonics = {
        {0, 3, 4.0, 0}, {0, 7, 2.0, 30}, {0, 12, 1.0, 0}, // peak 7 of 10 (yellow from 6)
        {1, 2, 40, 0},  {1, 5, 25, 45},  {1, 9, 10, 0},   // 75 of 100 (yellow from 60)
        {2, 1, 60, 0},  {2, 4, 30, 90},  {2, 10, 15, 0},  // up to 105 of 150 (red from 90)
        {3, 2, 50, 0},  {3, 6, 30, 60},  {3, 11, 12, 0},  // up to 92 of 150
        {4, 3, 35, 0},  {4, 8, 20, 120}, {4, 15, 10, 0},  // 65 of 100
        {5, 1, 3.5, 0}, {5, 5, 2.5, 30}, {5, 9, 1.2, 0},  // 7.2 of 10
    };
    return c;
}

bool ParseHarmonics(const QString& text, std::vector<THarmonic>& out, QString& error) {
    out.clear();
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (items.isEmpty()) {
        error = QStringLiteral("no harmonics given");
        return false;
    }
    for (const QString& item : items) {
        const QStringList parts = item.trimmed().split(QLatin1Char(':'));
        bool ok[4] = {false, false, false, true};
        THarmonic h;
        if (parts.size() == 3 || parts.size() == 4) {
            h.Sensor = parts[0].toInt(&ok[0]);
            h.Index = parts[1].toDouble(&ok[1]);     // C locale: "." is the separator
            h.Amplitude = parts[2].toDouble(&ok[2]); // C locale: "." is the separator
            if (parts.size() == 4)
                h.PhaseDeg = parts[3].toDouble(&ok[3]);
        }
        if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !std::isfinite(h.Index) ||
            !std::isfinite(h.Amplitude) || !std::isfinite(h.PhaseDeg)) {
            error = QStringLiteral("\"%1\" is not sensor:harmonic:amplitude[:phase]").arg(item);
            return false;
        }
        if (h.Sensor < 0 || h.Sensor >= Rec1VibrometerCount) {
            error = QStringLiteral("sensor %1 is not a vibrometer (0..5)").arg(h.Sensor);
            return false;
        }
        if (h.Index < 0 || h.Index > kMaxHarmonic) {
            error = QStringLiteral("harmonic %1 is outside 0..%2").arg(h.Index).arg(kMaxHarmonic);
            return false;
        }
        out.push_back(h);
    }
    return true;
}

void ApplyHarmonics(TSimConfig& config, const std::vector<THarmonic>& given) {
    auto named = [&](int sensor) {
        return std::any_of(given.begin(), given.end(),
                           [&](const THarmonic& h) { return h.Sensor == sensor; });
    };
    std::erase_if(config.Harmonics, [&](const THarmonic& h) { return named(h.Sensor); });
    config.Harmonics.insert(config.Harmonics.end(), given.begin(), given.end());
}

TValues SimReading(const TSimConfig& config, std::uint64_t seq) {
    TValues v{};
    for (const THarmonic& h : config.Harmonics) {
        if (h.Sensor < 0 || h.Sensor >= Rec1VibrometerCount)
            continue;
        const double angle =
            kTwoPi * Turns(h.Index, seq) / kPeriod + h.PhaseDeg * std::numbers::pi / 180;
        v[h.Sensor] += h.Amplitude * std::sin(angle);
    }
    if (config.Noise != 0)
        for (int s = 0; s < Rec1VibrometerCount; ++s)
            v[s] += config.Noise * VibrometerRange(s) * UnitNoise(config.Seed, s, seq);

    const double speedPhase = kTwoPi * double(seq % kSpeedPeriod) / kSpeedPeriod;
    const double altitudePhase = kTwoPi * double(seq % kAltitudePeriod) / kAltitudePeriod;
    v[chSpeed] = 450 - 440 * std::cos(speedPhase); // 10..890: green, yellow from 300, red 600
    v[chAltitude] = 10000 - 9800 * std::cos(altitudePhase); // 200..19800: zones at 15000 and 18000
    v[chOutsideAirTemperature] =
        std::max(-56.5, 15 - 0.0065 * v[chAltitude]); // standard atmosphere, degrees Celsius
    v[chLoadFactor] = 1 + 0.15 * std::sin(kTwoPi * double(seq % kLoadPeriod) / kLoadPeriod);
    v[chFuelMass] = 12000 - 0.5 * double(seq % 20000); // kg, refuelled every 20000 readings
    v[chFlightTime] = 0.2 * double(seq);
    for (int i = 0; i < Rec1ValueCount; ++i)
        if (!config.FullPrecision || i >= Rec1VibrometerCount)
            v[i] = Quantise(v[i]);
    return v;
}

} // namespace sim
