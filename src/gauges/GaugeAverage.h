#pragma once
// The running average both gauges keep before they show a new value.

#include "Types.h"

#include <cstdint>

// Feeds one sample. With averageCount 0 or 1 every sample is shown; otherwise samples are
// summed until averageCount of them are in, and their mean is shown. True when `shown` took
// a new value. The mean is divided by the samples actually gathered: the same as averageCount,
// unless the owner lowered averageCount inside a window.
inline bool AverageSample(Extended v, std::int32_t averageCount, std::int32_t& count, Extended& sum,
                          Extended& shown) {
    if (averageCount <= 1) {
        shown = v;
        return true;
    }
    sum += v;
    ++count;
    if (count < averageCount)
        return false;
    shown = sum / count;
    count = 0;
    sum = 0;
    return true;
}
