// The run-length blits' clipping rules and pixel rules on small hand-made
// frames, and the pick-grid stamp's phases.
#include <gtest/gtest.h>

#include <vector>

#include "renderer_test_util.h"

namespace {

constexpr u16 kKey = 0xF81F;
constexpr u16 kFill = 0x1111;

// A fully opaque w x h image whose pixel (x, y) is 0x100 * y + x + 1.
rtest::Image Numbered(i32 w, i32 h) {
    rtest::Image im;
    im.w = w;
    im.h = h;
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
            im.px.push_back(static_cast<u16>(0x100 * y + x + 1));
            im.opaque.push_back(1);
        }
    return im;
}
u16 Num(i32 x, i32 y) {
    return static_cast<u16>(0x100 * y + x + 1);
}

class Blits : public ::testing::Test {
  protected:
    void SetUp() override {
        r.SetPixelFormat(16);
        r.SetClipRect(0, 0, 640, 480);
    }
    void Make(const rtest::Image& im) {
        tokens = rtest::Encode(im, kKey);
        rtest::MakeFrame(f, tokens, im.w, im.h, kKey);
        ASSERT_GE(f.streamTokens, 0);
    }
    i32 L() const { return static_cast<i32>(tokens.size()); }
    int Changed() const {
        int n = 0;
        for (u16 v : s.buf) n += v != kFill;
        return n;
    }
    CRenderer r;
    CSprite f;
    std::vector<u16> tokens;
    rtest::Surface s{kFill};
};

TEST_F(Blits, AboveTheTopShowsTheLaterRowsFromRowZero) {
    Make(Numbered(4, 6));
    r.BlitRle(s.Pixels(), f, 10, -3, L(), 640);
    EXPECT_EQ(Changed(), 4 * 3);
    for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 4; ++x) EXPECT_EQ(s.At(10 + x, y), Num(x, y + 3));
    EXPECT_TRUE(s.GuardsIntact(kFill));
}

TEST_F(Blits, LeftOfColumnZeroHidesTheFirstPixels) {
    // Row 0: 7 transparent, 3 opaque; row 1: 10 opaque.
    rtest::Image im = Numbered(10, 2);
    for (i32 x = 0; x < 7; ++x) im.opaque[x] = 0;
    Make(im);
    r.BlitRle(s.Pixels(), f, -5, 20, L(), 640);
    EXPECT_EQ(Changed(), 3 + 5);
    for (i32 x = 0; x < 3; ++x) EXPECT_EQ(s.At(2 + x, 20), Num(7 + x, 0));
    for (i32 x = 0; x < 5; ++x) EXPECT_EQ(s.At(x, 21), Num(5 + x, 1));
}

TEST_F(Blits, PastTheRightEdgeIsCutAndTheNextRowStartsAtX) {
    Make(Numbered(8, 3));
    r.BlitRle(s.Pixels(), f, 636, 5, L(), 640);
    EXPECT_EQ(Changed(), 4 * 3);
    for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 4; ++x) EXPECT_EQ(s.At(636 + x, 5 + y), Num(x, y));
    EXPECT_EQ(s.At(0, 6), kFill);  // nothing wrapped into the next row
}

TEST_F(Blits, FramesOutsideTheClipRectangleDrawNothing) {
    Make(Numbered(8, 3));
    const i32 at[][2] = {{640, 0}, {0, 480}, {-8, 0}, {0, -3}, {-9, -4}, {5000, 5000}};
    for (auto& p : at) r.BlitRle(s.Pixels(), f, p[0], p[1], L(), 640);
    r.SetClipRect(100, 50, 300, 200);
    r.BlitRle(s.Pixels(), f, 300, 60, L(), 640);   // x = clipMaxX
    r.BlitRle(s.Pixels(), f, 110, 200, L(), 640);  // y = clipMaxY
    r.BlitRle(s.Pixels(), f, 91, 60, L(), 640);    // ends before clipMinX
    EXPECT_EQ(Changed(), 0);
    // Only the rejection looks at clipMinX: a frame reaching it is drawn whole.
    r.BlitRle(s.Pixels(), f, 92, 60, L(), 640);
    EXPECT_EQ(Changed(), 8 * 3);
}

TEST_F(Blits, MapClipBottomAndBothEnds) {
    Make(Numbered(6, 50));
    r.SetClipRect(0, 0, 640, 420);
    r.BlitRle(s.Pixels(), f, 0, 400, L(), 640);
    EXPECT_EQ(Changed(), 6 * 20);
    EXPECT_EQ(s.At(0, 419), Num(0, 19));
    EXPECT_EQ(s.At(0, 420), kFill);

    rtest::Surface t{kFill};
    rtest::Image tall = Numbered(3, 600);
    Make(tall);
    r.SetClipRect(0, 0, 640, 480);
    r.BlitRle(t.Pixels(), f, 1, -50, L(), 640);
    EXPECT_EQ(t.At(1, 0), Num(0, 50));
    EXPECT_EQ(t.At(3, 479), Num(2, 529));
    EXPECT_TRUE(t.GuardsIntact(kFill));
}

TEST_F(Blits, HalfOverFiveVisiblePixels) {
    for (u8 depth : {15, 16}) {
        r.SetPixelFormat(depth);
        rtest::Surface t{kFill};
        rtest::Image im = Numbered(9, 1);
        for (i32 x = 0; x < 9; ++x) im.px[x] = static_cast<u16>(0x7FFF - x * 0x0421);
        Make(im);
        u16* p = t.Pixels();
        for (i32 x = 0; x < 20; ++x) p[x] = static_cast<u16>(0x5555 + x * 3);
        const std::vector<u16> before(p, p + 20);
        r.BlitRleHalf(p, f, -4, 0, L(), 640);  // 5 pixels of the run show
        const u16 m = r.halfMask16;
        for (i32 x = 0; x < 20; ++x) {
            const u16 want =
                x < 5 ? static_cast<u16>(((before[x] & m) >> 1) + ((im.px[x + 4] & m) >> 1))
                      : before[x];
            EXPECT_EQ(p[x], want) << int(depth) << " " << x;
        }
    }
}

// With masks that let bits cross between the halves of a word, the blended
// blits still follow the two-pixel rule: pairs from the first visible pixel of
// each run as 32-bit words, then an odd last pixel with the 16-bit mask.
TEST_F(Blits, BlendedRunsArePairsThenOneWithAnyMasks) {
    r.halfMask32 = 0xFFFFFFFF;
    r.halfMask16 = 0xFFFF;
    // One row: opaque runs of 1 to 19 pixels, each followed by a 1-pixel gap.
    rtest::Image im;
    im.h = 1;
    for (i32 n = 1; n < 20; ++n) {
        for (i32 i = 0; i < n; ++i) {
            im.px.push_back(static_cast<u16>(0x9E37 * (im.w + 1)));
            im.opaque.push_back(1);
            ++im.w;
        }
        im.px.push_back(0);
        im.opaque.push_back(0);
        ++im.w;
    }
    Make(im);
    for (i32 x : {0, -3}) {
        for (int tint = 0; tint < 2; ++tint) {
            rtest::Surface t{kFill};
            u16* p = t.Pixels();
            for (i32 i = 0; i < 640; ++i) p[i] = static_cast<u16>(0x7F4A * (i + 3));
            std::vector<u16> want(p, p + 640);
            const u16 colour = 0xC3A5;
            // The expected row, run by run.
            for (i32 c = 0; c < im.w;) {
                if (!im.opaque[c]) {
                    ++c;
                    continue;
                }
                i32 e = c;
                while (e < im.w && im.opaque[e]) ++e;
                i32 a = std::max(c, -x);
                for (; a + 2 <= e; a += 2) {
                    const u32 d = want[x + a] | u32{want[x + a + 1]} << 16;
                    const u32 s = im.px[a] | u32{im.px[a + 1]} << 16;
                    const u32 m = r.halfMask32;
                    const u32 v = tint ? (((colour * 0x10001u) & m) >> 1) + ((s & m) >> 1)
                                       : ((d & m) >> 1) + ((s & m) >> 1);
                    want[x + a] = static_cast<u16>(v);
                    want[x + a + 1] = static_cast<u16>(v >> 16);
                }
                if (a < e) {
                    const u16 m = r.halfMask16;
                    const u16 d = want[x + a], s = im.px[a];
                    want[x + a] = static_cast<u16>(((tint ? colour : d) & m) / 2 + (s & m) / 2);
                }
                c = e;
            }
            if (tint)
                r.BlitRleTint(p, f, x, 0, colour, L(), 640);
            else
                r.BlitRleHalf(p, f, x, 0, L(), 640);
            EXPECT_EQ(std::vector<u16>(p, p + 640), want) << "x " << x << " tint " << tint;
        }
    }
}

TEST_F(Blits, TintWithBlackHalvesTheFrameAndIgnoresTheScreen) {
    rtest::Image im = Numbered(7, 2);
    im.opaque[3] = 0;
    Make(im);
    r.BlitRleTint(s.Pixels(), f, 0, 0, 0x0000, L(), 640);
    for (i32 y = 0; y < 2; ++y)
        for (i32 x = 0; x < 7; ++x) {
            const u16 want =
                (y == 0 && x == 3) ? kFill : static_cast<u16>((Num(x, y) & 0xF7DE) >> 1);
            EXPECT_EQ(s.At(x, y), want) << x << "," << y;
        }
}

TEST_F(Blits, FromRow) {
    Make(Numbered(5, 10));
    // From row 0 is the plain blit.
    rtest::Surface plain{kFill};
    r.BlitRle(plain.Pixels(), f, 3, 4, L(), 640);
    r.BlitRleFrom(s.Pixels(), f, 3, 4, 0, L(), 640);
    EXPECT_EQ(s.buf, plain.buf);

    // Frame row 6 at destination row y = top + 6.
    rtest::Surface from{kFill};
    r.BlitRleFrom(from.Pixels(), f, 3, 4 + 6, 6, L(), 640);
    for (i32 y = 0; y < 480; ++y)
        for (i32 x = 0; x < 640; ++x) ASSERT_EQ(from.At(x, y), y >= 10 ? plain.At(x, y) : kFill);

    // Above the top as well: the frame row under destination row 0 is the one
    // the frame itself puts there (frame top -8, first row 6, y = -2).
    rtest::Surface above{kFill};
    r.BlitRleFrom(above.Pixels(), f, 0, -2, 6, L(), 640);
    EXPECT_EQ(above.At(0, 0), Num(0, 8));
    EXPECT_EQ(above.At(0, 1), Num(0, 9));
    EXPECT_EQ(above.At(0, 2), kFill);
}

TEST_F(Blits, TableBlendsEachOpaqueRun) {
    rtest::Image im = Numbered(6, 1);
    for (auto& v : im.px) v = 0x0841;  // one step in every channel (RGB565)
    im.opaque[2] = 0;
    Make(im);
    u16* p = s.Pixels();
    for (i32 x = 0; x < 6; ++x) p[x] = 0xFFDF;
    p[1] = 0x0000;
    r.BlitRleTable(p, f, 0, 0, L(), 640);
    EXPECT_EQ(p[0], 0xFFDF);  // saturated
    EXPECT_EQ(p[1], 0x0841);
    EXPECT_EQ(p[2], 0xFFDF);  // transparent
}

TEST_F(Blits, UnvalidatedFramesAndShortTokenCountsAreBounded) {
    Make(Numbered(4, 4));
    CSprite raw;  // the same stream, never validated
    raw.Create(L(), 1);
    std::copy(tokens.begin(), tokens.end(), raw.pixels);
    raw.width = raw.height = 4;
    raw.SetColorKey(kKey);
    r.BlitRle(s.Pixels(), raw, 0, 0, L(), 640);
    r.BlitRle(s.Pixels(), f, 0, 0, -1, 640);
    EXPECT_EQ(Changed(), 0);
    // Fewer tokens than the stream holds: complete runs only (each row here is
    // one run of 1 + 4 tokens), so 7 tokens draw one row.
    r.BlitRle(s.Pixels(), f, 0, 0, 7, 640);
    EXPECT_EQ(Changed(), 4);
    r.BlitRleHalf(s.Pixels(), f, 0, 0, 10, 640);
    EXPECT_EQ(Changed(), 8);
}

TEST_F(Blits, FramesChangedAfterValidationReadOnlyTheValidatedTokens) {
    Make(Numbered(4, 4));
    // Taller and wider than validated: the walk reads the 4 validated rows'
    // tokens as rows of 8 pixels and stops where they end.
    f.width = 8;
    f.height = 100;
    r.BlitRle(s.Pixels(), f, 0, 0, L(), 640);
    EXPECT_EQ(s.At(0, 0), Num(0, 0));
    EXPECT_EQ(s.At(4, 0), Num(0, 1));  // row 1 of the stream continues row 0
    EXPECT_EQ(s.At(0, 2), kFill);      // only two 8-pixel rows were in the stream
    EXPECT_EQ(Changed(), 16);
    r.BlitRle(s.Pixels(), f, -2, -1, L(), 640);
    EXPECT_TRUE(s.GuardsIntact(kFill));
    EXPECT_EQ(s.At(0, 0), Num(2, 2));
    // The key changed: the pixel tokens now read as runs; nothing escapes.
    Make(Numbered(4, 4));
    f.SetColorKey(Num(1, 0));
    r.BlitRle(s.Pixels(), f, 630, 470, L(), 640);
    EXPECT_TRUE(s.GuardsIntact(kFill));
}

class Stamp : public Blits {
  protected:
    std::vector<u32> grid = std::vector<u32>(40 * 120, 0);
    std::vector<int> Stamped() const {
        std::vector<int> cells;
        for (size_t i = 0; i < grid.size(); ++i)
            if (grid[i]) cells.push_back(static_cast<int>(i));
        return cells;
    }
};

TEST_F(Stamp, OpaqueFrameMarksEveryFourthPixelOfEveryFourthRow) {
    Make(Numbered(32, 8));
    r.StampPickGrid(grid.data(), f, 0, 0, L(), 77, 640);
    EXPECT_EQ(Stamped(), (std::vector<int>{0, 1, 40, 41}));
    EXPECT_EQ(grid[41], 77u);
}

TEST_F(Stamp, ColumnPhaseRestartsAfterEveryGapButNotBetweenOpaqueRuns) {
    // Row: 13 opaque, 19 transparent, 1 opaque. The pixel after the gap (column
    // 32) is phase 0 again, so cell 2 is marked.
    rtest::Image im = Numbered(33, 1);
    for (i32 x = 13; x < 32; ++x) im.opaque[x] = 0;
    Make(im);
    r.StampPickGrid(grid.data(), f, 0, 0, L(), 5, 640);
    EXPECT_EQ(Stamped(), (std::vector<int>{0, 2}));

    // Clipped one column on the left: the phase counts visible pixels only,
    // so screen columns 0, 4, 8 (cell 0) and 31 (cell 1) are marked.
    std::fill(grid.begin(), grid.end(), 0);
    r.StampPickGrid(grid.data(), f, -1, 0, L(), 5, 640);
    EXPECT_EQ(Stamped(), (std::vector<int>{0, 1}));

    // Two opaque runs back to back (15 + 2 pixels, split by a run length that
    // equals the key): the phase runs on, column 16 is phase 0.
    std::vector<u16> two = {15};
    for (int i = 0; i < 15; ++i) two.push_back(1);
    two.push_back(2);
    two.push_back(1);
    two.push_back(1);
    CSprite g;
    rtest::MakeFrame(g, two, 17, 1, kKey);
    std::fill(grid.begin(), grid.end(), 0);
    r.StampPickGrid(grid.data(), g, 0, 0, static_cast<i32>(two.size()), 5, 640);
    EXPECT_EQ(Stamped(), (std::vector<int>{0, 1}));
}

TEST_F(Stamp, RowPhaseCountsDrawnRows) {
    // A frame one pixel wide and 6 high from y = -1: the drawn rows are
    // destination rows 0..4, phase 0 at rows 0 and 4.
    Make(Numbered(1, 6));
    r.StampPickGrid(grid.data(), f, 0, -1, L(), 9, 640);
    EXPECT_EQ(Stamped(), (std::vector<int>{0, 40}));
    // From y = 3 (9 rows) the phase-0 rows are 3, 7 and 11.
    Make(Numbered(1, 9));
    std::fill(grid.begin(), grid.end(), 0);
    r.StampPickGrid(grid.data(), f, 0, 3, L(), 9, 640);
    EXPECT_EQ(Stamped(), (std::vector<int>{0, 40, 80}));
}

}  // namespace
