/*
 * Builds the whole table in memory as one string, reading the kept rows by age and passing each
 * amplitude through the caller's Value, so the history itself stays unscaled.
 */
#include "SpectrogramCsv.h"

#include "SpectraHistory.h"
#include "ValueText.h"

#include <QDateTime>

#include <string>

QByteArray SpectraCsv(const TSpectraHistory& history, int channel,
                      const std::vector<double>& frequencies,
                      const std::function<double(int, double)>& Value) {
    std::string out = "time";
    for (const double f : frequencies) {
        out += ',';
        AppendDoubleText(out, f);
    }
    out += "\r\n";
    const int bins = std::min(int(frequencies.size()), history.Bins());
    for (int row = 0; row < history.Count(); ++row) {
        out += QDateTime::fromMSecsSinceEpoch(history.Time(row))
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                   .toStdString();
        const double* amplitudes = history.Values(row, channel);
        // The harmonic number goes along with the amplitude because a scale may treat harmonics
        // differently, as the density does for harmonic 0.
        for (int n = 0; n < bins; ++n) {
            out += ',';
            AppendDoubleText(out, Value(n, amplitudes[n]));
        }
        out += "\r\n";
    }
    return QByteArray::fromStdString(out);
}
