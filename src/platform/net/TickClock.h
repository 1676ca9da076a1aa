#pragma once
// The millisecond tick counter: 32 bits, counting from an arbitrary start, wrapping.

#include <cstdint>
#include <functional>

struct TickClockError {};

// Throws TickClockError when the counter cannot be read (only under the test switch).
std::uint32_t TickCount();

// Test switches.
void SetTickClockFailing(bool failing);
// A fake counter for tests; an empty function goes back to the real one.
void SetTickClockSource(std::function<std::uint32_t()> source);
