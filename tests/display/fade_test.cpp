/*
 * Checks the light-grid blend, and the fades built on it, against a plain arithmetic model. The
 * blend is first called directly for both pixel formats and both instruction sets; then the frame
 * functions are driven by a virtual clock and the screen's centre pixel is compared with the
 * model's value for the expected alpha. The blend takes its per-cell input from the global grids
 * g_lightLevels and g_lightColors and zeroes them, so a test that needs grid entries sets them
 * again before each call. The fade tests share a global alpha, mode and stamp, which their fixture
 * resets.
 */
#include "display/fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/editcfg.h"
#include "core/game_clock.h"
#include "display/display_setup.h"
#include "display/simd.h"
#include "platform/clock.h"
#include "screen.h"

namespace {

using displaytest::FirstDifference;
using displaytest::kPitch;
using displaytest::TestScreen;

// Plain model of one channel of the blend; it also checks the claim that the
// result never leaves the channel's range.
int ModelChannel(int dv, int sv, int a, int max) {
    // Adding 64 keeps the shifted product non-negative, since sv - dv is at least -63; the surplus
    // 64 * a / 256 comes off again as a >> 2. For dv 31, sv 0, a 128: (33 * 128) >> 8 = 16, minus
    // 32, so 31 becomes 15.
    const int v = dv + (((sv - dv + 64) * a) >> 8) - (a >> 2);
    // EXPECT and not ASSERT, because gtest's fatal assertions can stand only in functions that
    // return void.
    EXPECT_TRUE(v >= 0 && v <= max) << "d " << dv << " s " << sv << " a " << a;
    return v;
}

// With a = 0 every channel keeps its value and the pixel is left as it is.
u16 ModelBlend(u16 d, u16 s, int a, bool rgb555) {
    // The formula would give the same channels, but the 5-5-5 branch rebuilds the pixel without
    // bit 15. Returning early keeps that bit: 0x8000 stays 0x8000.
    if (a == 0) return d;
    if (rgb555) {
        return static_cast<u16>(ModelChannel((d >> 10) & 31, (s >> 10) & 31, a, 31) << 10 |
                                ModelChannel((d >> 5) & 31, (s >> 5) & 31, a, 31) << 5 |
                                ModelChannel(d & 31, s & 31, a, 31));
    }
    return static_cast<u16>(ModelChannel(d >> 11, s >> 11, a, 31) << 11 |
                            ModelChannel((d >> 5) & 63, (s >> 5) & 63, a, 63) << 5 |
                            ModelChannel(d & 31, s & 31, a, 31));
}

// Shows after a blend that its input was used up; entries left behind would act on the next blend
// as well.
bool GridsClear() {
    return std::all_of(std::begin(g_lightLevels), std::end(g_lightLevels),
                       [](u8 v) { return v == 0; }) &&
           std::all_of(std::begin(g_lightColors), std::end(g_lightColors),
                       [](u16 v) { return v == 0; });
}

// Picks the format by argument, so these tests do not depend on g_colorDepth. The default key
// 0xFFFF differs from the cleared cell colour 0, so unlit cells are blended and not taken for key
// cells.
i32 Blend(TestScreen& s, bool rgb555, u16 alpha, u16 key = 0xFFFF, i32 count = kLightCells) {
    return rgb555 ? BlendCells555(s.data(), alpha, key, count, kPitch)
                  : BlendCells565(s.data(), alpha, key, count, kPitch);
}

// Each test runs on both pixel formats and on every instruction set: the
// SSE2 loops and the AVX2 ones (skipped, and said so, where the processor
// has no AVX2).
class BlendTest : public ::testing::TestWithParam<std::tuple<bool, simd::Level>> {
  protected:
    // The level is global, so without this the tests after an SSE2 case would stay on the SSE2
    // loops. gtest calls TearDown after a skipped SetUp too.
    void TearDown() override { simd::SetLevel(simd::Level::kAvx2); }
    void SetUp() override {
        const simd::Level level = std::get<1>(GetParam());
        if (level == simd::Level::kAvx2 && !simd::CpuHasAvx2())
            GTEST_SKIP() << "this processor has no AVX2: only the SSE2 loops are checked here";
        // Fatal, because a level that did not take effect would check the wrong loops under this
        // case's name.
        ASSERT_EQ(simd::SetLevel(level), level);
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
        std::memset(g_lightColors, 0, sizeof g_lightColors);
    }
    bool rgb555() const { return std::get<0>(GetParam()); }
    u16 white() const { return rgb555() ? 0x7FFF : 0xFFFF; }
};

INSTANTIATE_TEST_SUITE_P(Formats, BlendTest,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(simd::Level::kSse2,
                                                              simd::Level::kAvx2)),
                         [](const auto& info) {
                             // gtest wants unique names of letters, digits and underscores; the
                             // four combinations become Rgb565Sse2, Rgb565Avx2, Rgb555Sse2 and
                             // Rgb555Avx2.
                             return std::string(std::get<0>(info.param) ? "Rgb555" : "Rgb565") +
                                    (std::get<1>(info.param) == simd::Level::kAvx2 ? "Avx2"
                                                                                   : "Sse2");
                         });

// Fixed results that do not pass through the model, so a mistake common to model and blend would
// show here. At alpha 20 a channel of 31 becomes 31 + ((33 * 20) >> 8) - 5 = 28 and a green of 63
// becomes 63 + 0 - 5 = 58, which packs to 0xE75C.
TEST(Blend, GoldenValuesOfWhiteTowardBlack) {
    struct Case {
        u16 alpha;
        bool rgb555;
        u16 want;
    } cases[] = {
        {20, false, 0xE75C}, {128, false, 0x7BEF}, {128, true, 0x3DEF}, {0, false, 0xFFFF},
        {0, true, 0x7FFF},   {255, false, 0x0000}, {255, true, 0x0000},
    };
    for (const Case& c : cases) {
        TestScreen s;
        s.Fill(c.rgb555 ? 0x7FFF : 0xFFFF);
        EXPECT_EQ(Blend(s, c.rgb555, c.alpha), 0);
        // The first and the last pixel together show that the blend covered the grid from end to
        // end.
        EXPECT_EQ(s.at(0, 0), c.want) << "alpha " << c.alpha;
        EXPECT_EQ(s.at(639, 479), c.want) << "alpha " << c.alpha;
        EXPECT_TRUE(s.GuardIntact());
    }
}

TEST_P(BlendTest, AlphaZeroLeavesTheScreenAndFullAlphaMakesItBlack) {
    TestScreen s, want;
    // Equal seeds give equal pictures, so want serves as the untouched copy of s.
    s.FillRandom(3);
    want.FillRandom(3);
    Blend(s, rgb555(), 0);
    EXPECT_EQ(FirstDifference(s, want), "");
    // At 255 even the largest channel reaches exactly 0: 63 + ((1 * 255) >> 8) - 63 = 0.
    Blend(s, rgb555(), 255);
    want.Fill(0);
    EXPECT_EQ(FirstDifference(s, want), "");
}

// Every alpha with every pair of channel values (screen value, cell colour).
// Cell i has colour channels i/2 (mod the channel size; blue shifted by 13),
// and its 32 pixels carry the screen values q (red), 31 - q (blue) and
// 32 * (i % 2) + q (green), so the first 128 cells hold every pair.
TEST_P(BlendTest, EveryAlphaAndChannelPairMatchesTheModel) {
    const int gmax = rgb555() ? 31 : 63;
    // Despite its name this is the position of red, the channel above green; green starts at bit 5
    // in both formats.
    const int gshift = rgb555() ? 10 : 11;
    constexpr int kCells = 160;  // the first two cell rows
    TestScreen s, want;
    u16 colours[kCells];
    for (int i = 0; i < kCells; ++i) {
        const int h = i / 2;
        // Cell 3 has h = 1, giving red 1, green 1 and blue 14. As blue is always red + 13 (mod
        // 32), the two are never both 31, so no colour equals the key 0xFFFF and no cell is
        // skipped.
        colours[i] = static_cast<u16>((h % 32) << gshift | (h % (gmax + 1)) << 5 | (h + 13) % 32);
    }
    for (int a = 0; a < 256; ++a) {
        for (int i = 0; i < kCells; ++i) {
            for (int q = 0; q < 32; ++q) {
                // A cell is 8 pixels wide and 4 high, 80 to a row. Cell 81 with q = 9 lands on x =
                // 8 + 1, y = 4 + 1.
                const int x = (i % 80) * 8 + q % 8, y = (i / 80) * 4 + q / 8;
                const int g = rgb555() ? q : 32 * (i % 2) + q;
                s.at(x, y) = static_cast<u16>(q << gshift | g << 5 | (31 - q));
                want.at(x, y) = ModelBlend(s.at(x, y), colours[i], a, rgb555());
            }
            // Set again for every alpha, because the blend at the end of the previous round
            // cleared the grid.
            g_lightColors[i] = colours[i];
        }
        ASSERT_EQ(Blend(s, rgb555(), static_cast<u16>(a), 0xFFFF, kCells), 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(s.at(x, y), want.at(x, y)) << "alpha " << a << " at " << x << "," << y;

        // Toward black, as in every fade: every pixel value.
        for (int i = 0; i < 4096; ++i) {
            const int x = (i % 80) * 8, y = (i / 80) * 4;
            for (int q = 0; q < 32; ++q) {
                u16& p = s.at(x + q % 8, y + q / 8);
                // Each cell takes 16 values, each on two pixels, so 4096 cells hold all 65536: the
                // last cell runs from 65520 to 65535.
                p = static_cast<u16>(i * 16 + q / 2);
                want.at(x + q % 8, y + q / 8) = ModelBlend(p, 0, a, rgb555());
            }
        }
        // The model was given colour 0, which is true of the first 160 cells only because the
        // blend above has already cleared their colours.
        ASSERT_EQ(Blend(s, rgb555(), static_cast<u16>(a), 0xFFFF, 4096), 0);
        const std::string diff = FirstDifference(s, want, "toward black");
        ASSERT_EQ(diff, "") << "alpha " << a;
    }
}

TEST_P(BlendTest, TheWholeScreenMatchesTheModelAtSeveralAlphas) {
    for (int a : {1, 20, 77, 128, 200, 254}) {
        TestScreen s, want;
        s.FillRandom(a);
        want.FillRandom(a);
        // The unblended copy is replaced pixel by pixel with the model's result, so no third
        // screen is needed.
        for (i32 y = 0; y < 480; ++y)
            for (i32 x = 0; x < 640; ++x) want.at(x, y) = ModelBlend(want.at(x, y), 0, a, rgb555());
        Blend(s, rgb555(), static_cast<u16>(a));
        EXPECT_EQ(FirstDifference(s, want, "alpha"), "") << "alpha " << a;
        EXPECT_TRUE(s.GuardIntact());
    }
}

// Each light level takes 16 off the alpha of its cell. Level 3 leaves 80, and a channel of 31 then
// becomes 31 + ((33 * 80) >> 8) - 20 = 21. Level 9 would give 128 - 144, below zero, so that cell
// has to be left out and not blended with a wrapped alpha.
TEST_P(BlendTest, LitCellsAreBlendedLessOrSkipped) {
    TestScreen s;
    s.Fill(white());
    g_lightLevels[0] = 3;  // a = 128 - 48
    g_lightLevels[1] = 8;  // a = 0
    g_lightLevels[2] = 9;  // above 128 / 16: skipped
    Blend(s, rgb555(), 128);
    EXPECT_EQ(s.at(0, 0), ModelBlend(white(), 0, 80, rgb555()));
    EXPECT_EQ(s.at(8, 0), white());
    EXPECT_EQ(s.at(16, 0), white());
    // Cell 3 has level 0 and gets the full alpha of 128, which shows that its neighbours' levels
    // stay their own.
    EXPECT_EQ(s.at(24, 0), rgb555() ? 0x3DEF : 0x7BEF);
    EXPECT_TRUE(GridsClear());
}

TEST_P(BlendTest, ACellWhoseColourIsTheKeyKeepsItsPixels) {
    TestScreen s;
    s.Fill(white());
    const u16 red = rgb555() ? 0x7C00 : 0xF800;
    g_lightColors[0] = red;
    g_lightColors[1] = 0x1234;
    // The key is compared with the cell's colour and not with the screen's pixels. Cell 0 matches
    // and stays white, cell 1 moves toward its own colour and cell 2, with colour 0, toward black.
    // The skipped cell's grid entry is cleared like the others.
    Blend(s, rgb555(), 128, red);
    EXPECT_EQ(s.at(3, 2), white());
    EXPECT_EQ(s.at(8, 0), ModelBlend(white(), 0x1234, 128, rgb555()));
    EXPECT_EQ(s.at(16, 0), rgb555() ? 0x3DEF : 0x7BEF);
    EXPECT_TRUE(GridsClear());
}

TEST_P(BlendTest, CountLimitsTheCellsAndBadArgumentsAreRefused) {
    TestScreen s;
    s.Fill(white());
    // 81 cells are one full row of 80 and the first cell of the next, so the count must be able to
    // end in the middle of a row.
    EXPECT_EQ(Blend(s, rgb555(), 255, 0xFFFF, 81), 0);
    EXPECT_EQ(s.at(7, 7), 0);        // cell 80: row 1, column 0
    EXPECT_EQ(s.at(8, 4), white());  // cell 81
    EXPECT_EQ(s.at(639, 0), 0);

    struct Case {
        u16 alpha;
        // The grid has 80 * 120 = 9600 cells and alpha ends at 255, so these cases lie just past
        // each limit and far beyond it.
        i32 count;
    } refused[] = {{255, 9601}, {255, INT_MAX}, {256, 9600}, {0xFFFF, 10}};
    for (const Case& c : refused) {
        s.Fill(white());
        // A refused call leaves the picture alone but still clears both grids; non-zero entries
        // are needed for that to be visible.
        g_lightLevels[4] = 1;
        g_lightColors[4] = 1;
        EXPECT_EQ(Blend(s, rgb555(), c.alpha, 0xFFFF, c.count), -1);
        EXPECT_EQ(s.at(100, 100), white());
        EXPECT_TRUE(GridsClear());
    }
    s.Fill(white());
    // A count of zero or less is not an error: the call reports success and draws nothing.
    EXPECT_EQ(Blend(s, rgb555(), 255, 0xFFFF, 0), 0);
    EXPECT_EQ(Blend(s, rgb555(), 255, 0xFFFF, -5), 0);
    EXPECT_EQ(s.at(0, 0), white());
    EXPECT_TRUE(s.GuardIntact());
}

// The fade state and the drivers' stepping, on the work surface.
class FadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The frame functions draw through these globals and not through an argument. g_workPitch
        // counts bytes and g_workPitchPixels counts 16-bit pixels, hence the factor of 2.
        g_workPixels = screen.data();
        g_workPitch = kPitch * 2;
        g_workPitchPixels = kPitch;
        g_colorDepth = 16;
        plat::UseVirtualClock(true);
        plat::SetVirtualClock(3000000);
        g_clock.Update();
        SetFade(0, kFadeNone);
        // A stamp of 0 lies far behind the clock set above, so the first frame of a fade steps at
        // once.
        g_fadeStamp = 0;
    }
    void TearDown() override {
        plat::UseVirtualClock(false);
        // The surface belongs to the fixture and dies with it, so the global pointer must not
        // outlive the test.
        g_workPixels = nullptr;
        g_workPitch = g_workPitchPixels = 0;
        SetFade(0, kFadeNone);
    }
    // The clock's time after `ms` more milliseconds.
    i32 Later(u32 ms) {
        plat::AdvanceVirtualClock(ms);
        // g_clock.now changes only through Update, so moving the virtual clock alone would not
        // reach the fade.
        g_clock.Update();
        return g_clock.now;
    }
    // A white frame before the fade step; what the step left of it.
    void White() { screen.Fill(0xFFFF); }
    u16 Shown() { return screen.at(320, 240); }
    // The expected pixel when a white 5-6-5 frame is blended once toward black.
    static u16 At(int alpha) { return ModelBlend(0xFFFF, 0, alpha, false); }

    TestScreen screen;
};

TEST_F(FadeTest, AStartedFadeStoresItsAlphaAndMode) {
    StartFadeFromBlack();
    EXPECT_EQ(g_fadeAlpha, 255);
    EXPECT_EQ(g_fadeMode, kFadeFromBlack);
    StartFadeToBlack();
    EXPECT_EQ(g_fadeAlpha, 0);
    EXPECT_EQ(g_fadeMode, kFadeToBlack);
}

// The age is a signed difference that may wrap. From INT_MAX - 1 to INT_MIN + 2 is 4 ms, not yet
// due, and to INT_MIN + 3 is 5 ms. A clock that went back, 1005 to 1000, gives -5 and is not due
// either.
TEST_F(FadeTest, TheStepIsDueOnlyMoreThanFourMillisecondsLaterAcrossTheWrap) {
    struct Case {
        i32 stamp, now;
        bool due;
    } cases[] = {
        {1000, 1004, false},
        {1000, 1005, true},
        {0, 1000000, true},
        {INT_MAX - 1, INT_MIN + 2, false},
        {INT_MAX - 1, INT_MIN + 3, true},
        {INT_MAX, INT_MAX, false},
        {1005, 1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FadeStepDue(c.stamp, c.now), c.due) << c.stamp << " -> " << c.now;
}

// The world blends first and then steps by 20. The blends run at 255, 235 and so on down to 15,
// thirteen in all; the step after 15 would pass zero, so it stores 0 and ends the fade. The
// fourteenth frame stays white and leaves the loop before it is counted.
TEST_F(FadeTest, WorldFadeFromBlackTakesThirteenBlends) {
    StartFadeFromBlack();
    int blends = 0;
    i32 now = g_clock.now;
    for (int frame = 0; frame < 20; ++frame, now = Later(5)) {
        White();
        WorldFadeFrame(now);
        if (Shown() == 0xFFFF) break;
        EXPECT_EQ(Shown(), At(255 - 20 * frame)) << "frame " << frame;
        ++blends;
    }
    EXPECT_EQ(blends, 13);
    EXPECT_EQ(g_fadeMode, kFadeNone);
    EXPECT_EQ(g_fadeAlpha, 0);
}

TEST_F(FadeTest, FramesWithinFourMillisecondsKeepTheAlpha) {
    StartFadeFromBlack();
    const i32 t = g_clock.now;
    WorldFadeFrame(t);  // blends at 255 and steps
    EXPECT_EQ(g_fadeAlpha, 235);
    EXPECT_EQ(g_fadeStamp, t);
    // The milliseconds add up to 4 since the stamp, which stays at t because none of these frames
    // steps.
    for (u32 ms = 1; ms <= 4; ++ms) {
        White();
        WorldFadeFrame(Later(1));
        EXPECT_EQ(Shown(), At(235)) << ms << " ms later";
        EXPECT_EQ(g_fadeAlpha, 235);
    }
    White();
    WorldFadeFrame(Later(1));
    // Five milliseconds after the stamp the frame still shows 235; the step to 215 takes effect in
    // the next picture.
    EXPECT_EQ(Shown(), At(235));
    EXPECT_EQ(g_fadeAlpha, 215);
}

TEST_F(FadeTest, TheFadeStepsAcrossTheClockWrap) {
    g_fadeStamp = INT_MAX - 2;
    StartFadeFromBlack();
    // Only 2 ms after the stamp, so nothing moves. The next call passes a smaller number than the
    // stamp, which a plain comparison of the two times would take for the past.
    WorldFadeFrame(INT_MAX);
    EXPECT_EQ(g_fadeAlpha, 255);
    WorldFadeFrame(INT_MIN + 2);  // 5 ms after the stamp
    EXPECT_EQ(g_fadeAlpha, 235);
    EXPECT_EQ(g_fadeStamp, INT_MIN + 2);
}

// A fade to black in the world holds black at its end instead of jumping
// back to the unfaded picture; a fade from black then brings it back.
TEST_F(FadeTest, WorldFadeToBlackHoldsBlackUntilAFadeFromBlack) {
    StartFadeToBlack();
    i32 now = g_clock.now;
    // Blending comes before the step, so frame 0 is still unfaded and frame 12 shows 240. The step
    // after it would reach 260 and is held at 255.
    for (int frame = 0; frame <= 12; ++frame, now = Later(5)) {
        White();
        WorldFadeFrame(now);
        EXPECT_EQ(Shown(), At(20 * frame)) << "frame " << frame;
    }
    for (int frame = 0; frame < 5; ++frame, now = Later(5)) {
        White();
        WorldFadeFrame(now);
        EXPECT_EQ(Shown(), 0x0000) << "frame after the end " << frame;
        EXPECT_EQ(g_fadeAlpha, 255);
        EXPECT_EQ(g_fadeMode, kFadeToBlack);
    }
    StartFadeFromBlack();
    White();
    // The new fade starts at 255, so its first picture is black too and the change of direction
    // causes no flash.
    WorldFadeFrame(now);
    EXPECT_EQ(Shown(), 0x0000);
    EXPECT_EQ(g_fadeAlpha, 235);
}

TEST_F(FadeTest, NoFadeBlendsNothing) {
    // Mode 3 stands for a value that none of the three frame functions acts on. The alpha of 128
    // would visibly darken the frame if one of them blended.
    for (i32 mode : {kFadeNone, kFadeLoadingEnded, 3}) {
        SetFade(128, mode);
        White();
        WorldFadeFrame(Later(5));
        EXPECT_FALSE(ScreenFadeFrame(Later(5)));
        EXPECT_EQ(LoadingFadeFrame(Later(5)), LoadingFade::kIdle);
        EXPECT_EQ(Shown(), 0xFFFF);
        EXPECT_EQ(g_fadeAlpha, 128);
    }
}

// Screens step before they blend, so the first picture is already at 20. The thirteenth step
// passes 255: the call returns true, sets the mode to none and leaves that frame unblended.
TEST_F(FadeTest, ScreensStepFirstAndEndTheirFadeToBlackWithoutBlending) {
    StartFadeToBlack();
    i32 now = g_clock.now;
    int blends = 0;
    for (int frame = 1; frame <= 12; ++frame, now = Later(5)) {
        White();
        ASSERT_FALSE(ScreenFadeFrame(now));
        EXPECT_EQ(Shown(), At(20 * frame));
        ++blends;
    }
    White();
    EXPECT_TRUE(ScreenFadeFrame(now));
    EXPECT_EQ(Shown(), 0xFFFF);
    EXPECT_EQ(blends, 12);  // the last blended frame was at 240
    EXPECT_EQ(g_fadeAlpha, 255);
    EXPECT_EQ(g_fadeMode, kFadeNone);
}

// The same order downward gives 235 first and 15 in frame 12. The thirteenth step stops at 0, and
// the result stays false even at the end.
TEST_F(FadeTest, ScreensFadeFromBlackStepFirstAndBlendAtTheEnd) {
    StartFadeFromBlack();
    i32 now = g_clock.now;
    for (int frame = 1; frame <= 12; ++frame, now = Later(5)) {
        White();
        EXPECT_FALSE(ScreenFadeFrame(now));
        EXPECT_EQ(Shown(), At(255 - 20 * frame));
    }
    White();
    EXPECT_FALSE(ScreenFadeFrame(now));
    EXPECT_EQ(Shown(), 0xFFFF);  // blended at 0
    EXPECT_EQ(g_fadeMode, kFadeNone);
    EXPECT_EQ(g_fadeAlpha, 0);
}

TEST_F(FadeTest, LoadingScreenFadesToBlackBy10AndEndsInMode9) {
    EXPECT_EQ(LoadingFadeFrame(g_clock.now), LoadingFade::kIdle);
    StartFadeToBlack();
    i32 now = Later(5);
    int blends = 0;
    LoadingFade r = LoadingFade::kFading;
    // The loading fade blends and then steps by 10, so its pictures run from 0 to 250, which is 26
    // blends. The limit of 40 only keeps a fade that never ends from looping forever.
    for (; blends < 40 && r == LoadingFade::kFading; now = Later(5)) {
        White();
        // A frame 2 ms after a step blends again at the same alpha.
        const i32 before = g_fadeAlpha;
        r = LoadingFadeFrame(now);
        EXPECT_EQ(Shown(), At(10 * blends)) << "blend " << blends;
        if (r == LoadingFade::kFading) {
            White();
            // The extra call does not step, so the stamp stays at now and the next frame, 5 ms on,
            // is due again.
            EXPECT_EQ(LoadingFadeFrame(now + 2), LoadingFade::kFading);
            EXPECT_EQ(Shown(), At(before + 10));
        }
        ++blends;
    }
    EXPECT_EQ(r, LoadingFade::kEnded);
    EXPECT_EQ(blends, 26);
    EXPECT_EQ(g_fadeAlpha, 255);
    EXPECT_EQ(g_fadeMode, kFadeLoadingEnded);
    // The ended mode is one the loading fade ignores, so kEnded is reported once and later calls
    // are idle.
    EXPECT_EQ(LoadingFadeFrame(Later(5)), LoadingFade::kIdle);
}

TEST_F(FadeTest, BlendScreenCellsFollowsTheStoredDepth) {
    struct Case {
        u8 depth;
        u16 white, want;
    } cases[] = {{16, 0xFFFF, 0x7BEF},
                 {15, 0x7FFF, 0x3DEF},
                 {0, 0xFFFF, 0x7BEF},
                 {17, 0xFFFF, 0x7BEF},
                 {32, 0xFFFF, 0x7BEF}};
    // Only a depth of 15 selects the 5-5-5 blend; the other depths tried here fall to 5-6-5.
    for (const Case& c : cases) {
        g_colorDepth = c.depth;
        screen.Fill(c.white);
        // The last cell of the grid gets level 1, so the bottom right corner is blended at 128 -
        // 16 = 112.
        g_lightLevels[9599] = 1;
        EXPECT_EQ(BlendScreenCells(128, 0xFFFF, kLightCells), 0);
        EXPECT_EQ(screen.at(639, 479), ModelBlend(c.white, 0, 112, c.depth == 15));
        EXPECT_EQ(screen.at(0, 0), c.want) << "depth " << int(c.depth);
        EXPECT_TRUE(GridsClear());
    }
    // Without a work surface the call fails, yet the grids must still be emptied, or old light
    // would show in the first blend after a surface returns.
    g_workPixels = nullptr;
    g_lightLevels[0] = 2;
    EXPECT_EQ(BlendScreenCells(128, 0xFFFF, kLightCells), -1);
    EXPECT_TRUE(GridsClear());
}

}  // namespace
