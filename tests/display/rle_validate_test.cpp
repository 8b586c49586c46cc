// Stream validation: which token streams a frame may be drawn from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/rle.h"
#include "display/sprite.h"
#include "renderer_test_util.h"

namespace {

constexpr u16 K = 0xF81F;

// A frame holding `tokens` as a w x h stream keyed K; true when it validated.
bool Validated(CSprite& f, const std::vector<u16>& tokens, i32 w, i32 h) {
    rtest::MakeFrame(f, tokens, w, h, K);
    return f.streamTokens >= 0;
}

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

    // A frame keeps the row table only when it has no run list: here one of
    // one-pixel runs side by side, which the list would outgrow.
    CSprite f;
    ASSERT_TRUE(Validated(f, s, 3, 3));
    EXPECT_TRUE(f.hasRunList);
    EXPECT_TRUE(f.rowStarts.empty());
    ASSERT_TRUE(Validated(f, {1, 4, 1, 5, 1, 6, K, 3, 1, 7, 1, 8, K, 1}, 3, 3));
    EXPECT_FALSE(f.hasRunList);
    EXPECT_EQ(f.rowStarts, (std::vector<i32>{0, 6, 8, 14}));
    EXPECT_TRUE(f.StreamMatches());
    f.height = 2;  // changed after validation: the fast loops no longer apply
    EXPECT_FALSE(f.StreamMatches());
    f.Recreate(4, 4);  // a new buffer forgets the old stream
    EXPECT_TRUE(f.rowStarts.empty());
    EXPECT_EQ(f.streamTokens, -1);
}

// The run list: every opaque run with pixels, in stream order, with its first
// pixel's token, row and column; absent where a row or column would not fit
// 16 bits or the list would outgrow the stream.
TEST(RleValidate, RunListGivesEveryOpaqueRunWithItsRowAndColumn) {
    auto list = [](const CSprite& f) {
        std::vector<std::vector<u32>> out;
        for (const CSprite::Run& r : f.runs) out.push_back({r.first, r.row, r.column});
        return out;
    };
    // Width 6, three rows: [opaque 2, gap 1, opaque 0, opaque 3], [gap 6],
    // [gap 0, opaque 1, gap 5]. The zero-length run has no entry; the empty
    // row none either.
    CSprite f;
    ASSERT_TRUE(
        Validated(f, {2, 7, 7, K, 1, 0, 3, 8, 8, 8, K, 6, K, 0, 1, 9, K, 5, 0, 0, 0, 0}, 6, 3));
    ASSERT_TRUE(f.hasRunList);
    EXPECT_EQ(list(f), (std::vector<std::vector<u32>>{{1, 0, 0}, {7, 0, 3}, {15, 2, 0}}));
    // A frame with no opaque pixel has an empty list that is present.
    ASSERT_TRUE(Validated(f, {K, 6, K, 6}, 6, 2));
    EXPECT_TRUE(f.hasRunList);
    EXPECT_TRUE(f.runs.empty());
    // Gone once the frame is made anew.
    f.Recreate(4, 4);
    EXPECT_FALSE(f.hasRunList);

    struct Refusal {
        const char* what;
        std::vector<u16> tokens;
        i32 w, h;
    };
    std::vector<u16> tiny, tall, exact, zeros;
    // One-pixel runs side by side: 4 bytes of stream each, 8 of list.
    for (int i = 0; i < 100; ++i) tiny.insert(tiny.end(), {1, 9});
    // One-pixel runs between gaps: 8 bytes of stream each, as much as the list.
    for (int i = 0; i < 100; ++i) exact.insert(exact.end(), {1, 9, K, 1});
    std::vector<u16> over = exact;
    over.insert(over.end(), {1, 9});  // one run more than that
    // Each run with three zero-length runs beside it, which take no entries:
    // 14 bytes of stream each, 8 of list (32 if they were counted).
    for (int i = 0; i < 100; ++i) zeros.insert(zeros.end(), {1, 9, 0, K, 1, 0, 0});
    for (int i = 0; i < 0x10001; ++i) tall.insert(tall.end(), {1, 9, K, 1});
    const Refusal refused[] = {
        {"a list larger than the stream", tiny, 100, 1},
        {"a list one run larger than the stream", over, 201, 1},
        {"columns past 16 bits", {K, 0xFFFF, K, 0xFFFF, 1, 9}, 0x20000 - 1, 1},
        {"rows past 16 bits", tall, 2, 0x10001},
    };
    for (const Refusal& r : refused) {
        ASSERT_TRUE(Validated(f, r.tokens, r.w, r.h)) << r.what;
        EXPECT_FALSE(f.hasRunList) << r.what;
        EXPECT_TRUE(f.runs.empty()) << r.what;
    }
    for (const std::vector<u16>* kept : {&exact, &zeros}) {
        ASSERT_TRUE(Validated(f, *kept, 200, 1));
        EXPECT_TRUE(f.hasRunList);
        EXPECT_EQ(f.runs.size(), 100u);
    }
    // The widest and tallest frames that fit 16 bits keep their lists.
    ASSERT_TRUE(Validated(f, {K, 0xFFFF, 1, 9}, 0x10000, 1));
    ASSERT_TRUE(f.hasRunList);
    EXPECT_EQ(list(f), (std::vector<std::vector<u32>>{{3, 0, 0xFFFF}}));
    tall.resize(0x10000 * 4);
    ASSERT_TRUE(Validated(f, tall, 2, 0x10000));
    ASSERT_TRUE(f.hasRunList);
    EXPECT_EQ(f.runs.back().row, 0xFFFF);
}

}  // namespace
