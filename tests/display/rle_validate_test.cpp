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

// Column marks: where the run holding every 32nd column starts, per row; none
// for frames too narrow to need them, and none where they would take more
// room than the stream or not fit 16 bits.
TEST(RleValidate, ColumnMarksGiveTheRunHoldingEveryThirtySecondColumn) {
    auto frame = [](CSprite& f, const std::vector<u16>& s, i32 w, i32 h) {
        f.Create(static_cast<i32>(s.size()), 1);
        std::copy(s.begin(), s.end(), f.pixels);
        f.width = w;
        f.height = h;
        f.SetColorKey(K);
        return f.ValidateStream(static_cast<i32>(s.size()));
    };
    // Width 70, two rows of opaque pixels: [opaque 32, marker 31, opaque 7]
    // and [marker 10, opaque 60]. Marks at columns 32 and 64.
    std::vector<u16> s = {32};
    s.resize(33, 1);
    s.insert(s.end(), {K, 31, 7, 2, 2, 2, 2, 2, 2, 2, K, 10, 60});
    s.resize(s.size() + 60, 3);
    CSprite f;
    ASSERT_TRUE(frame(f, s, 70, 2));
    EXPECT_EQ(f.ColumnMarksPerRow(), 2);
    // Row 0: column 32 is in the marker run at token 33 (from column 32),
    // column 64 in the opaque run at token 35 (from column 63). Row 1 starts at
    // token 43: both columns lie in its opaque run at token 2 (from column 10).
    EXPECT_EQ(f.columnMarks, (std::vector<u16>{33, 32, 35, 63, 2, 10, 2, 10}));

    // Not needed: 32 columns or fewer.
    ASSERT_TRUE(frame(f, {K, 32, K, 32}, 32, 2));
    EXPECT_TRUE(f.columnMarks.empty());
    // Larger than the stream: transparent rows of 3,000 columns in 4 tokens.
    ASSERT_TRUE(frame(f, {K, 1500, K, 1500, K, 3000, 0, 0}, 3000, 2));
    EXPECT_TRUE(f.columnMarks.empty());
    // Wider than 16 bits of column.
    ASSERT_TRUE(frame(f, {K, 0xFFFE, K, 2}, 0x10000, 1));
    EXPECT_TRUE(f.columnMarks.empty());
    // A row of more than 65,535 tokens: its offsets would not fit 16 bits.
    std::vector<u16> wide;
    for (int i = 0; i < 40000; ++i) wide.insert(wide.end(), {1, 9});
    ASSERT_TRUE(frame(f, wide, 40000, 1));
    EXPECT_TRUE(f.columnMarks.empty());
}

}  // namespace
