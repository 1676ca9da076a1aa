// Draws the spectrum scope on the console's panel for the documentation: a 101-harmonic
// amplitude spectrum with a selected harmonic, and the same spectrum in phase mode.
//
//   spectrum_screenshot <amplitudes.png> <phases.png>

#include "SpectrumFixture.h"
#include "TextFormat.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: spectrum_screenshot <amplitudes.png> <phases.png>\n");
        return 2;
    }
    SetDecimalSeparator(QLatin1Char('.'));
    ScopeFixture f;
    f.Scope->SetSpectrum(PeakSpectrum());
    f.Scope->SelectHarmonic(40);
    bool saved = f.ShownImage().save(QString::fromLocal8Bit(argv[1]), "PNG");
    f.Scope->Mode = TSpectrMode::Phase; // as the menu's mode switch does
    f.Scope->Redraw();
    saved = f.ShownImage().save(QString::fromLocal8Bit(argv[2]), "PNG") && saved;
    if (!saved) {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }
    return 0;
}
