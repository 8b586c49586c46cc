// The light grid stamping against a plain model of it: random lights of
// every size and both modes, near and past every edge of the grid, on the
// stored masks and on masks with bytes above 127 (which count as negative).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/darken.h"
#include "display/light.h"
#include "world/map.h"

namespace {

// The stamping as plainly as it can be written: every mask byte of every
// light, checked cell by cell.
void ModelStamp(std::vector<u8>& grid, const u8* const* masks, const LightSource& l) {
    const i32 s = l.size, h = s / 2;
    if (s < 20 || s > 80 || s % 10 != 0) return;
    const u8* mask = masks[(s - 20) / 10];
    if (!mask) return;
    const i32 c = l.x / 8, q = l.y / 4;
    for (i32 i = 0; i < s; ++i)
        for (i32 k = 0; k < s; ++k) {
            const i64 col = i64{c} - h + k, row = i64{q} - h + i;
            if (col < 0 || col >= 80 || row < 0 || row * 80 + col >= 8160) continue;
            const i32 m = static_cast<i8>(mask[i * s + k]);
            if (m == 0) continue;
            const i32 v = l.mode == 0 ? m : h - m;
            u8& cell = grid[row * 80 + col];
            if (cell < v) cell = static_cast<u8>(v);
        }
}

class LightGridDiff : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildLightMasks();
        g_map.Resize(16);
        g_map.FillPointerTables();
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
        for (LightSource& l : g_lightSources) l.inUse = 0;
    }
    void TearDown() override {
        g_map.FillPointerTables();
        for (LightSource& l : g_lightSources) l.inUse = 0;
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
    }
};

TEST_F(LightGridDiff, RandomLightsMatchTheModel) {
    std::mt19937 rng(5);
    // Masks with every byte value, including those above 127.
    std::vector<std::vector<u8>> odd(kMapLightMasks);
    for (i32 k = 0; k < kMapLightMasks; ++k) {
        const i32 s = 20 + 10 * k;
        odd[k].resize(static_cast<size_t>(s + 1) * s);
        for (u8& b : odd[k]) b = static_cast<u8>(rng() % 4 == 0 ? 0 : rng());
    }
    for (int round = 0; round < 60; ++round) {
        const bool oddMasks = round % 3 == 2;
        for (i32 k = 0; k < kMapLightMasks; ++k)
            g_map.lightMasks[k] = oddMasks ? odd[k].data() : g_lightMasks[k];
        std::vector<u8> want(kLightCells, 0);
        for (u8& v : want) v = static_cast<u8>(rng() % 3 == 0 ? rng() % 50 : 0);
        std::memcpy(g_lightLevels, want.data(), kLightCells);
        const int lights = 1 + static_cast<int>(rng() % 12);
        for (int n = 0; n < lights; ++n) {
            const i32 size = 20 + 10 * static_cast<i32>(rng() % 7);
            const i32 x = static_cast<i32>(rng() % 1100) - 230;
            const i32 y = static_cast<i32>(rng() % 900) - 210;
            const i32 mode = rng() % 4 == 0 ? 1 : 0;
            const i32 slot = g_map.AddLight(0, x, y, size, 0, mode);
            ASSERT_GE(slot, 0);
            ModelStamp(want, g_map.lightMasks, g_lightSources[slot]);
        }
        g_map.BuildLightMap();
        for (i32 p = 0; p < kLightCells; ++p)
            ASSERT_EQ(g_lightLevels[p], want[p]) << "round " << round << " cell " << p;
        for (const LightSource& l : g_lightSources) ASSERT_EQ(l.inUse, 0);
    }
}

}  // namespace
