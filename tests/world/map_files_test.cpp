/*
 * Builds object files, object lists and map files byte by byte, runs them through the loaders and
 * checks the sprite sets, map layers and NPC records that come out. ObjSet and MapFile supply
 * well-formed bytes, which some tests then cut short or damage to see that whole parts still load
 * and broken ones stay empty. The loaders fill global tables, so the fixture resets sprite sets
 * and records around a test; it makes no call on g_map, and tests that depend on old map content
 * load it themselves. Sprite sets have to be loaded before a map, because NPC names come from
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/editcfg.h"
#include "core/game_state.h"
#include "core/tables.h"
#include "display/sprite.h"
#include "tests/support/support.h"
#include "tools/datakit/obj_canvas.h"
#include "world/map.h"
#include "world/map_files.h"

namespace {

using datakit::ObjAnimation;
using datakit::ObjSet;
using datakit::Picture;

class MapFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSpriteSets();
        ResetRecordTables();
        g_colorDepth = 16;
        g_loadProgress = 0;
    }
    void TearDown() override {
        ResetSpriteSets();
        // The depth is a global that outlives the test, so a changed value must not reach the next
        // one.
        g_colorDepth = 16;
    }
};

// A w x h picture: a transparent left column, then opaque pixels of `colour`.
Picture Block(int w, int h, datakit::Rgb colour) {
    Picture p(w, h);
    // The transparent column gives each row both kinds of run: key, 1, then the count and w - 1
    // pixels. A 4 x 3 block thus takes 3 * (2 + 1 + 3) = 18 tokens.
    p.Rect(1, 0, w, h, colour);
    return p;
}

ObjAnimation Anim(int frames, int directions, int w = 4, int h = 3) {
    ObjAnimation a;
    a.directions = directions;
    // Red grows with the frame number, so frames 1 and 2, for example, differ and a stream stored
    // under the wrong frame fails the byte comparison.
    for (int i = 0; i < frames; ++i) a.Add(Block(w, h, {i / 8.0, 0.5, 1}));
    return a;
}

std::vector<u8> SetBytes(const ObjSet& set) {
    return datakit::ObjectFileBytes(set);
}

void Load(CSpriteSet& set, const std::vector<u8>& b, bool rgb555 = false) {
    LoadSpriteSetBytes(set, b.data(), b.size(), rgb555);
}

// Every frame with a token count must be drawable: its stream validated for
// exactly that count (a frame left at 0 tokens is never drawn).
void ExpectFramesValid(const CSpriteSet& set) {
    for (i32 a = 0; a < set.animationCount; ++a) {
        const CAnimation* an = set.animations[a];
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_NE(an, nullptr);
        for (i32 f = 0; f < an->frameCount; ++f)
            if (an->frameTokens[f] != 0)
                EXPECT_EQ(an->frames[f].streamTokens, an->frameTokens[f]) << a << "/" << f;
    }
}

TEST_F(MapFilesTest, ObjectFileFillsTheSetAndItsAnimations) {
    ObjSet s;
    s.name = "a-rather-long-set-name-of-30-bytes";
    s.lightSize = 40;
    s.animations.push_back(Anim(16, 8));
    s.animations.push_back(Anim(10, 4, 7, 5));
    s.animations[1].offsetX = -12;
    s.animations[1].offsetY = -90;
    s.animations[1].drawMode = 2;
    s.animations[1].partLinks[0] = 0;
    s.animations[1].partLinks[1] = 1;
    CSpriteSet& set = g_spriteSets[300];
    Load(set, SetBytes(s));
    EXPECT_STREQ(set.name, "a-rather-long-set-n");  // 19 bytes kept
    EXPECT_EQ(set.lightSize, 40);
    ASSERT_EQ(set.animationCount, 2);
    const CAnimation& a = *set.animations[0];
    EXPECT_EQ(a.frameCount, 16);
    EXPECT_EQ(a.framesPerDirection, 2);
    const CAnimation& b = *set.animations[1];
    EXPECT_EQ(b.frameCount, 10);
    // 10 / 4 rounds down to 2, so four directions cover frames 0 to 7. Frames 8 and 9 are loaded
    // all the same, as the checks of frame 9 show.
    EXPECT_EQ(b.framesPerDirection, 2);
    EXPECT_EQ(b.offsetX, -12);
    EXPECT_EQ(b.offsetY, -90);
    EXPECT_EQ(b.drawMode, 2);
    EXPECT_EQ(b.partLinks[0], 0);
    // A link the test left unset reads 0xFF, which is above the highest animation number a set can
    // hold.
    EXPECT_EQ(b.partLinks[2], 0xFF);
    EXPECT_EQ(b.frames[9].width, 7);
    EXPECT_EQ(b.frames[9].height, 5);
    EXPECT_EQ(b.key, 0xF81F);
    EXPECT_EQ(b.frames[9].key, 0xF81F);
    // The last frame's stream is exactly the encoded one.
    const std::vector<u16>& want = s.animations[1].frames[9];
    ASSERT_EQ(b.frameTokens[9], static_cast<i32>(want.size()));
    EXPECT_EQ(std::memcmp(b.frames[9].pixels, want.data(), want.size() * 2), 0);
    ExpectFramesValid(set);
}

TEST_F(MapFilesTest, Rgb555DisplayConvertsPixelsAndMarkersButNotLengths) {
    ObjSet s;
    ObjAnimation a;
    a.key = 0xF81F;  // full red and full blue
    // Pixels 0 and 3 stay transparent, so the one row holds a key run on either side of its opaque
    // run.
    Picture p(4, 1);
    p.Set(1, 0, {1, 1, 1});  // 0xFFFF
    p.Set(2, 0, {0, 1, 0});  // 0x07E0
    a.Add(p);
    s.animations.push_back(a);
    // Stream: key 1, 2 pixels, key 1.
    ASSERT_EQ(a.frames[0], (std::vector<u16>{0xF81F, 1, 2, 0xFFFF, 0x07E0, 0xF81F, 1}));
    CSpriteSet& set = g_spriteSets[301];
    Load(set, SetBytes(s), true);
    const CAnimation& an = *set.animations[0];
    // The key has to change together with the markers in the stream, or the drawing code would no
    // longer recognise the transparent runs.
    EXPECT_EQ(an.key, 0x7C1F);
    // Red and green move down one bit and green loses its lowest: 0xFFFF becomes 0x7FFF and 0x07E0
    // becomes 0x03E0. The lengths 1 and 2 are not colours, so the conversion has to follow the
    // runs to tell them apart.
    const std::vector<u16> want{0x7C1F, 1, 2, 0x7FFF, 0x03E0, 0x7C1F, 1};
    EXPECT_EQ(std::vector<u16>(an.frames[0].pixels, an.frames[0].pixels + 7), want);
    EXPECT_EQ(an.frames[0].streamTokens, 7);
}

TEST_F(MapFilesTest, AnimationsTheSetCannotHoldAreSkippedWithTheirStreams) {
    ObjSet s;
    s.animations.push_back(Anim(2, 1));
    s.animations.push_back(Anim(4, 0));  // no directions: refused, its streams passed over
    s.animations.push_back(Anim(3, 1, 9, 2));
    // Brings the file to 3 + 170 = 173 animations, more than kMaxAnimations, so the surplus at its
    // end has to be dropped.
    for (int i = 0; i < 170; ++i) s.animations.push_back(Anim(1, 1, 5, 5));
    CSpriteSet& set = g_spriteSets[302];
    Load(set, SetBytes(s));
    ASSERT_EQ(set.animationCount, kMaxAnimations);
    // The refused animation keeps its place with no frames. Otherwise the later ones would move
    // down by one, and numbers that refer to them would name the wrong animation.
    EXPECT_EQ(set.animations[1]->frameCount, 0);
    // This one follows the refused animation in the file, so its pixels match only if the loader
    // passed over exactly the refused streams.
    const CAnimation& c = *set.animations[2];
    ASSERT_EQ(c.frameCount, 3);
    EXPECT_EQ(std::memcmp(c.frames[2].pixels, s.animations[2].frames[2].data(),
                          s.animations[2].frames[2].size() * 2),
              0);
    ExpectFramesValid(set);
    EXPECT_EQ(set.animations[165]->frames[0].streamTokens, set.animations[165]->frameTokens[0]);
    EXPECT_GT(set.animations[165]->frameTokens[0], 0);
}

TEST_F(MapFilesTest, TruncatedAndCorruptObjectFilesLoadOnlyWhatIsWhole) {
    ObjSet s;
    s.animations.push_back(Anim(3, 1));
    s.animations.push_back(Anim(3, 1));
    std::vector<u8> b = SetBytes(s);
    // The cuts fall at nothing, inside the 696-byte set header, past the first animation's header,
    // and three bytes before the end. The last must stay last, since the checks after the loop
    // look at the set it leaves behind.
    for (size_t cut : {size_t{0}, size_t{100}, size_t{696 + 700}, b.size() - 3}) {
        ResetSpriteSets();
        std::vector<u8> part(b.begin(), b.begin() + static_cast<long>(cut));
        Load(g_spriteSets[303], part);
        ExpectFramesValid(g_spriteSets[303]);
    }
    EXPECT_EQ(g_spriteSets[303].animations[1]->frameTokens[2], 0);  // its stream was cut
    // The frame before the cut one is complete and must be kept.
    EXPECT_GT(g_spriteSets[303].animations[1]->frameTokens[1], 0);

    // A token count larger than the file, and a broken stream.
    ResetSpriteSets();
    std::vector<u8> bad = b;
    // The first frame's token count follows 696 bytes of set header and 264 of animation header,
    // at byte 960.
    const size_t tokens0 = 696 + 264;
    // Byte 3 is the top byte of a little-endian count, which becomes at least 0x7F000000. It stays
    // positive, so a check for negative counts alone would let it through.
    bad[tokens0 + 3] = 0x7F;
    Load(g_spriteSets[304], bad);
    ExpectFramesValid(g_spriteSets[304]);
    EXPECT_EQ(g_spriteSets[304].animations[0]->frameTokens[0], 0);
}

// A record is two three-digit numbers and a file name. The numbers give the set as first * 256 +
// second, so "001002 a.obj" means set 258; 999999 ends the list.
std::string ListFile(const std::vector<std::string>& records) {
    std::string s;
    for (const std::string& r : records) s += r + "\r\n";
    return s;
}

TEST_F(MapFilesTest, ObjectListThatStartsWithItsEndLoadsNothing) {
    const std::string dir = testsupport::TempDir();
    ObjSet s;
    s.animations.push_back(Anim(1, 1));
    ASSERT_EQ(testsupport::Run("mkdir -p " + dir + "/obj"), 0);
    // The file really exists, so an empty set 258 afterwards is due to the end record and not to a
    // missing file.
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/obj/a.obj", SetBytes(s)));
    ASSERT_TRUE(
        testsupport::WriteBytes(dir + "/objlist.txt", ListFile({"999999", "001002 a.obj"})));
    EXPECT_EQ(LoadSpriteSetList(dir), 0);
    EXPECT_EQ(g_loadProgress.load(), 0.0f);
    EXPECT_EQ(g_spriteSets[258].animationCount, 0);
}

TEST_F(MapFilesTest, ObjectListLoadsEveryListedFileAndEndsAtTheEndOfTheFile) {
    const std::string dir = testsupport::TempDir();
    ASSERT_EQ(testsupport::Run("mkdir -p " + dir + "/obj"), 0);
    ObjSet s;
    s.name = "tree";
    s.animations.push_back(Anim(1, 1));
    ASSERT_TRUE(testsupport::WriteBytes(dir + "/obj/tree.obj", SetBytes(s)));
    const std::string longName(300, 'x');
    // No end record; a missing file; a name far too long; a set beyond the table.
    ASSERT_TRUE(testsupport::WriteBytes(
        dir + "/objlist.txt",
        ListFile({"012001 tree.obj", "001002 missing.obj", "001003 " + longName, "020000 tree.obj",
                  "000005 tree.obj"})));
    // The result counts records read, not sets loaded: the missing file, the long name and the set
    // beyond the table are included.
    EXPECT_EQ(LoadSpriteSetList(dir), 5);
    // Progress moves by 0.3 for a record, so five records give 1.5.
    EXPECT_NEAR(g_loadProgress.load(), 1.5f, 1e-5);
    EXPECT_STREQ(g_spriteSets[12 * 256 + 1].name, "tree");
    EXPECT_EQ(g_spriteSets[12 * 256 + 1].animationCount, 1);
    EXPECT_EQ(g_spriteSets[258].animationCount, 0);
    EXPECT_STREQ(g_spriteSets[258].name, "Noname");
    // This record comes last, so its set is filled only if none of the bad records before it
    // stopped the loading.
    EXPECT_EQ(g_spriteSets[5].animationCount, 1);
}

// A map file of side n with the given layers (empty ones are zero).
struct MapFile {
    i32 version = 0x102;
    i32 n = 4;
    std::vector<u32> ground, objects, placements, regions;

    // Writes a 16-byte header of version, side and 8 zero bytes, then layers of n * n 32-bit
    // cells: ground, objects, one of zeros, placements, three of zeros, regions. With n = 4 that
    // is 16 + 8 * 64 = 528 bytes, or 464 for version 0x101, which ends before the regions.
    std::vector<u8> Bytes() const {
        datakit::Bytes b;
        b.u32v(static_cast<u32>(version));
        b.u32v(static_cast<u32>(n));
        b.zeros(8);
        const size_t cells = static_cast<size_t>(n) * n;
        // Cells beyond the end of the vector are written as 0, so a test lists just the first
        // cells it needs.
        auto layer = [&](const std::vector<u32>& l) {
            for (size_t i = 0; i < cells; ++i) b.u32v(i < l.size() ? l[i] : 0);
        };
        layer(ground);
        layer(objects);
        b.zeros(cells * 4);
        layer(placements);
        b.zeros(cells * 12);
        if (version != 0x101) layer(regions);
        return b.data;
    }
};

bool LoadMap(const MapFile& m) {
    std::vector<u8> b = m.Bytes();
    return LoadWorldMapBytes(b.data(), b.size());
}

TEST_F(MapFilesTest, MapFileFillsTheLayers) {
    MapFile m;
    m.ground = {0x00010005, 2, 3};
    m.objects = {0, 0x03040102};
    m.regions = {0, 0, 0x1207};
    ASSERT_TRUE(LoadMap(m));
    EXPECT_EQ(g_map.width, 4);
    // The origin lies 16 pixels down for each cell of the side: 4 * 16 = 64.
    EXPECT_EQ(g_map.originY, 64);
    EXPECT_EQ(g_map.groundTiles[0], 5);  // the low 16 bits
    EXPECT_EQ(g_map.groundTiles[2], 3);
    EXPECT_EQ(g_map.objectLayer[1], 0x03040102u);
    // The file's 0x1207 leaves 7; the bits of 0x1200 are dropped.
    EXPECT_EQ(g_map.regionSource[2], 7);
}

TEST_F(MapFilesTest, Version0x101HasNoRegionLayer) {
    MapFile m;
    m.regions = {5, 5, 5};
    ASSERT_TRUE(LoadMap(m));
    // Shows that the regions were really there, so the zeros checked below come from the second
    // load.
    EXPECT_EQ(g_map.regionSource[0], 5);
    m.version = 0x101;
    m.regions.clear();
    ASSERT_TRUE(LoadMap(m));  // same side: the old regions must not survive
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g_map.regionSource[i], 0);
}

TEST_F(MapFilesTest, PlacementsBecomeNpcRecordsAndActorCodes) {
    ObjSet s;
    s.name = "blacksmith-of-the-town";
    s.animations.push_back(Anim(1, 1));
    std::vector<u8> b = SetBytes(s);
    // The set must be in place before the map is loaded, because the NPC takes its name from it.
    LoadSpriteSetBytes(g_spriteSets[258], b.data(), b.size(), false);
    MapFile m;
    m.placements.assign(16, 0);
    // The set number is 1 * 256 + 2 = 258, and the low part, 2, is also the NPC type. Cell 6 of a
    // map 4 wide is x = 6 % 4 = 2, y = 6 / 4 = 1.
    m.placements[6] = 0x00010200;  // bits 8..15 = 2, bits 16..23 = 1
    m.placements[9] = 0x00FFFF00;  // a sprite set beyond the table
    ASSERT_TRUE(LoadMap(m));
    const NpcInfo& npc = g_npcs[1];
    EXPECT_EQ(npc.spriteSet, 258);
    EXPECT_EQ(npc.npcType, 2);
    EXPECT_EQ(npc.tileX, 2);
    EXPECT_EQ(npc.tileY, 1);
    EXPECT_EQ(npc.direction, 4);
    EXPECT_EQ(npc.active, 1);
    EXPECT_STREQ(npc.name, "blacksmith-o");  // 12 bytes
    // NPCs are numbered from 1 in cell order, and the grid holds that number plus kNpcCodeBase.
    EXPECT_EQ(g_map.actorGrid[6], kNpcCodeBase + 1);
    EXPECT_EQ(g_npcs[2].active, 1);  // keeps its number, but names no image
    EXPECT_STREQ(g_npcs[2].name, "");
    EXPECT_EQ(g_map.actorGrid[9], kNpcCodeBase + 2);
    EXPECT_EQ(g_npcs[3].active, 0);
}

TEST_F(MapFilesTest, MoreThan29PlacementsFillOnlyTheNpcTable) {
    MapFile m;
    m.n = 8;
    m.placements.assign(64, 0x00000100);
    ASSERT_TRUE(LoadMap(m));
    for (int k = 1; k < kNpcCapacity; ++k) EXPECT_EQ(g_npcs[k].active, 1);
    // Cell 28 is the 29th placement and takes the last record. The 35 cells after it must stay 0,
    // or the grid would name records that do not exist.
    EXPECT_EQ(g_npcs[29].tileX, 28 % 8);
    EXPECT_EQ(g_map.actorGrid[28], kNpcCodeBase + 29);
    for (int c = 29; c < 64; ++c) EXPECT_EQ(g_map.actorGrid[c], 0u) << c;
}

TEST_F(MapFilesTest, MapSidesTheMapCannotHoldLoadNothing) {
    // The square of 0x40000000 wraps to 0 in 32 bits, so a cell count worked out that way would
    // look harmless; the side itself has to be checked first.
    for (i32 n : {0, -4, kMaxMapSide + 1, 0x40000000}) {
        std::vector<u8> b(64, 0);
        // The side follows the 4-byte version. The 64 bytes hold a whole header, so the refusal is
        // due to the side and not to the length.
        std::memcpy(&b[4], &n, 4);
        EXPECT_FALSE(LoadWorldMapBytes(b.data(), b.size())) << n;
    }
    // One byte short of the 16-byte header.
    std::vector<u8> shortHeader(15, 0);
    EXPECT_FALSE(LoadWorldMapBytes(shortHeader.data(), shortHeader.size()));
}

TEST_F(MapFilesTest, ShortMapFileLoadsWhatItHolds) {
    MapFile m;
    m.ground = {1, 2, 3, 4, 5};
    std::vector<u8> b = m.Bytes();
    // Keeps the header, three whole ground cells and half of the fourth, 30 bytes in all. That
    // half already holds the value 4 in its low bytes, yet the cell must read 0 because it is
    // incomplete.
    b.resize(16 + 4 * 3 + 2);
    ASSERT_TRUE(LoadWorldMapBytes(b.data(), b.size()));
    EXPECT_EQ(g_map.groundTiles[2], 3);
    EXPECT_EQ(g_map.groundTiles[3], 0);
    EXPECT_EQ(g_map.groundTiles[4], 0);
}

TEST_F(MapFilesTest, MissingMapFileLeavesAnEmptyMap) {
    MapFile m;
    // Fills the ground first, so the zeros at the end show that a failed load clears the old map
    // as well as returning false.
    m.ground.assign(16, 1);
    ASSERT_TRUE(LoadMap(m));
    EXPECT_FALSE(LoadWorldMap(testsupport::TempDir() + "/none.lmf"));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g_map.groundTiles[i], 0);
}

TEST_F(MapFilesTest, SampleInstallFolderLoads) {
    const std::string& kit = testsupport::DatakitFolder();
    testsupport::UseSettingsOf(kit);
    EXPECT_EQ(LoadSpriteSetList(kit), 32);
    EXPECT_EQ(g_spriteSets[1].animationCount, 50);
    EXPECT_EQ(g_spriteSets[1].animations[7]->frameCount, 64);
    // 64 frames at 8 per direction make eight directions.
    EXPECT_EQ(g_spriteSets[1].animations[7]->framesPerDirection, 8);
    for (int set : {1, 2, 3, 4, 257, 258, 259, 513, 514, 515, 3073, 3074, 3075})
        ExpectFramesValid(g_spriteSets[set]);
    // The effect sets.
    for (int set : {1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 2052, 2306, 2312})
        ExpectFramesValid(g_spriteSets[set]);
    // The interface sets: sheet, item and spell icons, both emblem sets.
    for (int set : {2305, 2307, 2308, 2313, 2314}) ExpectFramesValid(g_spriteSets[set]);
    // The login and character screens' sets: the class figures and the
    // screen sheet with its ten animations.
    for (int set : {2310, 2311}) {
        // ExpectFramesValid passes over frames with 0 tokens, so these two sets get a stricter
        // check that each frame has a picture.
        const CSpriteSet& s = g_spriteSets[set];
        for (i32 a = 0; a < s.animationCount; ++a)
            for (i32 f = 0; f < s.animations[a]->frameCount; ++f)
                EXPECT_GT(s.animations[a]->frameTokens[f], 0) << set << " " << a << "/" << f;
    }
    EXPECT_EQ(g_spriteSets[2311].animationCount, 10);
    EXPECT_EQ(g_spriteSets[2311].animations[6]->frameCount, 5);
    LoadWorldMap();
    EXPECT_EQ(g_map.width, 64);
    EXPECT_EQ(g_npcs[1].active, 1);
    EXPECT_EQ(g_npcs[3].active, 1);
    EXPECT_EQ(g_npcs[4].active, 0);
    // A name here shows that the sprite sets loaded above were found when the map was read.
    EXPECT_NE(g_npcs[1].name[0], 0);
}

}  // namespace
