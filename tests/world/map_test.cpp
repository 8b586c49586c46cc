/*
 * Checks the isometric map: turning cells into world pixels and back, resizing, loading tiles,
 * marking regions, placing the camera and setting up the view panel. The map cases share the
 * global g_map, and some also fill g_spriteSets or g_characters, so the fixture brings the map to
 * a known state before each one. A typical case sizes the map, which also sets originY to 16 times
 * the side, writes its input, runs one operation and reads the globals back. Order counts: layers
 * are filled before BuildRegionMap, and the pixel depth is set before LoadTiles or SetRect. Cells
 * lie row by row, so cell (x, y) has index y * side + x.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/tables.h"
#include "display/sprite.h"
#include "tests/support/support.h"
#include "world/map.h"
#include "world/map_setup.h"

namespace {

class MapTest : public ::testing::Test {
  protected:
    // Resize keeps the layers when the side is already 8, so ClearLayers has to follow it or cells
    // written by the previous case would survive. Layout and depth are put back because cases
    // change them.
    void SetUp() override {
        ResetSpriteSets();
        ResetRecordTables();
        g_map.Resize(8);
        g_map.ClearLayers();
        g_map.FillPointerTables();
        g_map.layout = 0;
        g_map.pixelDepth = 16;
    }
    void TearDown() override { ResetSpriteSets(); }
};

TEST_F(MapTest, PixelToCellFindsEveryCellFromItsLeftVertex) {
    for (i32 side : {1, 2, 8, 13}) {
        ASSERT_TRUE(g_map.Resize(side));
        for (i32 y = 0; y < side; ++y)
            for (i32 x = 0; x < side; ++x) {
                // A step in x moves right and up, a step in y right and down, so the sum gives px
                // and the difference gives py. With side 8, cell (3, 5) gives 256 and 128 + 2 * 16
                // = 160, and must come back as index 43.
                const i32 px = (x + y) * 32, py = g_map.originY + (y - x) * 16;
                ASSERT_EQ(g_map.PixelToCell(px, py), y * side + x) << side << " " << x << "," << y;
                // The middle of the diamond belongs to the same cell.
                ASSERT_EQ(g_map.PixelToCell(px + 32, py), y * side + x);
            }
    }
}

TEST_F(MapTest, CellToPixelIsTheLeftVertexThatPixelToCellTakesBack) {
    ASSERT_TRUE(g_map.Resize(8));  // originY 128
    struct Case {
        i32 x, y, px, py;
    };
    const Case cases[] = {
        {0, 0, 0, 128},  {1, 0, 32, 112},  // a column to the right: 32 right, 16 up
        {0, 1, 32, 144},                   // a row down: 32 right, 16 down
        {7, 0, 224, 16}, {0, 7, 224, 240}, {7, 7, 448, 128}, {3, 5, 256, 160},
    };
    for (const Case& c : cases) {
        const WorldPixel p = g_map.CellToPixel(c.x, c.y);
        EXPECT_EQ(p.x, c.px) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.py) << c.x << "," << c.y;
    }
    for (i32 side : {1, 5, 13, 1000}) {
        ASSERT_TRUE(g_map.Resize(side));
        // The stride is 1 for the small sides, so each of their cells is tried. For side 1000 it
        // is 21, which samples 48 columns by 48 rows instead of a million cells.
        for (i32 y = 0; y < side; y += 1 + side / 50)
            for (i32 x = 0; x < side; x += 1 + side / 50) {
                const WorldPixel p = g_map.CellToPixel(x, y);
                ASSERT_EQ(g_map.PixelToCell(p.x, p.y), y * side + x)
                    << side << " " << x << "," << y;
            }
    }
}
TEST_F(MapTest, PixelToCellClampsOnAllFourSides) {
    ASSERT_TRUE(g_map.Resize(8));
    const i32 o = g_map.originY;
    struct Case {
        i32 px, py, column, row;
    };
    const Case cases[] = {
        {-5000, o, 0, 0},          // far left: column and row both below 0
        {64, o - 5000, 7, 0},      // far above: the row clamps to 0, the column to the right edge
        {7 * 64, o + 5000, 0, 7},  // far below: the row clamps to the bottom
        {50000, o, 7, 7},          // far right
        {-1, o, 0, 0},             // one pixel left of cell (0, 0)
        {INT32_MIN / 2, INT32_MAX / 2, 0, 7},
    };
    // In the last case px - py is -2147483647, which still fits an i32, so the extreme input tests
    // the clamping and not integer overflow.
    for (const Case& c : cases) {
        const i32 cell = g_map.PixelToCell(c.px, c.py);
        EXPECT_EQ(cell % 8, c.column) << c.px << "," << c.py;
        EXPECT_EQ(cell / 8, c.row) << c.px << "," << c.py;
    }
}

TEST_F(MapTest, ResizeKeepsTheSameSideAndClearsANewOne) {
    ASSERT_TRUE(g_map.Resize(8));
    g_map.groundTiles[9] = 7;
    g_map.objectLayer[10] = 0x01020304;
    g_map.regionSource[11] = 3;
    ASSERT_TRUE(g_map.Resize(8));
    EXPECT_EQ(g_map.groundTiles[9], 7);
    EXPECT_EQ(g_map.objectLayer[10], 0x01020304u);
    EXPECT_EQ(g_map.regionSource[11], 3);

    // A new side changes which cell an index stands for, since index 9 is (1, 1) at side 8 but (0,
    // 1) at side 9. The old contents would land in the wrong cells, so all 81 entries must read
    // zero.
    ASSERT_TRUE(g_map.Resize(9));
    EXPECT_EQ(g_map.width, 9);
    EXPECT_EQ(g_map.height, 9);
    EXPECT_EQ(g_map.originY, 9 * 16);
    for (i32 i = 0; i < 81; ++i) {
        ASSERT_EQ(g_map.groundTiles[i], 0);
        ASSERT_EQ(g_map.objectLayer[i], 0u);
        ASSERT_EQ(g_map.regionSource[i], 0);
    }
    // Sizes the map cannot hold change nothing.
    for (i32 bad : {0, -1, -1000, kMaxMapSide + 1, INT32_MAX}) {
        EXPECT_FALSE(g_map.Resize(bad)) << bad;
        EXPECT_EQ(g_map.width, 9);
    }
}

TEST_F(MapTest, DiamondRowsHoldTheTilesThousandPixels) {
    i32 pixels = 0;
    for (const TileRow& r : g_map.tileRows) {
        pixels += r.bytes / 2;
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.left + r.bytes / 2, 64);
        // Left margin plus pixels plus an equal right margin make 64. Row 0 has 8 bytes, or 4
        // pixels, so 30 + 4 + 30 = 64; row 15 fills the full width with a margin of 0.
        EXPECT_EQ(r.left * 2 + r.bytes / 2, 64);  // every row is centred
    }
    EXPECT_EQ(pixels, kTilePixels);
    EXPECT_EQ(g_map.tileRows[15].left, 0);
    EXPECT_EQ(g_map.tileRows[15].bytes, 128);
    EXPECT_EQ(g_map.tileRows[0].left, 30);
    EXPECT_EQ(g_map.tileRows[30].left, 30);
    EXPECT_EQ(g_map.tileRows[30].bytes, 8);
}

// Builds a file image: a 16-byte header with the count in its first four bytes, then two bytes per
// pixel. The count is not checked against the pixels, which lets a case write a header that
// disagrees with its data.
std::string TileFile(i32 count, const std::vector<u16>& pixels) {
    std::string b(16, '\0');
    std::memcpy(&b[0], &count, 4);
    b.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 2);
    return b;
}

TEST_F(MapTest, TilesConvertToRgb555OnA15BitDisplay) {
    const std::string dir = testsupport::TempDir();
    std::vector<u16> px(2 * kTilePixels, 0);
    // The test colours go into the second tile, so a wrong tile offset would show up as well as a
    // wrong conversion.
    px[kTilePixels + 0] = 0xFFFF;
    px[kTilePixels + 1] = 0x07E0;
    px[kTilePixels + 2] = 0xF81F;
    px[kTilePixels + 3] = 0x0020;  // the lowest green bit alone is dropped
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/tile.ltf", TileFile(2, px)));
    struct Case {
        u8 depth;
        u16 expected[4];
    };
    // Green shrinks from six bits to five and red moves down one bit. 0x07E0 holds green 63, which
    // halves to 31 and becomes 0x03E0; 0xF81F becomes 0x7C00 | 0x001F = 0x7C1F. At depth 16 the
    // pixels pass through unchanged.
    const Case cases[] = {{15, {0x7FFF, 0x03E0, 0x7C1F, 0x0000}},
                          {16, {0xFFFF, 0x07E0, 0xF81F, 0x0020}}};
    // The same file is loaded once per depth, so the second load must replace the pixels converted
    // by the first.
    for (const Case& c : cases) {
        g_map.pixelDepth = c.depth;
        EXPECT_EQ(g_map.LoadTiles(dir + "/tile.ltf"), 0);
        ASSERT_EQ(g_map.TileCount(), 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(g_map.tileImage.pixels[kTilePixels + i], c.expected[i]) << int(c.depth);
        i32 count;
        std::memcpy(&count, g_map.tileHeader, 4);
        EXPECT_EQ(count, 2);
    }
}

TEST_F(MapTest, TileFileShorterThanItsCountKeepsWhatItHolds) {
    const std::string dir = testsupport::TempDir();
    std::vector<u16> px(kTilePixels + 10, 0x1234);
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/tile.ltf", TileFile(5000, px)));
    g_map.LoadTiles(dir + "/tile.ltf");
    // The header claims 5000 tiles, but the data decides: kTilePixels + 10 pixels round up to two
    // tiles, and the rest of the second tile reads as zero.
    EXPECT_EQ(g_map.TileCount(), 2);  // one whole tile and the start of another
    EXPECT_EQ(g_map.tileImage.pixels[kTilePixels + 9], 0x1234);
    EXPECT_EQ(g_map.tileImage.pixels[kTilePixels + 10], 0);

    // A negative count yields no tiles even though pixel data follows the header.
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/neg.ltf", TileFile(-3, px)));
    g_map.LoadTiles(dir + "/neg.ltf");
    EXPECT_EQ(g_map.TileCount(), 0);
    EXPECT_EQ(g_map.LoadTiles(dir + "/missing.ltf"), -1);
}

// A sprite set whose animation 0 is one fully opaque frame of w x h pixels.
void OpaqueObject(i32 setIndex, i32 w, i32 h, i16 offsetX, i16 offsetY) {
    CSpriteSet& set = g_spriteSets[setIndex];
    // The arguments are the total frames and the directions. The new animation gets index 0
    // because the fixture has emptied the sets beforehand.
    CAnimation* a = set.AddAnimation(1, 1);
    a->offsetX = offsetX;
    a->offsetY = offsetY;
    a->key = 0xF81F;
    std::vector<u16> s;
    // Each row is encoded as one run: its length w, then w pixels. A 64 x 64 image therefore takes
    // 64 * 65 = 4160 words. The pixel value 0x1111 differs from the colour key.
    for (i32 y = 0; y < h; ++y) {
        s.push_back(static_cast<u16>(w));
        for (i32 x = 0; x < w; ++x) s.push_back(0x1111);
    }
    CSprite& f = a->frames[0];
    // The frame's storage is created as a single row as long as the stream, so the real image size
    // has to be written to width and height afterwards.
    f.Create(static_cast<i32>(s.size()), 1);
    std::memcpy(f.pixels, s.data(), s.size() * 2);
    f.width = w;
    f.height = h;
    f.SetColorKey(a->key);
    ASSERT_TRUE(f.ValidateStream(static_cast<i32>(s.size())));
    a->frameTokens[0] = static_cast<i32>(s.size());
}

i32 RegionCells(u8 region) {
    i32 n = 0;
    // Adds one for each matching cell. Region 0 counts the cells left unmarked. The product is
    // widened to i64 before multiplying.
    for (i64 i = 0; i < i64{g_map.width} * g_map.height; ++i) n += g_map.regionGrid[i] == region;
    return n;
}

TEST_F(MapTest, RegionMapMarksTheCellsUnderAnObjectBody) {
    ASSERT_TRUE(g_map.Resize(16));
    g_map.ClearLayers();
    OpaqueObject(3073, 64, 64, 0, -48);
    const i32 house = 8 * 16 + 8;
    // The sprite set sits above the low byte and the animation index in it: 3073 << 8 is 0x0C0100,
    // so this names animation 0 of set 3073.
    g_map.objectLayer[house] = 0x01000000u | 3073u << 8;
    g_map.regionSource[house] = 9;
    // The same object without a region, and a region without an object.
    g_map.objectLayer[2 * 16 + 2] = 0x01000000u | 3073u << 8;
    g_map.regionSource[14 * 16 + 1] = 4;
    g_map.BuildRegionMap();

    EXPECT_EQ(g_map.regionGrid[house], 9);
    EXPECT_GT(RegionCells(9), 3);  // the image reaches over several cells
    // The cell above the house's image (up and to the right on screen) is covered.
    EXPECT_EQ(g_map.regionGrid[7 * 16 + 8], 9);
    EXPECT_EQ(RegionCells(4), 1);
    EXPECT_EQ(g_map.regionGrid[14 * 16 + 1], 4);
    EXPECT_EQ(g_map.regionGrid[2 * 16 + 2], 0);
    // Accounts for the whole grid: besides the house's cells and the single region 4 cell, nothing
    // may be marked.
    EXPECT_EQ(RegionCells(0), 16 * 16 - RegionCells(9) - 1);
}

TEST_F(MapTest, RegionStampingReachesTheFarSideOfALargeMap) {
    // World pixels beyond 32,767: a 16-bit position would wrap to the far left.
    ASSERT_TRUE(g_map.Resize(700));
    g_map.ClearLayers();
    OpaqueObject(3073, 64, 64, 0, -48);
    const i32 x = 690, y = 690;
    // The cell's world x is (690 + 690) * 32 = 44160, which as a signed 16-bit value would become
    // -21376.
    const i32 cell = y * 700 + x;
    g_map.objectLayer[cell] = 0x01000000u | 3073u << 8;
    g_map.regionSource[cell] = 7;
    g_map.BuildRegionMap();
    EXPECT_EQ(g_map.regionGrid[(y - 1) * 700 + x], 7);
    // Nothing landed near the map's left or top edges.
    for (i32 i = 0; i < 700 * 10; ++i) ASSERT_EQ(g_map.regionGrid[i], 0) << i;
    for (i32 r = 0; r < 700; ++r)
        for (i32 c = 0; c < 10; ++c) ASSERT_EQ(g_map.regionGrid[r * 700 + c], 0);
    g_map.Resize(8);
}

TEST_F(MapTest, RegionMapSkipsObjectsItCannotFind) {
    ASSERT_TRUE(g_map.Resize(8));
    g_map.ClearLayers();
    OpaqueObject(3073, 64, 64, 0, -48);
    g_map.objectLayer[9] = 0x01000000u | 0xFFFFu << 8;     // sprite set beyond the table
    g_map.objectLayer[10] = 0x01000000u | 3073u << 8 | 5;  // animation beyond the set
    g_map.objectLayer[11] = 0x01000000u | 3074u << 8;      // an empty set
    g_map.regionSource[9] = g_map.regionSource[10] = g_map.regionSource[11] = 2;
    g_map.BuildRegionMap();
    // A failed object lookup loses just the image's footprint. Each of the three cells still takes
    // its own region from regionSource.
    EXPECT_EQ(RegionCells(2), 3);
}

TEST_F(MapTest, CameraFollowsTheOwnCharacterAndShiftsForSidePanels) {
    ASSERT_TRUE(g_map.Resize(100));
    g_map.ownCharIndex = 17;
    CharInfo& me = g_characters[17];
    me.tileX = 40;
    me.tileY = 50;
    me.offX = -6;
    me.offY = 3;
    struct Case {
        u8 layout;
        float x;
    };
    // Works out to 2880 - 6 - 288 = 2586. Layouts 1 and 2 move it by 160 to 2426 and 2746, while
    // layout 3 leaves it alone. These whole numbers are exact in a float, so comparing with
    // EXPECT_EQ is sound.
    const float base = (40 + 50) * 32 - 6 - 288;
    for (const Case& c : {Case{0, base}, Case{1, base - 160}, Case{2, base + 160}, Case{3, base}}) {
        UpdateCamera(c.layout);
        EXPECT_EQ(g_cameraX, c.x) << int(c.layout);
        EXPECT_EQ(g_cameraY, static_cast<float>(100 * 16 + (50 - 40) * 16 + 3 - 208));
        EXPECT_EQ(g_map.layout, c.layout);
        EXPECT_EQ(g_map.viewPanel.scrollX, c.x);
    }
    // Unlike UpdateCamera, this ignores the character's offsets, still -6 and 3 here, and
    // subtracts 320 and 240, giving 2560 and 1520.
    PlaceCameraOnOwnCharacter();
    EXPECT_EQ(g_cameraX, static_cast<float>(90 * 32 - 320));
    EXPECT_EQ(g_cameraY, static_cast<float>(1600 + 160 - 240));
    // The own cell's left vertex lands on screen pixel (288, 208).
    me.offX = me.offY = 0;
    UpdateCamera(0);
    EXPECT_EQ((40 + 50) * 32 - static_cast<i32>(g_cameraX), 288);
    EXPECT_EQ(g_map.originY + (50 - 40) * 16 - static_cast<i32>(g_cameraY), 208);
}

TEST_F(MapTest, AnimationTimeOnlyMovesForward) {
    g_map.animStamp = 1000;
    AdvanceMapAnimationTime(900);
    EXPECT_EQ(g_map.animStamp, 1000);
    AdvanceMapAnimationTime(1100);
    EXPECT_EQ(g_map.animStamp, 1100);
    SetMapPixelDepth(15);
    EXPECT_EQ(g_map.pixelDepth, 15);
}

TEST(ViewPanel, SetRectHandsTheClipAndTheFormatsMasksToRendererAndFont) {
    CViewPanel p;
    struct Case {
        u8 depth;
        u32 mask32;
        u16 mask16;
    };
    // Each mask clears the lowest bit of every colour channel, so a pixel can be shifted right by
    // one without a bit spilling into its neighbour. 0x7BDE is 11110 three times; 0xF7DE has a
    // six-bit green, 111110. The 32-bit mask covers two pixels at once.
    for (const Case& c : {Case{15, 0x7BDE7BDE, 0x7BDE}, Case{16, 0xF7DEF7DE, 0xF7DE}}) {
        // The depth must be in place before SetRect, which picks the masks from it and hands it to
        // the renderer.
        p.pixelDepth = c.depth;
        p.SetRect(1, 0, 0, 640, 480);
        EXPECT_EQ(p.renderer.halfMask32, c.mask32);
        EXPECT_EQ(p.renderer.halfMask16, c.mask16);
        EXPECT_EQ(p.renderer.pixelDepth, c.depth);
        EXPECT_EQ(p.renderer.clipMinX, 0);
        EXPECT_EQ(p.renderer.clipMinY, 0);
        EXPECT_EQ(p.renderer.clipMaxX, 640);
        EXPECT_EQ(p.renderer.clipMaxY, 480);
        EXPECT_EQ(p.font.clipMaxX, 640);
        EXPECT_EQ(p.font.clipMaxY, 480);
    }
    // Style 2: the clip keeps the outer top.
    p.SetRect(2, 10, 30, 630, 470);
    EXPECT_EQ(p.renderer.clipMinY, 30);
    EXPECT_EQ(p.font.clipMinY, 30);
    EXPECT_EQ(p.renderer.clipMinX, 10);
    EXPECT_EQ(p.renderer.clipMaxY, 470);
}

TEST_F(MapTest, SetViewportCopiesTheMapsDepthIntoThePanel) {
    g_map.pixelDepth = 15;
    SetupMapViewport();
    EXPECT_EQ(g_map.viewPanel.pixelDepth, 15);
    // The masks must reach the global g_renderer too, and the second call below must refresh them
    // after the depth changes.
    EXPECT_EQ(g_renderer.halfMask16, 0x7BDE);
    EXPECT_EQ(g_map.viewPanel.clientRect.right, 640);
    EXPECT_EQ(g_map.viewPanel.style, 1);
    g_map.pixelDepth = 16;
    SetupMapViewport();
    EXPECT_EQ(g_renderer.halfMask32, 0xF7DEF7DEu);
}

TEST(ViewPanel, StyleTwoMovesTheClientAreaBelowATitleBand) {
    CViewPanel p;
    p.SetRect(1, 0, 0, 640, 480);
    EXPECT_EQ(p.clientRect.top, 0);
    EXPECT_EQ(p.outerRect.bottom, 480);
    p.SetRect(2, 10, 30, 630, 470);
    EXPECT_EQ(p.outerRect.top, 30);
    // The title band takes 20 rows, so the client top is 30 + 20 = 50 while the other edges match
    // the outer rectangle.
    EXPECT_EQ(p.clientRect.top, 50);
    EXPECT_EQ(p.clientRect.left, 10);
    EXPECT_EQ(p.clientRect.bottom, 470);
    p.SetRect(7, 1, 2, 3, 4);  // other styles keep both rectangles
    // The style is stored even when the rectangles are not, so the values checked next still come
    // from the style 2 call.
    EXPECT_EQ(p.style, 7);
    EXPECT_EQ(p.clientRect.top, 50);
    EXPECT_EQ(p.outerRect.left, 10);
}

}  // namespace
