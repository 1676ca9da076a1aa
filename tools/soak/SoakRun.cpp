/*
 * Runs inside the feed's callback, once per reading: Add times the reading, checks it against the
 * record the simulator would make, looks for a finished spectrum and then reports. Each call
 * compares with what the previous one left in LastMs, LastSeq and LastFill, so calls must come in
 * feed order. The cost of the checks is measured per thread and gathered in CheckCpu, which
 * ProgramCpu subtracts from the process total.
 */
#include "SoakRun.h"

#include "Rec1Block.h"
#include "UserApp01Main.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace soak {

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double MiB(std::int64_t kib) {
    return double(kib) / 1024.0;
}

void TSoak::Progress(double ms) {
    const std::int64_t rss = soak::ResidentKiB();
    // A reading with an unreadable stamp can count twice here, as a mismatch and as a sequence
    // break.
    const std::int64_t broken = Mismatches + SequenceBreaks;
    // Dividing by Done is sound because Add increments it before calling this.
    std::printf("  %5.1f min: %lld readings, %lld ticks missed, %lld mismatches, %lld spectra, "
                "CPU %.3f ms per reading, RSS %.2f MiB (anonymous %.2f MiB)\n",
                ms / 60000, static_cast<long long>(Done),
                static_cast<long long>(soak::MissedTicks(ms, Options.PeriodMs, Done)),
                static_cast<long long>(broken), static_cast<long long>(Spectra),
                1e3 * ProgramCpu() / double(Done), MiB(rss), MiB(soak::AnonymousKiB()));
    std::fflush(stdout);
}

void TSoak::ShowMismatch(std::uint64_t seq, const TReading& reading,
                         const TRec1Block& block) const {
    std::printf("  mismatch at reading %lld, stamp \"%s\":", static_cast<long long>(Done),
                qPrintable(reading.Stamp));
    const QByteArray sent = sim::Rec1For(Config, seq);
    if (seq == 0 || std::memcmp(sent.constData(), block.data(), Rec1Size) != 0)
        std::printf(" the block differs from the simulator's;");
    const sim::TValues sentValues = sim::SimReading(Config, seq);
    for (int i = 0; i < Rec1ValueCount; ++i)
        std::printf(" %d: %.21Lg (sent \"%s\");", i, reading.Values[std::size_t(i)],
                    sim::ValueText(sentValues[std::size_t(i)]).constData());
    std::printf("\n");
    std::fflush(stdout);
}

void TSoak::Add(const TUserApp01Form& console, const TReading& reading, const TRec1Block& block) {
    const std::int32_t filledBefore = LastFill;
    const double cpu0 = ThreadCpuSeconds();
    // The clock starts at the first reading, which is therefore tick 0: 1000 ms at 20 ms expects
    // 51 readings.
    if (Done == 0) {
        Clock.start();
        CpuAtStart = ProcessCpuSeconds();
        RssStart = RssPeak = soak::ResidentKiB();
        AnonStart = soak::AnonymousKiB();
    }
    const double ms = ElapsedMs();
    if (Done > 0)
        Gaps.Add(ms - LastMs);
    LastMs = ms;
    ++Done;

    const std::uint64_t seq = soak::StampSequence(reading.Stamp);
    if (seq == 0 || !soak::SameRecord(Config, seq, block, reading.Values)) {
        if (++Mismatches <= 5)
            ShowMismatch(seq, reading, block);
    }
    // Zero means the last stamp was unreadable, leaving nothing to compare with: stamps 41,
    // unreadable, 43 make one break, not two.
    if (LastSeq != 0 && seq != LastSeq + 1)
        ++SequenceBreaks; // a block lost, repeated or out of order
    LastSeq = seq;

    const TSpectrData& data = console.SpectrumWindow();
    LastFill = data.FillIndex;
    // The fill index falling from the last slot to -1 marks a completed window; with 401 slots,
    // from 400 to -1.
    if (filledBefore == data.WindowSize - 1 && data.FillIndex == -1) {
        ++Spectra;
        if (soak::WrongHarmonics(Config, Options.Sensor, data.Spectrum, 1e-4) != 0)
            ++WrongSpectra;
    }
    if (!console.FloatingOscillograph())
        ++OscClosed;

    // After a long stall, successive readings each print one overdue line until the count catches
    // up.
    if (ms >= 60000.0 * (MinutesPrinted + 1)) {
        ++MinutesPrinted;
        if (MinutesPrinted == 1) {
            RssMinute = soak::ResidentKiB();
            AnonMinute = soak::AnonymousKiB();
        }
        // Added before Progress, whose CPU figure subtracts CheckCpu.
        CheckCpu += ThreadCpuSeconds() - cpu0;
        Progress(ms);
    } else {
        CheckCpu += ThreadCpuSeconds() - cpu0;
    }
    // Memory is sampled every 256th reading, about 5 s apart at 20 ms.
    if ((Done & 255) == 0)
        RssPeak = std::max(RssPeak, soak::ResidentKiB());
    if (ms >= Options.Minutes * 60000 && !Finished) {
        Finished = true;
        // exit, not quit: quit asks the windows to close, and the client window refuses
        // while it is connected.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
}

} // namespace soak
