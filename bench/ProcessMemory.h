#pragma once
// The process's memory as the kernel counts it, for benchmarks that report what a run held.

#include <QtGlobal>

#include <fstream>
#include <string>

// A field of /proc/self/status (VmRSS, VmHWM, ...), in kiB; -1 when it is not there.
inline qint64 StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    return -1;
}

// Starts the process's peak resident size (VmHWM) afresh from what it holds now; false when
// the kernel did not take it.
inline bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}
