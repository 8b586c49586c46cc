// Stream validation: which token streams a frame may be drawn from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/rle.h"
#include "display/sprite.h"

namespace {

constexpr u16 K = 0xF81F;

struct Case {
    std::string what;
    std::vector<u16> tokens;
    i32 width, height;
    bool valid;
};

TEST(RleValidate, AcceptsExactRowsAndRejectsEverythingElse) {
    const Case cases[] = {
        {"two rows", {K, 2, 1, 9, 3, 7, 8, 9}, 3, 2, true},
        {"zero-length runs", {K, 0, 3, 1, 2, 3, 0, K, 0}, 3, 1, true},
        {"pixel tokens equal to the key", {2, K, K}, 2, 1, true},
        {"tokens after the last row", {1, 5, 1, 6, 77, 78}, 1, 2, true},
        {"marker run past the row", {K, 4}, 3, 1, false},
        {"opaque run past the row", {K, 1, 3, 1, 2, 3}, 3, 1, false},
        {"rows missing", {3, 1, 2, 3}, 3, 2, false},
        {"marker without a count", {2, 1, 2, K}, 3, 1, false},
        {"run claims more pixels than held", {3, 1, 2}, 3, 1, false},
        {"empty stream", {}, 3, 1, false},
        {"zero width", {K, 0}, 0, 1, false},
        {"zero height", {K, 3}, 3, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rle::ValidateStream(c.tokens.data(), static_cast<i32>(c.tokens.size()), c.width,
                                      c.height, K),
                  c.valid)
            << c.what;
    }
    const u16 one[] = {K, 3};
    EXPECT_FALSE(rle::ValidateStream(nullptr, 2, 3, 1, K));
    EXPECT_FALSE(rle::ValidateStream(one, 1, 3, 1, K));  // the count lies past the stream
    EXPECT_FALSE(rle::ValidateStream(one, -1, 3, 1, K));
}

TEST(RleValidate, SpriteRecordsTheCountAndRefusesMoreThanItHolds) {
    CSprite f;
    f.Create(4, 1);
    const u16 s[] = {K, 1, 1, 9};
    std::copy(s, s + 4, f.pixels);
    f.width = 2;
    f.height = 1;
    f.SetColorKey(K);
    EXPECT_FALSE(f.ValidateStream(5));  // more tokens than the buffer holds
    EXPECT_EQ(f.streamTokens, -1);
    EXPECT_TRUE(f.ValidateStream(4));
    EXPECT_EQ(f.streamTokens, 4);
    f.SetColorKey(0x1234);  // the stream now reads differently
    EXPECT_FALSE(f.ValidateStream(4));
    EXPECT_EQ(f.streamTokens, -1);
}

TEST(RleValidate, RowTableGivesWhereEveryRowStarts) {
    // Rows: [marker 1, opaque 2], [opaque 3], [marker 0, marker 3], then stray tokens.
    const std::vector<u16> s = {K, 1, 2, 7, 8, 3, 4, 5, 6, K, 0, K, 3, 99};
    std::vector<i32> starts(4, -1);
    ASSERT_TRUE(rle::ValidateStream(s.data(), static_cast<i32>(s.size()), 3, 3, K, starts.data()));
    EXPECT_EQ(starts, (std::vector<i32>{0, 5, 9, 13}));

    CSprite f;
    f.Create(static_cast<i32>(s.size()), 1);
    std::copy(s.begin(), s.end(), f.pixels);
    f.width = 3;
    f.height = 3;
    f.SetColorKey(K);
    ASSERT_TRUE(f.ValidateStream(static_cast<i32>(s.size())));
    EXPECT_EQ(f.rowStarts, starts);
    EXPECT_TRUE(f.StreamMatches());
    f.height = 2;  // changed after validation: the fast loops no longer apply
    EXPECT_FALSE(f.StreamMatches());
    f.Recreate(4, 4);  // a new buffer forgets the old stream
    EXPECT_TRUE(f.rowStarts.empty());
    EXPECT_EQ(f.streamTokens, -1);
}

}  // namespace
