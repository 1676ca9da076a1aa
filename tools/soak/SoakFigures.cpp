#include "SoakFigures.h"

#include "Rec1Block.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace soak {

namespace {

constexpr int kHistogramMs = 2000;

} // namespace

TTickGaps::TTickGaps(double periodMs) : Period(periodMs), Histogram(kHistogramMs + 1, 0) {}

void TTickGaps::Add(double gapMs) {
    ++Count;
    Longest = std::max(Longest, gapMs);
    if (gapMs >= 1.5 * Period) {
        ++Long;
        Skipped += std::max<std::int64_t>(1, std::llround(gapMs / Period) - 1);
    }
    const auto bin = std::clamp<std::int64_t>(std::llround(gapMs), 0, kHistogramMs);
    ++Histogram[std::size_t(bin)];
}

double TTickGaps::PercentileMs(double fraction) const {
    if (Count == 0)
        return 0;
    const auto wanted = std::int64_t(std::ceil(fraction * double(Count)));
    std::int64_t seen = 0;
    for (std::size_t ms = 0; ms < Histogram.size(); ++ms) {
        seen += Histogram[ms];
        if (seen >= std::max<std::int64_t>(wanted, 1))
            return double(ms);
    }
    return double(kHistogramMs);
}

std::int64_t MissedTicks(double elapsedMs, double periodMs, std::int64_t done) {
    if (done <= 0)
        return 0;
    return std::max<std::int64_t>(0, std::int64_t(std::floor(elapsedMs / periodMs)) + 1 - done);
}

std::uint64_t StampSequence(const QString& stamp) {
    if (stamp.size() != 8)
        return 0;
    std::uint64_t seq = 0;
    for (QChar c : stamp) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        seq = seq * 10 + std::uint64_t(c.unicode() - '0');
    }
    return seq;
}

bool SameRecord(const sim::TSimConfig& config, std::uint64_t seq,
                const std::array<std::uint8_t, Rec1Size>& block,
                const std::array<Extended, Rec1ValueCount>& values) {
    const QByteArray sent = sim::Rec1For(config, seq);
    if (sent.size() != Rec1Size || std::memcmp(sent.constData(), block.data(), Rec1Size) != 0)
        return false;
    const sim::TValues sentValues = sim::SimReading(config, seq);
    for (int i = 0; i < Rec1ValueCount; ++i)
        if (values[std::size_t(i)] != sim::ValueAsRead(sentValues[std::size_t(i)]))
            return false;
    return true;
}

int WrongHarmonics(const sim::TSimConfig& config, int sensor, const TArrSpectr& spectrum,
                   double tolerance) {
    if (spectrum.Empty())
        return 1;
    // Harmonics of one index add as phasors: A sin(x + phi) is A e^(i phi).
    std::vector<std::complex<double>> want(std::size_t(spectrum.Length()));
    for (const sim::THarmonic& h : config.Harmonics)
        if (h.Sensor == sensor && h.Index >= 0 && h.Index < spectrum.Length())
            want[std::size_t(h.Index)] +=
                std::polar(std::abs(h.Amplitude), h.PhaseDeg * std::numbers::pi / 180 +
                                                      (h.Amplitude < 0 ? std::numbers::pi : 0));
    int wrong = 0;
    for (std::int32_t k = 0; k < spectrum.Length(); ++k)
        if (!(std::abs(spectrum[k].Amp - std::abs(want[std::size_t(k)])) <= tolerance))
            ++wrong;
    return wrong;
}

bool FlatAfterFirstMinute(std::int64_t minuteKiB, std::int64_t endKiB, std::int64_t limitKiB) {
    return minuteKiB >= 0 && endKiB >= 0 && endKiB - minuteKiB <= limitKiB;
}

namespace {

// One "Name:   1234 kB" line of /proc/self/status.
std::int64_t StatusKiB(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A /proc file has no size to read up to: read it line by line until nothing comes.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(name)) {
            bool ok = false;
            const std::int64_t kib =
                line.mid(name.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kib : -1;
        }
    }
    return -1;
}

} // namespace

std::int64_t ResidentKiB() {
    return StatusKiB("VmRSS:");
}

std::int64_t AnonymousKiB() {
    return StatusKiB("RssAnon:");
}

} // namespace soak
