/*
 * Draws a 16 x 16 map into a 640 x 480 array of 16-bit pixels and checks single pixels, pixel
 * counts and the levels of the light grid. A test writes map layers, sprite sets and actor records
 * directly, aims the camera with LookAt, calls Draw and finds the pixel to check with Screen,
 * which applies the same camera formula the other way round. The map, sprite sets, record tables
 * and light slots are globals shared by the tests, so set-up first puts them into a known state.
 * Light tests also need the light masks built before a light is stamped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/tables.h"
#include "display/darken.h"
#include "display/light.h"
#include "display/renderer.h"
#include "display/sprite.h"
#include "world/map.h"
#include "world/map_setup.h"

namespace {

constexpr i32 kW = 640, kH = 480;
constexpr u16 kTileColour = 0x0841;
constexpr u16 kBackground = 0x0000;

// Adds an animation of `frames` frames, each w x h of one colour (frame i
// gets colour + i), and returns its index.
i32 AddBlock(CSpriteSet& set, i32 w, i32 h, u16 colour, i8 drawMode, i16 offX, i16 offY,
             i32 frames = 1, i32 directions = 1) {
    CAnimation* a = set.AddAnimation(frames, directions);
    a->drawMode = drawMode;
    a->offsetX = offX;
    a->offsetY = offY;
    a->key = 0xF81F;
    for (i32 i = 0; i < frames; ++i) {
        // A row here is one opaque run: the run length w, then w pixels, with no key marker
        // because nothing is transparent. A 20 x 20 block thus takes 20 * (1 + 20) = 420 tokens.
        std::vector<u16> s;
        for (i32 y = 0; y < h; ++y) {
            s.push_back(static_cast<u16>(w));
            for (i32 x = 0; x < w; ++x) s.push_back(static_cast<u16>(colour + i));
        }
        CSprite& f = a->frames[i];
        f.Create(static_cast<i32>(s.size()), 1);
        std::memcpy(f.pixels, s.data(), s.size() * 2);
        // The buffer was created as one line of tokens, so the picture's real size has to be
        // stored apart from it.
        f.width = w;
        f.height = h;
        f.SetColorKey(a->key);
        // Validation follows once pixels, size and key are in place. The count given here and the
        // one in frameTokens must agree.
        f.ValidateStream(static_cast<i32>(s.size()));
        a->frameTokens[i] = static_cast<i32>(s.size());
    }
    // A new animation goes to the end of the set, so this is the number that part links and actor
    // records use for it.
    return set.animationCount - 1;
}

class MapDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSpriteSets();
        ResetRecordTables();
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
        for (LightSource& l : g_lightSources) l.inUse = 0;
        g_map.Resize(16);
        // g_map outlives a test, so tiles, objects and actors of the previous one must not reach
        // the next draw.
        g_map.ClearLayers();
        g_map.FillPointerTables();
        g_map.pixelDepth = 16;
        g_map.layout = 0;
        g_map.lightsOn = 0;
        g_map.effectCount = 0;
        g_map.ownCharIndex = 1;
        g_map.SetViewport(0, 1, 0, 0, kW, kH);
        // Row k of the tile image holds tile k. Row 0 stays unfilled because tile 0 means no tile,
        // and with three rows the first number beyond the image is 3.
        g_map.tileImage.Create(kTilePixels, 3);
        for (i32 i = 0; i < kTilePixels; ++i) {
            g_map.tileImage.pixels[kTilePixels + i] = kTileColour;
            g_map.tileImage.pixels[2 * kTilePixels + i] = 0x1082;
        }
        screen.assign(kW * kH, kBackground);
    }
    void TearDown() override { ResetSpriteSets(); }

    // The camera with cell (x, y)'s left vertex at screen pixel (sx, sy).
    void LookAt(i32 x, i32 y, i32 sx = 288, i32 sy = 208) {
        // Solves Screen's formula for the camera. LookAt(8, 8) gives g_cameraX = 16 * 32 - 288 =
        // 224, so Screen returns 512 - 224 = 288 again, and the cell's middle, 32 further right,
        // is column 320 of 640.
        g_cameraX = static_cast<float>((x + y) * 32 - sx);
        g_cameraY = static_cast<float>(g_map.originY + (y - x) * 16 - sy);
    }
    // Screen position of cell (x, y)'s left vertex.
    void Screen(i32 x, i32 y, i32* sx, i32* sy) const {
        *sx = (x + y) * 32 - static_cast<i32>(g_cameraX);
        *sy = g_map.originY + (y - x) * 16 - static_cast<i32>(g_cameraY);
    }
    u16 At(i32 x, i32 y) const { return screen[y * kW + x]; }
    void Draw() { g_map.Draw(screen.data(), kW); }
    i32 Count(u16 colour) const {
        i32 n = 0;
        for (u16 p : screen) n += p == colour;
        return n;
    }

    std::vector<u16> screen;
};

TEST_F(MapDrawTest, GroundTilesFillTheDiamondsOfTheirCells) {
    for (i32 i = 0; i < 16 * 16; ++i) g_map.groundTiles[i] = 1;
    // Cells are indexed y * 16 + x, so this is cell (6, 5) and the next is (7, 5). Background at
    // their middles also shows that no neighbouring diamond spills into them.
    g_map.groundTiles[5 * 16 + 6] = 0;  // no tile
    g_map.groundTiles[5 * 16 + 7] = 9;  // beyond the tile count
    LookAt(8, 8);
    Draw();
    i32 sx, sy;
    Screen(8, 8, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy), kTileColour);       // the diamond's middle
    EXPECT_EQ(At(sx + 1, sy - 1), kTileColour);    // its widest row
    EXPECT_EQ(At(sx + 32, sy - 15), kTileColour);  // its top
    Screen(6, 5, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy), kBackground);
    Screen(7, 5, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy), kBackground);
}

TEST_F(MapDrawTest, DrawTileClipsToTheClientRectangle) {
    // The diamond's pixels inside [left, right) x [top, bottom), counted from the row table.
    auto inside = [](i32 x, i32 y, i32 left, i32 top, i32 right, i32 bottom) {
        // A row's length is in bytes and a pixel takes two, hence the halving. Testing pixel by
        // pixel keeps the expected count free of the clipping arithmetic that DrawTile has to get
        // right.
        i32 n = 0;
        for (i32 r = 0; r < kTileRowCount; ++r)
            for (i32 i = 0; i < g_map.tileRows[r].bytes / 2; ++i) {
                const i32 px = x + g_map.tileRows[r].left + i, py = y + r;
                n += px >= left && px < right && py >= top && py < bottom;
            }
        return n;
    };
    struct Case {
        i32 x, y;
    };
    const Case cases[] = {{100, 100}, {-20, -10}, {620, 470}, {-63, 5}, {-64, 5}, {5, -31},
                          {5, -32},   {639, 0},   {0, 479},   {640, 0}, {0, 480}, {-5000, 9000}};
    // The second rectangle lies inside the buffer, so the clip has to follow clientRect: a tile at
    // (0, 479) starts within the buffer and still must leave no pixel there.
    for (const ViewRect& rect : {ViewRect{0, 0, 640, 480}, ViewRect{100, 60, 300, 200}}) {
        g_map.viewPanel.clientRect = rect;
        for (const Case& c : cases) {
            screen.assign(kW * kH, kBackground);
            g_map.DrawTile(screen.data(), 1, c.x, c.y, kW);
            // The count runs over the whole buffer, so a pixel written outside the rectangle
            // raises it too.
            EXPECT_EQ(Count(kTileColour),
                      inside(c.x, c.y, rect.left, rect.top, rect.right, rect.bottom))
                << c.x << "," << c.y << " in " << rect.left << "," << rect.top;
        }
    }
    g_map.viewPanel.clientRect = {0, 0, kW, kH};
    screen.assign(kW * kH, kBackground);
    g_map.DrawTile(screen.data(), 0, 100, 100, kW);  // tile 0 is never drawn
    g_map.DrawTile(screen.data(), 3, 100, 100, kW);  // beyond the tile image
    EXPECT_EQ(Count(kBackground), kW * kH);
}

TEST_F(MapDrawTest, BothPanelsOpenDrawNothingAndALeftPanelHidesTheLeftHalf) {
    for (i32 i = 0; i < 16 * 16; ++i) g_map.groundTiles[i] = 1;
    LookAt(8, 8);
    g_map.layout = 3;
    Draw();
    EXPECT_EQ(Count(kBackground), kW * kH);

    // The screen needs no clearing here, since the draw before was just shown to leave it as
    // background.
    g_map.layout = 1;
    Draw();
    // The first drawn column lies at least 4.5 diamonds right of the screen's edge.
    i32 left = 0, right = 0;
    // The conditional picks the counter to which the comparison's 0 or 1 is added.
    for (i32 y = 0; y < kH; ++y)
        for (i32 x = 0; x < kW; ++x) (x < 224 ? left : right) += At(x, y) == kTileColour;
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 0);
}

TEST_F(MapDrawTest, DrawingAtTheMapsEdgesStaysInsideTheGrids) {
    // The sanitizer build reports any read outside the grids.
    for (i32 i = 0; i < 16 * 16; ++i) g_map.groundTiles[i] = 1;
    const i32 corners[][2] = {{0, 0}, {15, 0}, {0, 15}, {15, 15}, {-40, 7}, {7, 60}};
    // The last two positions lie off the map. These draws check no pixel; they walk the layer
    // lookups across the edges.
    for (const auto& c : corners) {
        LookAt(c[0], c[1]);
        Draw();
    }
    // With cell (15, 15) at the screen's middle the map's last row is drawn.
    LookAt(15, 15);
    // Clears what the corner draws left, so the pixel checked below comes from this draw alone.
    screen.assign(kW * kH, kBackground);
    Draw();
    i32 sx, sy;
    Screen(15, 15, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy), kTileColour);
}

TEST_F(MapDrawTest, ObjectsOnTheLastRowAreDrawn) {
    CSpriteSet& set = g_spriteSets[3073];
    // At offset (22, -20) the block covers columns sx + 22 to sx + 41 and rows sy - 20 to sy - 1,
    // so (sx + 32, sy - 10) is well inside it.
    AddBlock(set, 20, 20, 0x4444, 5, 22, -20);
    // The set number sits above the low byte, which names the animation: 3073 is 0x0C01, so the
    // code is 0x010C0100 with animation 0.
    g_map.objectLayer[15 * 16 + 9] = 0x01000000u | 3073u << 8;
    g_map.objectLayer[14 * 16 + 9] = 0x01000000u | 3073u << 8;
    LookAt(9, 14);
    Draw();
    i32 sx, sy;
    Screen(9, 15, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy - 10), 0x4444);
    Screen(9, 14, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy - 10), 0x4444);
}

TEST_F(MapDrawTest, BadIndexesInTheLayersAreSkipped) {
    CSpriteSet& set = g_spriteSets[3073];
    const i32 body = AddBlock(set, 20, 20, 0x4444, 5, 22, -20);
    set.animations[body]->partLinks[0] = 77;  // a part the set does not hold
    set.animations[body]->partLinks[1] = static_cast<u8>(body);
    g_map.objectLayer[8 * 16 + 8] = 0x01000000u | 3073u << 8;
    g_map.objectLayer[8 * 16 + 9] = 0x01000000u | 0xFFFFu << 8;     // no such set
    g_map.objectLayer[8 * 16 + 10] = 0x03000000u | 3073u << 8 | 9;  // no such animation
    g_map.groundItemGrid[7 * 16 + 8] = 65535;                       // beyond the item table
    g_map.groundMarkGrid[7 * 16 + 9] = 0x2005;
    g_map.actorGrid[6 * 16 + 8] = 0x00FFFFFF;  // no such actor
    g_map.actorGrid[6 * 16 + 9] = 1999 + 1;    // beyond the characters
    // Character 1 is a valid index, but its sprite set is beyond the table, so here the set lookup
    // has to refuse and not the actor lookup.
    g_characters[1].spriteSet = 70000;
    g_map.actorGrid[6 * 16 + 10] = 1;
    LookAt(8, 8);
    Draw();
    // 20 * 20 = 400: the one good object is drawn exactly once, through its second part link. A
    // bad first link costs that part and not the ones after it.
    EXPECT_EQ(Count(0x4444), 400);
}

TEST_F(MapDrawTest, HouseTurnsSeeThroughWhileTheOwnCharacterIsBehindIt) {
    CSpriteSet& set = g_spriteSets[3074];
    AddBlock(set, 100, 100, 0x7BEF, 5, -18, -100);
    const i32 house = 8 * 16 + 8;
    g_map.objectLayer[house] = 0x01000000u | 3074u << 8;
    // BuildRegionMap works from this layer, so the region must be set before the call.
    g_map.regionSource[house] = 3;
    g_map.BuildRegionMap();
    // The record is not entered in the actor grid: its tile position decides how the house is
    // drawn, and no figure covers the pixel checked.
    CharInfo& me = g_characters[1];
    LookAt(8, 8);
    i32 sx, sy;
    Screen(8, 8, &sx, &sy);
    struct Case {
        u16 x, y;
        u8 region;
        u16 expected;
    };
    // The mask clears the lowest bit of each channel so that the shift moves nothing into the
    // channel below. 0x7BEF becomes 0x73CE, then 0x39E7, and the black background adds 0.
    const u16 half = ((0x7BEF & 0xF7DE) >> 1) + ((kBackground & 0xF7DE) >> 1);
    const Case cases[] = {
        {8, 7, 3, half},    // behind the house, inside its region
        {2, 2, 3, 0x7BEF},  // far away
        {8, 7, 0, 0x7BEF},  // a house without a region never turns see-through
    };
    for (const Case& c : cases) {
        // The region map is not rebuilt here, so the third case takes the region from the house
        // alone while the character's surroundings stay as built.
        g_map.regionSource[house] = c.region;
        me.tileX = c.x;
        me.tileY = c.y;
        screen.assign(kW * kH, kBackground);
        Draw();
        EXPECT_EQ(At(sx + 32, sy - 50), c.expected) << c.x << "," << c.y << " " << int(c.region);
    }
}

TEST_F(MapDrawTest, MonsterStatusChoosesTheTintAndItsShadowIsAlwaysDrawn) {
    CSpriteSet& set = g_spriteSets[513];
    const i32 body = AddBlock(set, 10, 10, 0x7FFF, 5, 27, -20, 8, 8);
    const i32 shadow = AddBlock(set, 10, 4, 0x4210, 0, 27, -4, 8, 8);
    // Link 0 is the shadow, link 1 the body. The shadow fills rows sy - 4 to sy - 1 and the body
    // sy - 20 to sy - 11, so the two pixels checked cannot mix.
    set.animations[body]->partLinks[0] = static_cast<u8>(shadow);
    set.animations[body]->partLinks[1] = static_cast<u8>(body);
    MonsterInfo& m = g_monsters[12];
    m.spriteSet = 513;
    m.animation = body;
    m.direction = 3;
    m.frame = 0;
    g_map.actorGrid[8 * 16 + 8] = kMonsterCodeBase + 12;
    LookAt(8, 8);
    i32 sx, sy;
    Screen(8, 8, &sx, &sy);
    // Frame i is coloured 0x7FFF + i, so the pixel value 0x8002 also proves that direction 3 chose
    // frame 3.
    const u16 bodyPixel = 0x7FFF + 3;  // frame 3 x 1 + 0
    // Half tint plus half body: tint(0x000F) is 0x0007 + 0x4001 = 0x4008.
    auto tint = [&](u16 c) {
        return static_cast<u16>(((c & 0xF7DE) >> 1) + ((bodyPixel & 0xF7DE) >> 1));
    };
    struct Case {
        u8 status;
        u16 expected;
    };
    for (const Case& c :
         {Case{1, bodyPixel}, Case{2, tint(0x000F)}, Case{3, tint(0x7100)}, Case{4, kBackground}}) {
        m.status = c.status;
        screen.assign(kW * kH, kBackground);
        Draw();
        EXPECT_EQ(At(sx + 30, sy - 15), c.expected) << int(c.status);
        EXPECT_NE(At(sx + 30, sy - 2), kBackground) << int(c.status);  // the shadow
    }
}

TEST_F(MapDrawTest, AnimatedObjectsAdvanceOncePerTickAndGiveLight) {
    CSpriteSet& set = g_spriteSets[3075];
    set.lightSize = 40;
    const i32 fire = AddBlock(set, 8, 8, 0x5000, 5, 28, -8, 3);
    // Both objects share one CAnimation, which holds the current frame. If each draw of an object
    // moved it on, two objects would run the fire at double speed.
    g_map.objectLayer[8 * 16 + 8] = 0x03000000u | 3075u << 8;
    g_map.objectLayer[8 * 16 + 9] = 0x03000000u | 3075u << 8;
    LookAt(8, 8);
    CAnimation& a = *set.animations[fire];
    const i32 before = a.frame;
    g_map.animStamp = 5;
    Draw();
    EXPECT_EQ(a.frame, (before + 1) % 3);  // two objects, one step
    Draw();
    EXPECT_EQ(a.frame, (before + 1) % 3);
    g_map.animStamp = 6;
    Draw();
    Draw();
    EXPECT_EQ(a.frame, (before + 2) % 3);

    // The set's lightSize makes its objects add lights once lightsOn is set, and 40 is a size that
    // has a mask.
    BuildLightMasks();
    g_map.lightsOn = 1;
    Draw();
    i32 lit = 0;
    for (u8 v : g_lightLevels) lit += v > 0;
    EXPECT_GT(lit, 0);
    // Draw must give back the slots it took, or later frames would run out of them and AddLight
    // would return -1.
    for (const LightSource& l : g_lightSources) EXPECT_EQ(l.inUse, 0);
}

// A light grid cell covers 8 x 4 screen pixels and a grid row has 80 cells, so a light at pixel
// (320, 200) is centred on cell 50 * 80 + 40 = 4040.
class LightGridTest : public MapDrawTest {
  protected:
    void SetUp() override {
        MapDrawTest::SetUp();
        BuildLightMasks();
    }
};

TEST_F(LightGridTest, LightsOfUnknownSizesAreFreedUnstamped) {
    // AddLight accepts these sizes and hands out a slot; BuildLightMap then stamps nothing for
    // them but still has to free the slot.
    for (i32 size : {25, 90, 0, -20}) {
        ASSERT_GE(g_map.AddLight(0, 320, 200, size, 0, 0), 0);
        g_map.BuildLightMap();
        for (u8 v : g_lightLevels) ASSERT_EQ(v, 0) << size;
        for (const LightSource& l : g_lightSources) ASSERT_EQ(l.inUse, 0);
    }
}

TEST_F(LightGridTest, LightAtTheLeftEdgeStampsOnlyItsRightHalf) {
    g_map.AddLight(0, 0, 200, 40, 0, 0);
    g_map.BuildLightMap();
    // Mask centre at grid column 0, row 50; a mask of size 40 spans 20 cells each way.
    EXPECT_GT(g_lightLevels[50 * 80 + 0], 0);
    EXPECT_GT(g_lightLevels[50 * 80 + 10], 0);
    // In memory, row 50 is preceded by 49 * 80 + 79 = 3999, where a write one column left of the
    // edge would land. The same slip in row 51 would hit 50 * 80 + 79.
    EXPECT_EQ(g_lightLevels[50 * 80 + 79], 0);  // nothing wrapped onto the row's far end
    EXPECT_EQ(g_lightLevels[49 * 80 + 79], 0);
}

TEST_F(LightGridTest, LightsNeverRaiseTheBottomRowsAndInvertedLightsDarkenTheirCentre) {
    // Pixel row 440 is grid row 110, and 8160 / 80 = 102 is the first row that must stay 0. The
    // light's centre is therefore cut off, and its upper part shows in row 101.
    g_map.AddLight(0, 320, 440, 80, 0, 0);
    g_map.BuildLightMap();
    for (i32 p = 8160; p < kLightCells; ++p) ASSERT_EQ(g_lightLevels[p], 0) << p;
    EXPECT_GT(g_lightLevels[101 * 80 + 40], 0);

    std::memset(g_lightLevels, 0, sizeof g_lightLevels);
    g_map.AddLight(0, 320, 200, 40, 0, 0);
    g_map.BuildLightMap();
    const u8 centre = g_lightLevels[50 * 80 + 40];
    // Levels are cleared between the two lights so that each reading holds one light's own value.
    std::memset(g_lightLevels, 0, sizeof g_lightLevels);
    g_map.AddLight(0, 320, 200, 40, 0, 1);
    g_map.BuildLightMap();
    EXPECT_EQ(g_lightLevels[50 * 80 + 40], 20 - centre);
}

TEST_F(LightGridTest, AddLightTakesTheFirstFreeSlotUntilAllAreUsed) {
    for (i32 i = 0; i < kLightSlots; ++i) ASSERT_EQ(g_map.AddLight(0, i, 0, 20, 0, 0), i);
    EXPECT_EQ(g_map.AddLight(0, 0, 0, 20, 0, 0), -1);
    // Frees a slot in the middle of a full table: the next light must land there and overwrite
    // what the slot held.
    g_lightSources[7].inUse = 0;
    EXPECT_EQ(g_map.AddLight(0, 1, 2, 30, 0x5800, 1), 7);
    EXPECT_EQ(g_lightSources[7].size, 30);
    EXPECT_EQ(g_lightSources[7].mode, 1);
    g_map.BuildLightMap();
}

TEST_F(MapDrawTest, StaticShadowsAreSolidOnlyWhereTheLightGridIsDark) {
    CSpriteSet& set = g_spriteSets[3073];
    AddBlock(set, 20, 20, 0x2222, 0, 22, -20);
    g_map.objectLayer[8 * 16 + 8] = 0x01000000u | 3073u << 8;
    LookAt(8, 8);
    i32 sx, sy;
    Screen(8, 8, &sx, &sy);
    const u16 half = (0x2222 & 0xF7DE) >> 1;
    struct Case {
        u8 lights, level;
        u16 expected;
    };
    for (const Case& c : {Case{0, 0, half}, Case{1, 0, 0x2222}, Case{1, 3, half}}) {
        g_map.lightsOn = c.lights;
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
        // Sets one cell: 208 / 4 = 52 and 320 / 8 = 40, index 4200. The pixel checked, at row 198,
        // belongs to grid row 49, so the shadow follows the level at the middle of its cell and
        // not the one behind each pixel.
        g_lightLevels[(sy / 4) * 80 + (sx + 32) / 8] = c.level;
        screen.assign(kW * kH, kBackground);
        Draw();
        EXPECT_EQ(At(sx + 32, sy - 10), c.expected) << int(c.lights) << " " << int(c.level);
    }
}

}  // namespace
