// Another program that records into a file, for the tests of two programs on one recording:
// it opens a recorder on the file its argument names and prints "recording" or "refused:"
// with the reason, then records one reading for each line on its input and prints "recorded"
// or "stopped", until its input ends.

#include "Common.h"
#include "Recorder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_helper FILE\n");
        return 2;
    }
    TRecorder recorder;
    QString error;
    if (!recorder.Open(QString::fromLocal8Bit(argv[1]), error)) {
        std::printf("refused: %s\n", error.toUtf8().constData());
        return 0;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    TReading reading;
    reading.Stamp = QStringLiteral("helper");
    for (int c = 0; (c = std::getchar()) != EOF;) {
        if (c != '\n')
            continue;
        recorder.RecordAt("2026-12-21 12:00:00.000", reading);
        std::printf(recorder.IsRecording() ? "recorded\n" : "stopped\n");
        std::fflush(stdout);
    }
    return 0;
}
