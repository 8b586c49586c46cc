// Golden images: small scenes of the sample install folder drawn into a work
// surface and compared pixel for pixel with stored pictures (PNG,
// tests/world/golden). On a difference the drawn picture is written to the
// test output folder; tools/golden/png_diff.py shows where the two differ.
// VELMORA_UPDATE_GOLDEN=1 rewrites the stored pictures.
#include <gtest/gtest.h>

#include "platform/image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/editcfg.h"
#include "core/tables.h"
#include "display/darken.h"
#include "display/light.h"
#include "display/sprite.h"
#include "tests/support/golden.h"
#include "tests/support/support.h"
#include "world/map.h"
#include "world/map_files.h"
#include "world/map_setup.h"

namespace {

constexpr i32 kW = 320, kH = 240;

struct Image {
    i32 width = 0, height = 0;
    std::vector<u8> rgb;
};

Image FromScreen(const std::vector<u16>& px, i32 pitch, u8 depth) {
    Image im{kW, kH, std::vector<u8>(kW * kH * 3)};
    for (i32 y = 0; y < kH; ++y)
        for (i32 x = 0; x < kW; ++x) {
            const u16 p = px[y * pitch + x];
            u8* o = &im.rgb[(y * kW + x) * 3];
            if (depth == 15) {
                o[0] = static_cast<u8>(((p >> 10) & 31) * 255 / 31);
                o[1] = static_cast<u8>(((p >> 5) & 31) * 255 / 31);
            } else {
                o[0] = static_cast<u8>((p >> 11) * 255 / 31);
                o[1] = static_cast<u8>(((p >> 5) & 63) * 255 / 63);
            }
            o[2] = static_cast<u8>((p & 31) * 255 / 31);
        }
    return im;
}

bool WritePicture(const std::string& path, const Image& im) {
    return plat::WritePng(path, plat::Rgb8Image{im.width, im.height, im.rgb});
}

bool ReadPicture(const std::string& path, Image* im) {
    plat::Rgb8Image png;
    if (!plat::ReadPng(path, &png)) return false;
    *im = Image{png.width, png.height, std::move(png.rgb)};
    return true;
}

class MapGoldenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadKit(16); }
    // The sample install folder for a display of `depth` bits.
    static void LoadKit(u8 depth) {
        const std::string& kit = testsupport::DatakitFolder();
        testsupport::UseSettingsOf(kit);
        ResetSpriteSets();
        g_colorDepth = depth;
        LoadObjectList();
        g_map.pixelDepth = depth;
        LoadGroundTiles();
        LoadWorldMap();
        FillMapPointerTables();
        ASSERT_EQ(g_map.TileCount(), 9);
        BuildLightMasks();
        g_font.LoadFonts();
    }
    static void TearDownTestSuite() {
        ResetSpriteSets();
        g_colorDepth = 16;
        g_map.pixelDepth = 16;
    }

    void SetUp() override {
        for (i32 i = 0; i < g_characterCapacity; ++i) g_characters[i].Reset();
        for (i32 i = 0; i < g_monsterCapacity; ++i) g_monsters[i].Reset();
        for (NpcInfo& npc : g_npcs) npc.speechShown = 0;
        // Keep the map's NPCs; only the actor grid's characters and monsters go.
        for (i64 c = 0; c < i64{g_map.width} * g_map.height; ++c)
            if (g_map.actorGrid[c] < kNpcCodeBase || g_map.actorGrid[c] >= kMonsterCodeBase)
                g_map.actorGrid[c] = 0;
        // Animated objects keep their frame in the shared animation.
        for (CSpriteSet& set : g_spriteSets)
            for (i32 a = 0; a < set.animationCount; ++a)
                set.animations[a]->frame = set.animations[a]->stamp = 0;
        std::memset(g_lightLevels, 0, sizeof g_lightLevels);
        g_map.layout = 0;
        g_map.lightsOn = 0;
        g_map.animStamp = 0;
        g_map.SetViewport(0, 1, 0, 0, kW, kH);
        screen.assign(640 * 480, 0);
    }

    CharInfo& Character(i32 index, i32 classId, i32 x, i32 y, i32 animation, i32 dir, i32 frame) {
        CharInfo& c = g_characters[index];
        c.active = 1;
        c.classId = static_cast<u8>(classId);
        c.spriteSet = classId + 1;
        c.tileX = static_cast<u16>(x);
        c.tileY = static_cast<u16>(y);
        c.offX = c.offY = 0;  // a record's reset keeps its walking offsets
        c.animation = animation;
        c.direction = dir;
        c.frame = frame;
        g_map.actorGrid[y * g_map.width + x] = static_cast<u32>(index);
        return c;
    }
    MonsterInfo& Monster(i32 index, i32 type, i32 x, i32 y, i32 animation, i32 dir, u8 status) {
        MonsterInfo& m = g_monsters[index];
        m.active = 1;
        m.type = static_cast<i8>(type);
        m.spriteSet = type + 512;
        m.tileX = static_cast<u16>(x);
        m.tileY = static_cast<u16>(y);
        m.offX = m.offY = 0;
        m.animation = animation;
        m.direction = dir;
        m.status = status;
        g_map.actorGrid[y * g_map.width + x] = kMonsterCodeBase + static_cast<u32>(index);
        return m;
    }
    // The own character at (x, y), the camera on it with the view's middle
    // at (160, 120).
    void Own(i32 x, i32 y) {
        g_map.ownCharIndex = 1;
        Character(1, 0, x, y, 1, 0, 0);
        g_cameraX = static_cast<float>((x + y) * 32 + 32 - kW / 2);
        g_cameraY = static_cast<float>(g_map.originY + (y - x) * 16 - kH / 2);
    }

    void VillageScene() {
        Own(31, 31);
        CharInfo& walker = Character(2, 1, 33, 30, 7 + 2, 2, 3);
        walker.offX = 8;
        walker.offY = 4;
        Say(walker.speechText, &walker.speechShown, &walker.speechLength, "Hello there!");
        CharInfo& guildsman = Character(8, 0, 30, 33, 0, 1, 0);
        guildsman.guild = 21;
        Say(guildsman.speechText, &guildsman.speechShown, &guildsman.speechLength, "Good day");
        NpcInfo& merchant = g_npcs[1];
        Say(merchant.speechText, &merchant.speechShown, &merchant.speechLength, "Welcome!");
        Character(3, 2, 29, 32, 2 * 3 + 21, 6, 4);
        Character(4, 3, 33, 33, 33, 5, 2);
        Monster(5, 2, 35, 35, 2, 7, 1);
        Monster(6, 1, 36, 33, 0, 3, 2);
        Monster(7, 3, 34, 36, 4, 1, 3);
    }

    template <size_t N>
    static void Say(char (&text)[N], u8* shown, u8* length, const char* what) {
        std::snprintf(text, N, "%s", what);
        *shown = 1;
        *length = static_cast<u8>(std::strlen(text));
    }

    void ExpectGolden(const std::string& name) {
        g_map.Draw(screen.data(), 640);
        Image drawn = FromScreen(screen, 640, 16);
        testsupport::ExpectGoldenPicture(
            plat::Rgb8Image{drawn.width, drawn.height, std::move(drawn.rgb)}, "world", name);
    }

    std::vector<u16> screen;
};

TEST_F(MapGoldenTest, VillageSquareWithPeopleAndMonsters) {
    VillageScene();
    ExpectGolden("village");
}

// The village's speech bubbles by hand: a bubble is the screen half blended
// with 0x000F from X + 26 - 3n (15 further left for a guild member) to
// X + 38 + 3n, rows Y - 84 to Y - 70, X and Y the actor's cell vertex plus
// its offsets; the text starts at X + 32 - 3n.
TEST_F(MapGoldenTest, VillageBubblesAreHalfBlendedWhereThePictureSaysByHand) {
    VillageScene();
    g_map.Draw(screen.data(), 640);
    const std::vector<u16> with = screen;
    g_characters[2].speechShown = 0;
    g_characters[8].speechShown = 0;
    screen.assign(640 * 480, 0);
    g_map.Draw(screen.data(), 640);
    const std::vector<u16> without = screen;
    const u16 m = g_renderer.halfMask16;
    auto blended = [&](i32 x, i32 y) {
        const u16 under = without[y * 640 + x];
        return with[y * 640 + x] == ((under & m) >> 1) + ((0x000F & m) >> 1);
    };
    auto vertex = [](const CharInfo& c, i32* X, i32* Y) {
        *X = (c.tileX + c.tileY) * 32 - static_cast<i32>(g_cameraX) + c.offX;
        *Y = g_map.originY + (c.tileY - c.tileX) * 16 - static_cast<i32>(g_cameraY) + c.offY;
    };
    i32 X, Y;
    // The walker, no guild, 12 bytes: x from X - 10 to X + 74, the text
    // from X - 4 for 72 pixels.
    vertex(g_characters[2], &X, &Y);
    ASSERT_GT(Y - 70, 0);
    for (i32 y = std::max(Y - 84, 0); y <= Y - 70; ++y) {  // its top is off the screen
        EXPECT_TRUE(blended(X - 10, y)) << y;
        EXPECT_TRUE(blended(X + 72, y)) << y;
        EXPECT_EQ(with[y * 640 + X - 11], without[y * 640 + X - 11]) << y;  // left of it
    }
    EXPECT_EQ(with[(Y - 69) * 640 + X + 30], without[(Y - 69) * 640 + X + 30]);  // below it
    // The guild member, 8 bytes: from X + 2 - 15 = X - 13.
    vertex(g_characters[8], &X, &Y);
    ASSERT_GE(Y - 84, 0);
    for (i32 y = Y - 84; y <= Y - 70; ++y) {
        EXPECT_TRUE(blended(X - 13, y)) << y;
        EXPECT_EQ(with[y * 640 + X - 14], without[y * 640 + X - 14]) << y;
    }
    // Its emblem (guild 21: set 2314, animation 1, frame 5, 14 x 14) at
    // (X + 11 - 3n, Y - 84) covers most of the bubble's first 14 columns.
    i32 emblem = 0;
    for (i32 y = Y - 84; y < Y - 70; ++y)
        for (i32 x = X - 13; x < X + 1; ++x)
            emblem += !blended(x, y) && with[y * 640 + x] != without[y * 640 + x];
    EXPECT_GT(emblem, 100);
}

TEST_F(MapGoldenTest, HouseTurnsSeeThroughOverTheCharacterBehindIt) {
    Own(25, 23);
    g_map.layout = 0;
    ExpectGolden("behind_house");
}

TEST_F(MapGoldenTest, LightModeDrawsShadowsSolidWhereTheGridIsDark) {
    Own(28, 27);
    g_map.lightsOn = 1;
    g_map.animStamp = 3;
    ExpectGolden("night_square");
}

TEST_F(MapGoldenTest, HouseStaysSolidOverACharacterInFrontOfIt) {
    Own(23, 26);
    ExpectGolden("in_front_of_house");
}

TEST_F(MapGoldenTest, ForestPathWithMonstersOfEveryStatus) {
    Own(6, 31);
    Monster(5, 2, 8, 33, 2, 7, 1);
    Monster(6, 1, 4, 29, 0, 3, 2);
    Monster(7, 3, 9, 30, 4, 1, 3);
    Monster(8, 1, 7, 28, 0, 2, 4);  // not drawn, only its shadow
    ExpectGolden("forest_path");
}

// The sample folder holds no ground-mark or ground-item sprite sets, so these
// scenes build two small ones: set 1026 with a translucent splash (draw mode
// 3) and a solid footprint of two frames (draw mode 5), set 2306 with two
// item pictures of four frames whose frame 3 alone has the item's colours.
class MapGroundLayerTest : public MapGoldenTest {
  protected:
    static constexpr u16 kKey = 0xF81F;
    static constexpr u16 kSplash = 0xA000;
    static constexpr u16 kFootprint0 = 0x39E7, kFootprint1 = 0x6B4D;
    static constexpr u16 kGoldFrame3 = 0xFE60, kGoldOtherFrames = 0xF81E;
    static constexpr u16 kPotionFrame3 = 0x047F, kPotionOtherFrames = 0x07E0;
    static constexpr i16 kMarkOffX = 16, kMarkOffY = -5, kItemOffX = 24, kItemOffY = -6;
    // Mark values: animation << 8 | frame (0 is no mark).
    static constexpr u16 kSplashMark = 0x0100, kFootprintMark0 = 0x0200, kFootprintMark1 = 0x0201;

    // An animation of `colours.size()` frames of one shape: row r is
    // `widths[r]` opaque pixels centred in a box `w` wide, the rest
    // transparent; the run's first and last pixels are a shade darker.
    static void AddShape(CSpriteSet& set, i32 w, const std::vector<i32>& widths,
                         const std::vector<u16>& colours, i8 drawMode, i16 offX, i16 offY) {
        CAnimation* a = set.AddAnimation(static_cast<i32>(colours.size()), 1);
        ASSERT_NE(a, nullptr);
        a->drawMode = drawMode;
        a->offsetX = offX;
        a->offsetY = offY;
        a->key = kKey;
        for (size_t i = 0; i < colours.size(); ++i) {
            std::vector<u16> t;
            for (i32 rw : widths) {
                const i32 left = (w - rw) / 2, right = w - rw - left;
                if (left) t.insert(t.end(), {kKey, static_cast<u16>(left)});
                if (rw) t.push_back(static_cast<u16>(rw));
                for (i32 k = 0; k < rw; ++k) t.push_back(Edge(colours[i], k == 0 || k == rw - 1));
                if (right) t.insert(t.end(), {kKey, static_cast<u16>(right)});
            }
            CSprite& f = a->frames[i];
            f.Create(static_cast<i32>(t.size()), 1);
            std::memcpy(f.pixels, t.data(), t.size() * 2);
            f.width = w;
            f.height = static_cast<i32>(widths.size());
            f.SetColorKey(kKey);
            ASSERT_TRUE(f.ValidateStream(static_cast<i32>(t.size())));
            a->frameTokens[i] = static_cast<i32>(t.size());
        }
    }
    static u16 Edge(u16 c, bool edge) { return edge ? static_cast<u16>((c >> 1) & 0x7BEF) : c; }

    void SetUp() override {
        MapGoldenTest::SetUp();
        CSpriteSet& marks = g_spriteSets[1026];
        CSpriteSet& items = g_spriteSets[2306];
        marks.Reset();
        items.Reset();
        AddShape(marks, 32, {2}, {kSplash}, 5, 0, 0);  // animation 0: never named by a mark
        AddShape(marks, 32, {12, 20, 26, 30, 30, 26, 20, 12}, {kSplash}, 3, kMarkOffX, kMarkOffY);
        AddShape(marks, 32, {4, 6, 6, 4, 0, 4, 6, 6, 4}, {kFootprint0, kFootprint1}, 5, kMarkOffX,
                 kMarkOffY);
        AddShape(items, 16, {4, 6, 10, 14, 16, 16, 16, 14, 10},
                 {kGoldOtherFrames, kGoldOtherFrames, kGoldOtherFrames, kGoldFrame3}, 5, kItemOffX,
                 kItemOffY);
        AddShape(items, 16, {4, 4, 4, 8, 12, 12, 12, 12, 8},
                 {kPotionOtherFrames, kPotionOtherFrames, kPotionOtherFrames, kPotionFrame3}, 5,
                 kItemOffX, kItemOffY);
        cells = i64{g_map.width} * g_map.height;
        savedItems.assign(g_map.groundItemGrid, g_map.groundItemGrid + cells);
        savedMarks.assign(g_map.groundMarkGrid, g_map.groundMarkGrid + cells);
    }
    void TearDown() override {
        std::copy(savedItems.begin(), savedItems.end(), g_map.groundItemGrid);
        std::copy(savedMarks.begin(), savedMarks.end(), g_map.groundMarkGrid);
        for (GroundItem& g : g_groundItems) g.Clear();
        g_spriteSets[1026].Reset();
        g_spriteSets[2306].Reset();
    }
    void Item(u16 index, i32 x, i32 y, u16 animation) {
        GroundItem& g = g_groundItems[index];
        g.used = 1;
        g.tileX = static_cast<u16>(x);
        g.tileY = static_cast<u16>(y);
        g.animation = animation;
        g_map.groundItemGrid[y * g_map.width + x] = index;
    }
    void Mark(i32 x, i32 y, u16 value) { g_map.groundMarkGrid[y * g_map.width + x] = value; }
    // Screen position of cell (x, y)'s left vertex.
    void Vertex(i32 x, i32 y, i32* sx, i32* sy) const {
        *sx = (x + y) * 32 - static_cast<i32>(g_cameraX);
        *sy = g_map.originY + (y - x) * 16 - static_cast<i32>(g_cameraY);
    }
    u16 At(i32 x, i32 y) const { return screen[y * 640 + x]; }

    // Around the player: gold and a potion on the ground, gold under a
    // splash on one cell, a splash and footprints of both frames, a monster
    // standing on a potion.
    void Scene() {
        Own(31, 31);
        Item(10, 32, 30, 0);  // behind the player, who hides most of it
        Item(14, 32, 34, 0);
        Item(11, 30, 32, 1);
        Item(12, 33, 32, 0);
        Mark(33, 32, kSplashMark);
        Mark(31, 33, kSplashMark);
        Mark(29, 30, kFootprintMark0);
        Mark(29, 32, kFootprintMark1);
        Item(13, 34, 30, 1);
        Monster(5, 2, 34, 30, 2, 7, 1);
    }

    i64 cells = 0;
    std::vector<u16> savedItems, savedMarks;
};

TEST_F(MapGroundLayerTest, GroundItemsAndMarksAroundThePlayer) {
    Scene();
    ExpectGolden("ground_items_and_marks");

    // By hand. An item is frame 3 of its animation at the cell's left
    // vertex plus the animation's offset, drawn solid: the middle of the
    // gold's widest row (row 4 of 9), and the potion's.
    i32 sx, sy;
    Vertex(32, 34, &sx, &sy);
    EXPECT_EQ(At(sx + kItemOffX + 8, sy + kItemOffY + 5), kGoldFrame3);
    EXPECT_EQ(At(sx + kItemOffX, sy + kItemOffY + 5), Edge(kGoldFrame3, true));  // its left edge
    Vertex(30, 32, &sx, &sy);
    EXPECT_EQ(At(sx + kItemOffX + 8, sy + kItemOffY + 6), kPotionFrame3);
    // Outside the flask's neck (row 0 is 4 pixels wide) the ground shows.
    EXPECT_NE(At(sx + kItemOffX + 1, sy + kItemOffY), kPotionFrame3);
    // A mark and an item on one cell: the item lies on the mark.
    Vertex(33, 32, &sx, &sy);
    EXPECT_EQ(At(sx + kItemOffX + 8, sy + kItemOffY + 5), kGoldFrame3);
    // Footprints are solid (draw mode 5) in the frame the mark's low byte names.
    Vertex(29, 30, &sx, &sy);
    EXPECT_EQ(At(sx + kMarkOffX + 15, sy + kMarkOffY + 1), kFootprint0);
    Vertex(29, 32, &sx, &sy);
    EXPECT_EQ(At(sx + kMarkOffX + 15, sy + kMarkOffY + 1), kFootprint1);
}

TEST_F(MapGroundLayerTest, TranslucentMarksBlendHalfWithTheGroundAndActorsStandOnItems) {
    Scene();
    std::vector<u16> with, without;
    g_map.Draw(screen.data(), 640);
    with = screen;
    // The same scene without the splash of (31, 33), nor the potion and
    // monster of (34, 30).
    Mark(31, 33, 0);
    screen.assign(640 * 480, 0);
    g_map.Draw(screen.data(), 640);
    without = screen;
    i32 sx, sy;
    Vertex(31, 33, &sx, &sy);
    const u16 m = g_renderer.halfMask16;
    ASSERT_EQ(m, 0xF7DE);
    for (i32 dy = 1; dy < 7; ++dy) {  // inside the splash, away from its edges
        const i32 x = sx + kMarkOffX + 16, y = sy + kMarkOffY + dy;
        const u16 ground = without[y * 640 + x];
        EXPECT_EQ(with[y * 640 + x], ((ground & m) >> 1) + ((kSplash & m) >> 1)) << dy;
    }
    // The monster is drawn after the ground items: of the potion's pixels
    // (drawn solid when the monster is away) some show the monster's solid
    // pixels instead, the same as with no potion there at all.
    Vertex(34, 30, &sx, &sy);
    const i32 x0 = sx + kItemOffX, y0 = sy + kItemOffY;
    g_monsters[5].active = 0;
    g_map.actorGrid[30 * g_map.width + 34] = 0;
    screen.assign(640 * 480, 0);
    g_map.Draw(screen.data(), 640);
    const std::vector<u16> noMonster = screen;
    g_monsters[5].active = 1;
    g_map.actorGrid[30 * g_map.width + 34] = kMonsterCodeBase + 5;
    g_map.groundItemGrid[30 * g_map.width + 34] = 0;
    screen.assign(640 * 480, 0);
    g_map.Draw(screen.data(), 640);
    i32 potion = 0, covered = 0;
    for (i32 y = y0; y < y0 + 9; ++y)
        for (i32 x = x0; x < x0 + 16; ++x) {
            const i32 p = y * 640 + x;
            if (noMonster[p] != kPotionFrame3) continue;
            ++potion;
            covered += with[p] != kPotionFrame3 && with[p] == screen[p];
        }
    EXPECT_GT(potion, 40);
    EXPECT_GT(covered, 5);
    EXPECT_LT(covered, potion);  // and part of it still shows
}

class MapGolden555Test : public MapGoldenTest {
  protected:
    static void SetUpTestSuite() { LoadKit(15); }
};

// On an RGB555 display the tiles, the sprite streams and their keys are
// converted and the blends use the 15-bit masks: the scene looks the same,
// within the precision the format loses.
TEST_F(MapGolden555Test, VillageSquareLooksTheSameOnAn15BitDisplay) {
    ASSERT_EQ(g_renderer.halfMask16, 0x7BDE);
    VillageScene();
    g_map.Draw(screen.data(), 640);
    const Image drawn = FromScreen(screen, 640, 15);
    WritePicture(testsupport::OutputPath("map_village_555.png"), drawn);
    Image want;
    ASSERT_TRUE(
        ReadPicture(std::string(VELMORA_SOURCE_DIR) + "/tests/world/golden/village.png", &want));
    ASSERT_EQ(want.rgb.size(), drawn.rgb.size());
    size_t far = 0;
    for (size_t i = 0; i < want.rgb.size(); ++i) far += std::abs(want.rgb[i] - drawn.rgb[i]) > 24;
    EXPECT_LT(far, want.rgb.size() / 200) << "channels off by more than 24";
}

}  // namespace
