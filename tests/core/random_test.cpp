/*
 * Pins the generator to a fixed sequence and checks the range and spread of RandomBelow.
 */
#include <gtest/gtest.h>

#include "core/random.h"

TEST(Random, ClassicSequenceAndRanges) {
    SeedRandom(1);
    // The classic generator's first values from seed 1.
    EXPECT_EQ(Rand15(), 41);
    EXPECT_EQ(Rand15(), 18467);
    EXPECT_EQ(Rand15(), 6334);
    SeedRandom(12345);
    int seen[15] = {};
    for (int i = 0; i < 30000; ++i) {
        int r = RandomBelow(15);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 15);
        ++seen[r];
    }
    // 30000 draws over 15 values average 2000 each; 1500 leaves slack.
    for (int k = 0; k < 15; ++k) EXPECT_GT(seen[k], 1500) << k;
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(RandomBelow(1), 0);
}
