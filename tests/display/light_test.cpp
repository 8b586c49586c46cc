#include "display/light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/light_masks.h"

namespace {

class LightMaskTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { BuildLightMasks(); }
};

TEST_F(LightMaskTest, AllSevenMasksEqualTheStoredCopy) {
    for (int k = 0; k < kLightMaskCount; ++k) {
        const int r = LightMaskRadius(k);
        const int w = 2 * r;
        ASSERT_EQ(LightMaskBytes(k), (2 * r + 1) * w);
        for (int y = 0; y <= 2 * r; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(g_lightMasks[k][y * w + x], kStoredLightMasks[k][y * w + x])
                    << "radius " << r << " at column " << x << " row " << y;
    }
}

TEST_F(LightMaskTest, RadiusTenRowsAndEveryCentre) {
    const u8 centre[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    const u8 top[20] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(g_lightMasks[0] + 10 * 20, centre, 20));
    EXPECT_EQ(0, std::memcmp(g_lightMasks[0], top, 20));
    for (int k = 0; k < kLightMaskCount; ++k) {
        const int r = LightMaskRadius(k);
        EXPECT_EQ(g_lightMasks[k][r * 2 * r + r], r);
        EXPECT_EQ(*std::max_element(g_lightMasks[k], g_lightMasks[k] + LightMaskBytes(k)), r);
    }
}

TEST_F(LightMaskTest, BuildingAgainChangesNothing) {
    BuildLightMasks();
    for (int k = 0; k < kLightMaskCount; ++k)
        EXPECT_EQ(0, std::memcmp(g_lightMasks[k], kStoredLightMasks[k], LightMaskBytes(k)));
}

TEST(StampEllipseMax, RaisesOnlyBytesBelowTheValueAndStaysInsideTheGrid) {
    // Radius 3 circle in a 6-wide grid of 7 rows, with canaries after it.
    std::vector<u8> grid(42 + 8, 0xEE);
    std::fill(grid.begin(), grid.begin() + 42, 0);
    grid[3] = 9;  // (3, 0), a point of the circle, already higher
    StampEllipseMax(grid.data(), 42, 3, 3, 3, 3, 4);
    EXPECT_EQ(grid[3], 9);
    EXPECT_EQ(grid[3 * 6 + 0], 4);  // (0, 3), the left end of the middle row
    EXPECT_EQ(grid[4 * 6 + 0], 4);  // (6, 3) lands on column 0 of the next row
    EXPECT_EQ(grid[3 * 6 + 3], 0);  // the centre is not on the outline
    for (size_t i = 42; i < grid.size(); ++i) EXPECT_EQ(grid[i], 0xEE);

    // A grid too small for the ellipse is not written past its end.
    std::vector<u8> small(20 + 8, 0xEE);
    std::fill(small.begin(), small.begin() + 20, 0);
    StampEllipseMax(small.data(), 20, 3, 3, 3, 3, 1);
    for (size_t i = 20; i < small.size(); ++i) EXPECT_EQ(small[i], 0xEE);
}

class LightSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { std::memset(g_lightSources, 0, sizeof g_lightSources); }
};

TEST_F(LightSourceTest, StoresEveryFieldInTheFirstFreeSlot) {
    g_lightSources[0] = {4, 60, 1, 0, 0, 0, 0};
    EXPECT_EQ(AddLightSource(7, 320, 200, 60, 0x5800, 1), 1);
    const LightSource& s = g_lightSources[1];
    EXPECT_EQ(s.owner, 7);
    EXPECT_EQ(s.size, 60);
    EXPECT_EQ(s.inUse, 1);
    EXPECT_EQ(s.x, 320);
    EXPECT_EQ(s.y, 200);
    EXPECT_EQ(s.colour, 0x5800);
    EXPECT_EQ(s.mode, 1);
}

TEST_F(LightSourceTest, TheSameOwnerInOneFrameSharesItsSlot) {
    g_lightSources[0] = {1, 60, 1, 0, 0, 0, 0};
    EXPECT_EQ(AddLightSource(0, 10, 10, 40, 0, 0), 1);
    EXPECT_EQ(AddLightSource(0, 99, 50, 80, 0, 0), 1);
    EXPECT_EQ(g_lightSources[1].x, 99);
    EXPECT_EQ(g_lightSources[1].size, 80);
    EXPECT_EQ(g_lightSources[2].inUse, 0);
}

TEST_F(LightSourceTest, TheScanStopsAtTheFirstFreeOrSameOwnerSlot) {
    for (int i = 0; i < 8; ++i) g_lightSources[i] = {100 + i, 60, 1, 0, 0, 0, 0};
    g_lightSources[2].inUse = 0;
    g_lightSources[5].owner = 42;
    EXPECT_EQ(AddLightSource(42, 1, 2, 20, 0, 0), 2);
    EXPECT_EQ(g_lightSources[2].owner, 42);
    EXPECT_EQ(g_lightSources[5].inUse, 1);  // the owner now holds two slots

    // A freed slot keeps its owner and is found by it before a later free one.
    g_lightSources[6] = {55, 60, 0, 0, 0, 0, 0};
    g_lightSources[7].inUse = 0;
    EXPECT_EQ(AddLightSource(55, 0, 0, 20, 0, 0), 6);
}

TEST_F(LightSourceTest, AFullTableOfOtherOwnersRefusesTheLight) {
    for (int i = 0; i < kLightSlots; ++i) g_lightSources[i] = {i + 1, 60, 1, 5, 6, 0, 0};
    EXPECT_EQ(AddLightSource(0, 1, 2, 20, 3, 4), -1);
    for (int i = 0; i < kLightSlots; ++i) {
        EXPECT_EQ(g_lightSources[i].owner, i + 1);
        EXPECT_EQ(g_lightSources[i].x, 5);
    }
    // The same table still takes a light of an owner it holds.
    EXPECT_EQ(AddLightSource(300, 1, 2, 20, 3, 4), 299);
}

}  // namespace
