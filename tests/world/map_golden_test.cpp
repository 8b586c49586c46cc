// Golden images: small scenes of the sample install folder drawn into a work
// surface and compared pixel for pixel with stored pictures (PNG,
// tests/world/golden). On a difference the drawn picture is written to the
// test output folder; tools/golden/png_diff.py shows where the two differ.
// VELMORA_UPDATE_GOLDEN=1 rewrites the stored pictures.
#include <gtest/gtest.h>

#include "platform/image.h"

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
        const Image drawn = FromScreen(screen, 640, 16);
        const std::string stored =
            std::string(VELMORA_SOURCE_DIR) + "/tests/world/golden/" + name + ".png";
        if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
            ASSERT_TRUE(WritePicture(stored, drawn));
            return;
        }
        Image want;
        ASSERT_TRUE(ReadPicture(stored, &want)) << stored;
        const std::string out = testsupport::OutputPath("map_" + name + ".png");
        WritePicture(out, drawn);
        ASSERT_EQ(want.width, drawn.width);
        ASSERT_EQ(want.height, drawn.height);
        size_t differ = 0;
        for (size_t i = 0; i < want.rgb.size(); i += 3)
            differ += std::memcmp(&want.rgb[i], &drawn.rgb[i], 3) != 0;
        EXPECT_EQ(differ, 0u) << "see tools/golden/png_diff.py " << stored << " " << out;
    }

    std::vector<u16> screen;
};

TEST_F(MapGoldenTest, VillageSquareWithPeopleAndMonsters) {
    VillageScene();
    ExpectGolden("village");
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
