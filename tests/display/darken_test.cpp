#include "display/darken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "core/editcfg.h"
#include "display/display_setup.h"
#include "display/simd.h"
#include "screen.h"

namespace {

using displaytest::FirstDifference;
using displaytest::kPitch;
using displaytest::TestScreen;

// Plain model of the pass, channel by channel: the factor k of a level, and
// a channel value v scaled by k as the sum of v >> s over the shifts k's bits
// pick (16 -> 1, 8 -> 2, 4 -> 3, 2 -> 4, 1 -> 5).
int ModelFactor(int level) {
    const int32_t diff = 180 - level * 16;
    const int32_t shifted = diff >= 0 ? diff / 8 : -((-diff + 7) / 8);  // floor
    return (32 - shifted) & 0xFF;
}

int ModelChannel(int v, int k) {
    int sum = 0;
    for (int s = 1; s <= 5; ++s)
        if (k & (32 >> s)) sum += v >> s;
    return sum;
}

u16 ModelScale(u16 p, int k, bool rgb555) {
    if (k < 1 || k > 31) return p;
    if (rgb555) {
        return static_cast<u16>(ModelChannel((p >> 10) & 31, k) << 10 |
                                ModelChannel((p >> 5) & 31, k) << 5 | ModelChannel(p & 31, k));
    }
    return static_cast<u16>(ModelChannel(p >> 11, k) << 11 | ModelChannel((p >> 5) & 63, k) << 5 |
                            ModelChannel(p & 31, k));
}

// The model applied to a whole picture with the current light grid.
void ModelDarken(TestScreen& s, const u8* levels, bool rgb555) {
    for (i32 y = 0; y < 480; ++y)
        for (i32 x = 0; x < 640; ++x)
            s.at(x, y) = ModelScale(s.at(x, y), ModelFactor(levels[(y / 4) * 80 + x / 8]), rgb555);
}

void Darken(TestScreen& s, bool rgb555) {
    if (rgb555) {
        DarkenScreen555(s.data(), kPitch);
    } else {
        DarkenScreen565(s.data(), kPitch);
    }
}

// Each test runs on both pixel formats and on every instruction set: the
// SSE2 loops and the AVX2 ones (skipped, and said so, where the processor
// has no AVX2).
class DarkenTest : public ::testing::TestWithParam<std::tuple<bool, simd::Level>> {
  protected:
    void TearDown() override { simd::SetLevel(simd::Level::kAvx2); }
    void SetUp() override {
        const simd::Level level = std::get<1>(GetParam());
        if (level == simd::Level::kAvx2 && !simd::CpuHasAvx2())
            GTEST_SKIP() << "this processor has no AVX2: only the SSE2 loops are checked here";
        ASSERT_EQ(simd::SetLevel(level), level);
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
    }
    bool rgb555() const { return std::get<0>(GetParam()); }
    u16 white() const { return rgb555() ? 0x7FFF : 0xFFFF; }
    // Fills `s` and `want` alike from `seed`, then darkens `s` by `levels`
    // through the grid and `want` by the model.
    void DarkenBoth(const u8* levels, u32 seed, TestScreen& s, TestScreen& want) const {
        std::memcpy(g_lightLevels, levels, kLightCells);
        s.FillRandom(seed);
        want.FillRandom(seed);
        ModelDarken(want, levels, rgb555());
        Darken(s, rgb555());
    }
};

INSTANTIATE_TEST_SUITE_P(Formats, DarkenTest,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(simd::Level::kSse2,
                                                              simd::Level::kAvx2)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Rgb555" : "Rgb565") +
                                    (std::get<1>(info.param) == simd::Level::kAvx2 ? "Avx2"
                                                                                   : "Sse2");
                         });

TEST(DarkenFactor, FollowsTheLevelTable) {
    const u8 kWant[11] = {10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
    for (int level = 0; level <= 10; ++level) EXPECT_EQ(DarkenFactor(level), kWant[level]);
    for (int level = 11; level <= 40; ++level)
        EXPECT_EQ(DarkenFactor(level), 32 + 2 * (level - 11));
    for (int level = 0; level < 256; ++level) EXPECT_EQ(DarkenFactor(level), ModelFactor(level));
    EXPECT_EQ(DarkenFactor(123), 0);  // wraps to 0: unchanged
    EXPECT_EQ(DarkenFactor(124), 2);  // wraps into the scaling range
}

TEST(ScaleCell, GoldenValuesOfWhite) {
    struct Case {
        int k;
        u16 want565, want555;
    } cases[] = {
        {10, 0x4248, 0x2108}, {16, 0x7BEF, 0x3DEF}, {31, 0xD73A, 0x6B5A},
        {1, 0x0020, 0x0000},  {0, 0xFFFF, 0x7FFF},  {32, 0xFFFF, 0x7FFF},
    };
    for (const Case& c : cases) {
        u16 cell[4 * 9];
        std::fill(std::begin(cell), std::end(cell), 0xFFFF);
        ScaleCellRgb565(cell, c.k, 9);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) EXPECT_EQ(cell[y * 9 + x], c.want565) << "k " << c.k;
            EXPECT_EQ(cell[y * 9 + 8], 0xFFFF) << "the pixel right of the cell";
        }
        std::fill(std::begin(cell), std::end(cell), 0x7FFF);
        ScaleCellRgb555(cell, c.k, 9);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(cell[y * 9 + x], c.want555) << "k " << c.k;
    }
}

TEST_P(DarkenTest, EmptyGridDarkensWhiteToTenThirtySeconds) {
    TestScreen s;
    s.Fill(white());
    Darken(s, rgb555());
    EXPECT_EQ(s.at(0, 0), rgb555() ? 0x2108 : 0x4248);
    EXPECT_EQ(s.at(639, 479), rgb555() ? 0x2108 : 0x4248);
    EXPECT_TRUE(s.GuardIntact());
}

TEST_P(DarkenTest, LevelThreeHalvesAndLevelsFromElevenKeepTheCell) {
    TestScreen s;
    s.Fill(white());
    g_lightLevels[0] = 3;
    g_lightLevels[1] = 11;
    g_lightLevels[2] = 40;
    g_lightLevels[80 * 119 + 79] = 11;
    Darken(s, rgb555());
    EXPECT_EQ(s.at(7, 3), rgb555() ? 0x3DEF : 0x7BEF);
    EXPECT_EQ(s.at(8, 0), white());
    EXPECT_EQ(s.at(23, 3), white());
    EXPECT_EQ(s.at(24, 0), rgb555() ? 0x2108 : 0x4248);
    EXPECT_EQ(s.at(632, 476), white());
    EXPECT_EQ(s.at(639, 479), white());
}

// Every pixel value at every level of the grid, against the model.
TEST_P(DarkenTest, EveryPixelValueAtEveryLevelMatchesTheModel) {
    TestScreen s, want;
    for (int level = 0; level < 256; ++level) {
        std::memset(g_lightLevels, level, sizeof g_lightLevels);
        s.FillAllValues();
        want.FillAllValues();
        ModelDarken(want, g_lightLevels, rgb555());
        Darken(s, rgb555());
        const std::string diff = FirstDifference(s, want, "level");
        ASSERT_EQ(diff, "") << "level " << level;
    }
    EXPECT_TRUE(s.GuardIntact());
}

// Random levels give short runs of cells, runs of one level long ones; both
// are compared with the model.
TEST_P(DarkenTest, EachCellUsesItsOwnLevelAndTheGridIsClearedAfterwards) {
    std::mt19937 rng(7);
    u8 levels[kLightCells];
    for (u8& l : levels) l = static_cast<u8>(rng() % 256);
    TestScreen s, want;
    DarkenBoth(levels, 11, s, want);
    EXPECT_EQ(FirstDifference(s, want), "");
    EXPECT_TRUE(s.GuardIntact());
    EXPECT_TRUE(std::all_of(std::begin(g_lightLevels), std::end(g_lightLevels),
                            [](u8 v) { return v == 0; }));

    // Runs of every length from 1 to 9 cells with levels that wrap.
    int c = 0;
    for (int run = 0; c < kLightCells; ++run)
        for (int n = 0; n <= run % 9 && c < kLightCells; ++n)
            levels[c++] = static_cast<u8>(run * 37);
    DarkenBoth(levels, 12, s, want);
    EXPECT_EQ(FirstDifference(s, want), "");
    EXPECT_TRUE(std::all_of(std::begin(g_lightLevels), std::end(g_lightLevels),
                            [](u8 v) { return v == 0; }));

    // A second frame without new lights is dark everywhere.
    s.Fill(white());
    Darken(s, rgb555());
    EXPECT_EQ(s.at(320, 240), rgb555() ? 0x2108 : 0x4248);
}

// One cell row per case, the rows between them left dark: rows of one
// entry, long runs beside each other and at both ends of the row, short runs
// at the first and last column and across column 64, and rows where every
// cell has its own level. Levels 11 and up keep the cell (k 32 and more), and
// levels 128 apart have the same k.
TEST_P(DarkenTest, RowsOfLongAndShortRunsMatchTheModel) {
    using Row = std::array<u8, kLightColumns>;
    auto filled = [](u8 level) {
        Row row;
        row.fill(level);
        return row;
    };
    // Runs of the given lengths from column 0, the levels taken in turn.
    auto runs = [](std::initializer_list<int> lengths, std::initializer_list<u8> levels) {
        Row row;
        row.fill(20);
        int c = 0, i = 0;
        for (int n : lengths) {
            const u8 level = levels.begin()[i++ % levels.size()];
            for (int j = 0; j < n && c < kLightColumns; ++j) row[c++] = level;
        }
        return row;
    };
    auto with = [](Row row, std::initializer_list<std::pair<int, u8>> cells) {
        for (auto [c, level] : cells) row[c] = level;
        return row;
    };
    // Levels 0, 1, ... n - 1 over and over.
    auto cycling = [](int n) {
        Row row;
        for (int c = 0; c < kLightColumns; ++c) row[c] = static_cast<u8>(c % n);
        return row;
    };
    std::mt19937 rng(5);
    auto random = [&rng](int levels) {
        Row row;
        for (u8& l : row) l = static_cast<u8>(rng() % levels);
        return row;
    };
    const struct Case {
        const char* what;
        Row levels;
    } cases[] = {
        {"all dark", filled(0)},
        {"all at level 5", filled(5)},
        {"all kept", filled(11)},
        {"kept cells of different levels", runs({3, 1, 20, 56}, {11, 40, 200, 122})},
        {"levels 0 and 128 alternating, one k", runs({1, 2, 1, 3, 1, 72}, {0, 128})},
        {"dark but the last column", with(filled(0), {{79, 3}})},
        {"dark but the first column", with(filled(0), {{0, 3}})},
        {"kept but the first and last column", with(filled(11), {{0, 2}, {79, 9}})},
        {"dark but one kept cell at the end", with(filled(0), {{79, 11}})},
        {"runs of 1 to 9 and back down to 5",
         runs({1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5}, {1, 2, 3})},
        {"runs of 5 up to 9 and down to 1",
         runs({5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {4, 5, 6})},
        {"long runs side by side", runs({4, 4, 5, 3, 4, 6, 4, 50}, {0, 7, 10, 1, 2})},
        {"long runs split by kept cells", runs({6, 1, 6, 2, 6, 59}, {8, 11, 8, 40})},
        {"runs across column 64", runs({61, 2, 1, 2, 6, 8}, {20, 3, 4, 7, 0, 9})},
        {"a long run across column 64", runs({60, 7, 13}, {20, 2, 0})},
        {"every cell its own k", cycling(11)},
        {"random levels 0..40", random(41)},
        {"random levels 0..40 again", random(41)},
        {"random levels 0..255", random(256)},
    };
    ASSERT_LE(std::size(cases) * 2, static_cast<size_t>(kLightRows));
    u8 levels[kLightCells] = {};
    for (size_t i = 0; i < std::size(cases); ++i)
        std::copy(cases[i].levels.begin(), cases[i].levels.end(), levels + 2 * i * kLightColumns);
    TestScreen s, want;
    DarkenBoth(levels, 21, s, want);
    for (size_t i = 0; i < std::size(cases); ++i)
        for (i32 y = 8 * static_cast<i32>(i); y < 8 * static_cast<i32>(i) + 4; ++y)
            for (i32 x = 0; x < 640; ++x)
                ASSERT_EQ(s.at(x, y), want.at(x, y))
                    << cases[i].what << ": pixel (" << x << ", " << y << ")";
    EXPECT_EQ(FirstDifference(s, want), "");
    EXPECT_TRUE(s.GuardIntact());
}

TEST_P(DarkenTest, ScaleCellMatchesTheModelForEveryFactor) {
    std::vector<u16> cell(4 * 8);
    for (int k = 0; k < 40; ++k) {
        for (u32 base = 0; base < 65536; base += 32) {
            for (int i = 0; i < 32; ++i) cell[i] = static_cast<u16>(base + i);
            if (rgb555()) {
                ScaleCellRgb555(cell.data(), k, 8);
            } else {
                ScaleCellRgb565(cell.data(), k, 8);
            }
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ(cell[i], ModelScale(static_cast<u16>(base + i), k, rgb555()))
                    << "k " << k << " pixel " << base + i;
        }
    }
}

// The frame's darkening step on the work surface.
class DarkeningPassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_workPixels = screen.data();
        g_workPitch = kPitch * 2;
        g_workPitchPixels = kPitch;
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
    }
    void TearDown() override {
        g_workPixels = nullptr;
        g_workPitch = g_workPitchPixels = 0;
        g_colorDepth = 16;
    }
    TestScreen screen;
};

TEST_F(DarkeningPassTest, OutsideLightModeNothingIsReadOrCleared) {
    screen.Fill(0xFFFF);
    g_lightLevels[5] = 7;
    for (u8 mode : {0, 2, 255}) {
        RunDarkeningPass(mode);
        EXPECT_EQ(g_lightLevels[5], 7);
        EXPECT_EQ(screen.at(0, 0), 0xFFFF);
    }
}

TEST_F(DarkeningPassTest, AStoredDepthOtherThan15DarkensAsRgb565) {
    struct Case {
        u8 depth;
        u16 want;
    } cases[] = {{16, 0x4248}, {15, 0x2108}, {0, 0x4248},
                 {17, 0x4248}, {24, 0x4248}, {255, 0x4248}};
    for (const Case& c : cases) {
        g_colorDepth = c.depth;
        screen.Fill(c.depth == 15 ? 0x7FFF : 0xFFFF);
        g_lightLevels[0] = 5;
        RunDarkeningPass(1);
        EXPECT_EQ(screen.at(10, 10), c.want) << "depth " << int(c.depth);
        EXPECT_EQ(g_lightLevels[0], 0);
        EXPECT_EQ(IsRgb555(c.depth), c.depth == 15);
    }
}

TEST_F(DarkeningPassTest, WithoutALockedSurfaceOnlyTheGridIsCleared) {
    g_workPixels = nullptr;
    g_lightLevels[100] = 9;
    RunDarkeningPass(1);
    DarkenScreen555();
    EXPECT_EQ(g_lightLevels[100], 0);
}

}  // namespace
