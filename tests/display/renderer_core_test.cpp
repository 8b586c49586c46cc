// The renderer's primitives, blend tables and colour-sheet look-ups, on a
// guarded 640x480 surface with the clip rectangle the view panel sets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "renderer_test_util.h"

namespace {

// Checks the renderer's direct drawing calls and its colour arithmetic against values worked out
// by hand. Tests of the Primitives fixture draw on a surface pre-filled with kFill, count the
// pixels that no longer hold it and then look at chosen edge pixels; draws within one test add up,
// so a later expected count contains the earlier ones. The remaining tests need no surface: they
// read the blend tables, convert formats, look up cells in a sheet or run the span routines over
// plain vectors. Where a picture or formula depends on the pixel format or clip rectangle, the
// test sets its own before drawing.
constexpr u16 kFill = 0x1234;

// Starts each test in RGB565 with a clip of 0..640 by 0..480, whose upper limits lie one past the
// last column and row. A colour drawn here must differ from kFill, or Changed() would miss it.
class Primitives : public ::testing::Test {
  protected:
    void SetUp() override {
        r.SetPixelFormat(16);
        r.SetClipRect(0, 0, 640, 480);
    }
    u16* Px() { return s.Pixels(); }
    // Pixels that differ from the fill colour.
    int Changed() const {
        int n = 0;
        for (u16 v : s.buf) n += v != kFill;
        return n;
    }
    CRenderer r;
    rtest::Surface s{kFill};
};

TEST(BlendTables, HoldTheirDefinitions) {
    CRenderer r;
    // The tables hold 5-bit channels. With b at most 31 the divisor 32 - b is at least 1, so no
    // entry divides by zero. For example a = 10, b = 16 gives 320 / 16 = 20, while a = 20, b = 16
    // gives 40 and is held at 31.
    for (u32 a = 0; a < 32; ++a) {
        EXPECT_EQ(r.dodgeTable[a][0], a);
        for (u32 b = 0; b < 32; ++b) {
            // Dodging scales the destination channel, so a channel of 0 stays 0 whatever the
            // source is.
            EXPECT_EQ(r.dodgeTable[0][b], 0u);
            u32 want = (a * 32) / (32 - b);  // exact as integers for these ranges
            EXPECT_EQ(r.dodgeTable[a][b], std::min(31u, want)) << a << "," << b;
            EXPECT_EQ(r.addTable[a][b], std::min(31u, a + b));
        }
    }
}

TEST(PixelFormat, SetsMasksAndConverts) {
    CRenderer r;
    r.SetPixelFormat(15);
    EXPECT_EQ(r.pixelDepth, 15);
    // The half masks clear the lowest bit of each channel, so that a right shift by one cannot
    // push a bit into the channel below. In RGB555 bits 0, 5 and 10 go, along with the unused bit
    // 15; in RGB565 bits 0, 5 and 11. The 32-bit mask is the same pattern twice, for two pixels at
    // once.
    EXPECT_EQ(r.halfMask32, 0x7BDE7BDEu);
    EXPECT_EQ(r.halfMask16, 0x7BDE);
    r.SetPixelFormat(16);
    EXPECT_EQ(r.pixelDepth, 16);
    EXPECT_EQ(r.halfMask32, 0xF7DEF7DEu);
    EXPECT_EQ(r.halfMask16, 0xF7DE);
    EXPECT_EQ(Rgb565To555(0xFFFF), 0x7FFF);
    EXPECT_EQ(Rgb565To555(0xF800), 0x7C00);  // red
    EXPECT_EQ(Rgb565To555(0x07E0), 0x03E0);  // green: its lowest bit dropped
    EXPECT_EQ(Rgb565To555(0x0020), 0x0000);
    EXPECT_EQ(Rgb565To555(0x001F), 0x001F);  // blue
}

TEST_F(Primitives, PutPixelIncludesClipEdgesButNeverLeavesTheSurface) {
    r.SetClipRect(10, 10, 20, 20);
    r.PutPixel(Px(), 20, 20, 1, 640);
    r.PutPixel(Px(), 10, 10, 2, 640);
    r.PutPixel(Px(), 21, 20, 3, 640);
    r.PutPixel(Px(), 9, 10, 3, 640);
    EXPECT_EQ(s.At(20, 20), 1);
    EXPECT_EQ(s.At(10, 10), 2);
    EXPECT_EQ(Changed(), 2);
    // The whole-screen clip includes column 640 and row 480, which lie outside.
    r.SetClipRect(0, 0, 640, 480);
    // With the clip test alone these would land elsewhere: (640, 5) is the address of (0, 6), and
    // (-1, 5) that of (639, 4). The count must therefore stay at 2.
    r.PutPixel(Px(), 640, 5, 4, 640);
    r.PutPixel(Px(), 5, 480, 4, 640);
    r.PutPixel(Px(), -1, 5, 4, 640);
    EXPECT_EQ(Changed(), 2);
    EXPECT_TRUE(s.GuardsIntact(kFill));
}

TEST_F(Primitives, HLineSwapsEndsAndClamps) {
    rtest::Surface other{kFill};
    // Both ends are drawn, so columns 10 to 30 make 21 pixels in either order.
    r.HLine(Px(), 30, 10, 7, 9, 640);
    r.HLine(other.Pixels(), 10, 30, 7, 9, 640);
    EXPECT_EQ(s.buf, other.buf);
    EXPECT_EQ(Changed(), 21);
    // Clamped at both ends: columns 0..639 of row 8, nothing at column 640
    // (which would be column 0 of row 9).
    r.HLine(Px(), -100, 5000, 8, 9, 640);
    EXPECT_EQ(Changed(), 21 + 640);
    EXPECT_EQ(s.At(0, 9), kFill);
    // Rows outside the clip, and ends that cross once clamped, draw nothing.
    r.HLine(Px(), 0, 10, 480, 9, 640);
    r.HLine(Px(), 0, 10, -1, 9, 640);
    // The ends have to be swapped before they are clamped. Here the right end clamps to 639, left
    // of 700; a swap after that would turn the empty span into a drawn one.
    r.HLine(Px(), 700, 800, 20, 9, 640);
    r.HLine(Px(), -50, -10, 20, 9, 640);
    EXPECT_EQ(Changed(), 21 + 640);
    EXPECT_TRUE(s.GuardsIntact(kFill));
}

TEST_F(Primitives, VLineClampsRowsAndSkipsOutsideColumns) {
    r.VLine(Px(), -10, 1000, 3, 9, 640);
    EXPECT_EQ(Changed(), 480);
    EXPECT_TRUE(s.GuardsIntact(kFill));
    r.VLine(Px(), 0, 10, 640, 9, 640);
    r.VLine(Px(), 0, 10, -1, 9, 640);
    r.VLine(Px(), 600, 700, 5, 9, 640);
    EXPECT_EQ(Changed(), 480);
    // Both clip rows are drawn, 100 to 200, which makes 101 pixels. Column 4 is still untouched,
    // so they add to the 480 of column 3.
    r.SetClipRect(0, 100, 640, 200);
    r.VLine(Px(), 0, 479, 4, 9, 640);
    EXPECT_EQ(Changed(), 480 + 101);
    EXPECT_EQ(s.At(4, 99), kFill);
    EXPECT_EQ(s.At(4, 200), 9);
}

TEST_F(Primitives, FillRectExcludesTheRightEdgeAndIncludesTheBottom) {
    struct Fill {
        i32 x1, y1, x2, y2;
        int pixels;
    };
    // The expected count is (x2 - x1) * (y2 - y1 + 1) after ordering and clamping the corners:
    // columns stop before x2, rows include y2.
    const Fill cases[] = {
        {10, 10, 10, 20, 0},                // x1 = x2: nothing
        {10, 10, 14, 10, 4},                // y1 = y2: one row
        {14, 12, 10, 10, 4 * 3},            // corners swapped
        {-50, -50, 5000, 5000, 640 * 480},  // the whole surface, nothing beyond
        {700, 0, 800, 10, 0},
        {0, 480, 10, 500, 0},
    };
    for (const Fill& c : cases) {
        rtest::Surface t{kFill};
        r.FillRect(t.Pixels(), c.x1, c.y1, c.x2, c.y2, 0x0F0F, 640);
        int n = 0;
        for (u16 v : t.buf) n += v != kFill;
        EXPECT_EQ(n, c.pixels) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_TRUE(t.GuardsIntact(kFill));
    }
    // Inside a smaller clip rectangle: columns to clipMaxX - 1, rows to clipMaxY.
    r.SetClipRect(5, 6, 20, 30);
    r.FillRect(Px(), 0, 0, 100, 100, 0x0F0F, 640);
    // Columns 5 to 19 and rows 6 to 30.
    EXPECT_EQ(Changed(), 15 * 25);
    EXPECT_EQ(s.At(19, 30), 0x0F0F);
    EXPECT_EQ(s.At(20, 30), kFill);
    EXPECT_EQ(s.At(5, 6), 0x0F0F);
}

TEST_F(Primitives, FillRectHalfBlendsPairsAndLeavesAnOddLastColumn) {
    for (u8 depth : {15, 16}) {
        r.SetPixelFormat(depth);
        rtest::Surface t{kFill};
        u16* p = t.Pixels();
        for (i32 i = 0; i < 640 * 4; ++i) p[i] = static_cast<u16>(i * 977);
        const std::vector<u16> before(p, p + 640 * 4);
        const u16 colour = 0x7BEF;
        // Columns 3 to 9 are asked for. The pairs cover 3 to 8, and column 9 keeps its old value,
        // hence x < 9 in the check below.
        r.FillRectHalf(p, 3, 1, 10, 2, colour, 640);  // 7 columns: 3 pairs and one left over
        const u16 m = r.halfMask16;
        for (i32 y = 0; y < 4; ++y) {
            for (i32 x = 0; x < 640; ++x) {
                const u16 b = before[y * 640 + x];
                const bool in = y >= 1 && y <= 2 && x >= 3 && x < 9;
                // Masking comes before the shift, and each halved 5-bit channel is at most 15, so
                // the sum of two cannot carry into the next channel. In RGB565 the pixel at (3, 1)
                // starts as 0x95F3: 0x4AE9 + 0x39E7 = 0x84D0.
                const u16 want = in ? static_cast<u16>(((b & m) >> 1) + ((colour & m) >> 1)) : b;
                ASSERT_EQ(p[y * 640 + x], want) << int(depth) << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Primitives, FrameRectOutlinesAndClipsEachPixel) {
    r.FrameRect(Px(), 12, 8, 3, 2, 7, 640);  // corners given swapped
    // Both corners belong to the outline: two rows of 10 columns (3 to 12), plus two sides of 5
    // rows (3 to 7) between them.
    EXPECT_EQ(Changed(), 2 * 10 + 2 * 5);
    EXPECT_EQ(s.At(3, 2), 7);
    EXPECT_EQ(s.At(12, 8), 7);
    EXPECT_EQ(s.At(4, 3), kFill);
    // Around the whole surface: the sides at column 640 and row 480 are not drawn.
    rtest::Surface t{kFill};
    r.FrameRect(t.Pixels(), 0, 0, 640, 480, 7, 640);
    int n = 0;
    for (u16 v : t.buf) n += v != kFill;
    // What remains is row 0 with 640 pixels and column 0 with 480, which share the pixel (0, 0).
    EXPECT_EQ(n, 640 + 480 - 1);
    EXPECT_TRUE(t.GuardsIntact(kFill));
}

// '#' black, 'o' white, '.' untouched.
std::vector<std::string> Picture(const rtest::Surface& s, i32 w, i32 h) {
    std::vector<std::string> rows;
    for (i32 y = 0; y < h; ++y) {
        std::string row;
        for (i32 x = 0; x < w; ++x) {
            const u16 v = s.At(x, y);
            // A dot stands for any colour other than pure black or white; it means untouched here
            // because kFill is neither.
            row += v == 0x0000 ? '#' : v == 0xFFFF ? 'o' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(Primitives, BevelLaterEdgesWinAtTheCorners) {
    r.BevelRect(Px(), 0, 0, 7, 5, 0, 2, 640);
    // The rectangle takes in both corners, 8 columns by 6 rows, in two rings. The outer right side
    // takes (7, 0) from the top side, and the outer bottom side takes (0, 5) from the left side,
    // so the light edges must be drawn after the dark ones.
    const std::vector<std::string> sunken = {"#######o.", "######oo.", "##....oo.", "##....oo.",
                                             "#ooooooo.", "oooooooo.", "........."};
    EXPECT_EQ(Picture(s, 9, 7), sunken);

    rtest::Surface raised{kFill};
    r.BevelRect(raised.Pixels(), 0, 0, 7, 5, 1, 2, 640);
    // Mode 1 exchanges the two colours but not the drawing order, so the corners keep their shape.
    std::vector<std::string> swapped = sunken;
    for (auto& row : swapped)
        for (char& c : row) c = c == '#' ? 'o' : c == 'o' ? '#' : c;
    EXPECT_EQ(Picture(raised, 9, 7), swapped);

    rtest::Surface none{kFill};
    // Neither a mode other than 0 and 1 nor a thickness of 0 may draw anything.
    r.BevelRect(none.Pixels(), 0, 0, 7, 5, 2, 2, 640);
    r.BevelRect(none.Pixels(), 0, 0, 7, 5, 0, 0, 640);
    EXPECT_EQ(none.buf, rtest::Surface{kFill}.buf);
}

TEST_F(Primitives, BevelSidesOutsideTheSurfaceRunAlongItsEdge) {
    r.BevelRect(Px(), 600, 470, 900, 900, 0, 1, 640);
    EXPECT_TRUE(s.GuardsIntact(kFill));
    EXPECT_EQ(s.At(600, 470), 0x0000);  // top-left
    EXPECT_EQ(s.At(639, 475), 0xFFFF);  // right side at the last column
    EXPECT_EQ(s.At(620, 479), 0xFFFF);  // bottom side at the last row
    EXPECT_EQ(s.At(620, 475), kFill);
    // A huge thickness covers at most the clamped rectangle and ends.
    rtest::Surface t{kFill};
    // Adding two such values would overflow a signed 32-bit integer, and one pass per unit of
    // thickness would mean two billion passes, so the work has to be bounded by the clamped
    // rectangle.
    r.BevelRect(t.Pixels(), -5, -5, 2000000000, 2000000000, 1, 2000000000, 640);
    EXPECT_TRUE(t.GuardsIntact(kFill));
}

TEST(TilePixel, ReadsCellCornersAndFallsBack) {
    CRenderer r;
    CSprite sheet;
    sheet.Create(30, 20);
    // Each pixel holds its own index, so the returned colour tells which position was read. The
    // highest is 599, which cannot be confused with the fallback 0xFFFF.
    for (i32 i = 0; i < 600; ++i) sheet.pixels[i] = static_cast<u16>(i);
    struct Case {
        i32 w, h, n;
        u16 want;
    };
    // Cells are numbered along the rows, 30 / w whole cells to a row. With 10 x 10 cells, number 4
    // is column 1 of row 1, pixel 10 * 30 + 10 = 310; number 6 would start at row 20, just below
    // the sheet.
    const Case cases[] = {
        {10, 10, 0, 0},           {10, 10, 1, 10},     {10, 10, 4, 10 * 30 + 10},
        {10, 10, 5, 320},         {10, 10, 6, 0xFFFF},  // past the last row of cells
        {10, 10, 65536 + 4, 310},                       // the cell number taken as 16 bits
        {65536 + 10, 10, 1, 10},                        // and the cell width
        {7, 10, 4, 300},      // 4 whole 7-pixel cells per row: cell 4 is (0, 10)
        {0, 10, 0, 0xFFFF},   // width 0
        {40, 10, 0, 0xFFFF},  // cells wider than the sheet
        {30, 25, 1, 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.GetTilePixel(sheet, c.w, c.h, c.n), c.want) << c.w << "x" << c.h << " #" << c.n;
    CSprite empty;
    EXPECT_EQ(r.GetTilePixel(empty, 10, 10, 0), 0xFFFF);
}

TEST(BlendSpan, SaturatesAndDodgesPerFormat) {
    CRenderer r;
    r.SetPixelFormat(16);
    std::vector<u16> d = {0x0000, 0x1234, 0xFFFF, 0x8410};
    std::vector<u16> white(4, 0xFFFF);
    r.BlendSpanTable(d.data(), white.data(), 4);
    // In RGB565 the channels are added and capped at 31. Green is written back with 5 bits, so its
    // lowest bit, bit 5, stays clear: 0xFFDF, not 0xFFFF.
    for (u16 v : d) EXPECT_EQ(v, 0xFFDF);

    r.SetPixelFormat(15);
    std::vector<u16> d15 = {0x0000, 0x0421, 0x7C00, 0x001F};
    const u16 src = 0x7FFF;  // every channel 31
    std::vector<u16> s15(4, src);
    r.BlendSpanTable(d15.data(), s15.data(), 4);
    EXPECT_EQ(d15[0], 0x0000);
    // In RGB555 the channels are dodged: each is 1 here, and 1 * 32 / (32 - 31) = 32 is capped at
    // 31. The channels that are 0 in the neighbouring pixels stay 0 even under full white.
    EXPECT_EQ(d15[1], 0x7FFF);
    EXPECT_EQ(d15[2], 0x7C00);
    EXPECT_EQ(d15[3], 0x001F);

    std::mt19937 rng(5);
    for (u8 depth : {15, 16}) {
        r.SetPixelFormat(depth);
        // 999 is no multiple of 8 or 16 (62 * 16 + 7), so the pixels left over after whole vectors
        // are compared too.
        std::vector<u16> a(999), b(999);
        for (auto& v : a) v = static_cast<u16>(rng());
        for (auto& v : b) v = static_cast<u16>(rng());
        std::vector<u16> want(a.size());
        // The expected values must be taken before the call, which overwrites a in place.
        for (size_t i = 0; i < a.size(); ++i) want[i] = rtest::ReferenceBlend(depth, a[i], b[i]);
        r.BlendSpanTable(a.data(), b.data(), static_cast<i32>(a.size()));
        EXPECT_EQ(a, want);
    }
}

TEST(Fills, WriteExactlyTheirSpanAtAnyAlignment) {
    for (i32 start = 0; start < 3; ++start) {
        // Lengths sit on and beside powers of two to exercise the leftovers, and the odd start
        // puts the 16-bit span off a 4-byte boundary. Lengths 0 and -4 must write nothing. The
        // furthest span ends at 2 + 100, well inside the 140 elements, so an overrun shows up as a
        // changed value.
        for (i32 n : {0, 1, 2, 3, 7, 8, 9, 31, 32, 33, 100, -4}) {
            std::vector<u16> buf(140, 0xEEEE);
            Fill16(buf.data() + start, 0xA55A, n);
            for (i32 i = 0; i < 140; ++i) {
                const bool in = i >= start && i < start + n;
                ASSERT_EQ(buf[i], in ? 0xA55A : 0xEEEE) << start << " " << n << " " << i;
            }
            std::vector<u32> words(140, 1);
            Fill32(words.data() + start, 0xDEADBEEF, n);
            for (i32 i = 0; i < 140; ++i) {
                const bool in = i >= start && i < start + n;
                ASSERT_EQ(words[i], in ? 0xDEADBEEFu : 1u) << start << " " << n << " " << i;
            }
        }
    }
}

}  // namespace
