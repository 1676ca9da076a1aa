#pragma once
// A strip's kept spectra as a CSV file (RFC 4180, UTF-8, lines ending in CR LF): a header line
// "time" and the nominal frequency in Hz of every harmonic, then one line per set of spectra,
// oldest first: the local time it was computed, with milliseconds, and the value of every
// harmonic on the scale shown. Numbers are the shortest text with '.' that reads back to the
// same double, whatever the locale, as in the session recording:
//
//   time,0,50,100,...,5000
//   2026-12-21 14:31:30.120,0.0012,3.9999,...

#include <QByteArray>

#include <functional>
#include <vector>

class TSpectraHistory;

// Value(harmonic, amplitude) gives the value a kept amplitude is written as.
QByteArray SpectraCsv(const TSpectraHistory& history, int channel,
                      const std::vector<double>& frequencies,
                      const std::function<double(int, double)>& Value);
