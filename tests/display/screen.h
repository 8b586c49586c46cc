// A 640x480 test picture with a wider pitch and a guard row below it, so a
// pass that uses the wrong pitch or runs past the screen shows.
#pragma once
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/types.h"

namespace displaytest {

constexpr i32 kPitch = 656;  // pixels per row, more than 640
constexpr i32 kRows = 481;   // 480 screen rows and one guard row
constexpr u16 kGuard = 0xA5C3;

struct TestScreen {
    std::vector<u16> px = std::vector<u16>(kPitch * kRows, kGuard);

    u16* data() { return px.data(); }
    u16& at(i32 x, i32 y) { return px[y * kPitch + x]; }

    void Fill(u16 v) {
        for (i32 y = 0; y < 480; ++y)
            for (i32 x = 0; x < 640; ++x) at(x, y) = v;
    }
    // Every 16-bit value, in order, repeated over the screen.
    void FillAllValues() {
        for (i32 y = 0; y < 480; ++y)
            for (i32 x = 0; x < 640; ++x) at(x, y) = static_cast<u16>(y * 640 + x);
    }
    void FillRandom(u32 seed) {
        std::mt19937 rng(seed);
        for (i32 y = 0; y < 480; ++y)
            for (i32 x = 0; x < 640; ++x) at(x, y) = static_cast<u16>(rng());
    }
    // True when the pixels outside the 640x480 picture are still the guard.
    bool GuardIntact() const {
        for (i32 y = 0; y < kRows; ++y)
            for (i32 x = 0; x < kPitch; ++x)
                if ((y >= 480 || x >= 640) && px[y * kPitch + x] != kGuard) return false;
        return true;
    }
};

// The first pixel where two pictures differ, or "" when they agree.
inline std::string FirstDifference(TestScreen& got, TestScreen& want, const char* what = "") {
    for (i32 y = 0; y < 480; ++y)
        for (i32 x = 0; x < 640; ++x)
            if (got.at(x, y) != want.at(x, y)) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "%s at (%d, %d): got 0x%04X, want 0x%04X", what, x,
                              y, got.at(x, y), want.at(x, y));
                return buf;
            }
    return "";
}

}  // namespace displaytest
