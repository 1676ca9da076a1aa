// Any bytes as a spectrum text file, read by the scope's file load with TAB as the separator
// and either decimal separator. A load ends in a shown spectrum or in the reader's own
// messages, never in a crash or a hang; whatever it keeps is finite, so no NaN or infinity
// can reach the drawing, and the argument interval ends no lower than it starts.
//
// Input: the file's bytes; the last byte's low bit chooses the decimal separator.

#include "FuzzSupport.h"

#include "Dialogs.h"
#include "SpectrScopes02.h"
#include "TextFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

namespace {

struct Fixture {
    ScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    QWidget Panel;
    std::unique_ptr<TSpectrScope> Scope;
};

Fixture* F = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    F = new Fixture;
    F->Panel.resize(801, 305); // the console's spectrum panel
    F->Scope = std::make_unique<TSpectrScope>(&F->Panel, F->Dialogs);
    FUZZ_CHECK(F->Dir.isValid(), QStringLiteral("no temporary folder"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    const QString name = F->Dir.filePath(QStringLiteral("spectr.txt"));
    {
        QFile file(name);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(bytes) == bytes.size(),
                   QStringLiteral("cannot write %1").arg(name));
    }
    SetDecimalSeparator(size > 0 && (data[size - 1] & 1) ? QChar(',') : QChar('.'));
    F->Dialogs.Calls.clear();
    F->Scope->LoadSpectrumFile(name, QLatin1Char('\t'));

    TSpectrScope& s = *F->Scope;
    FUZZ_CHECK(std::isfinite(s.XB) && std::isfinite(s.XE) && s.XB <= s.XE,
               QStringLiteral("interval %1 .. %2").arg(s.XB).arg(s.XE));
    for (std::int32_t i = 0; i < s.Spectrum.Length(); ++i)
        FUZZ_CHECK(std::isfinite(s.Spectrum[i].Amp) && std::isfinite(s.Spectrum[i].Phase),
                   QStringLiteral("harmonic %1 is not finite").arg(i));
    FUZZ_CHECK(F->Dialogs.Calls.size() <= 1,
               QStringLiteral("%1 dialogs for one load").arg(F->Dialogs.Calls.size()));
    ResetDecimalSeparator();
    FuzzDrainEvents();
    return 0;
}
