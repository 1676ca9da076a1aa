#pragma once
// Basic value types shared by every subsystem.

#include <cstdint>

// 80-bit extended precision on x86-64 GCC.
using Extended = long double;

// A rectangle with the system's field names; Right and Bottom lie just outside.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    constexpr std::int32_t Width() const { return Right - Left; }
    constexpr std::int32_t Height() const { return Bottom - Top; }
    constexpr bool Contains(int x, int y) const { // edges inclusive, as hit-tests want
        return x >= Left && x <= Right && y >= Top && y <= Bottom;
    }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
