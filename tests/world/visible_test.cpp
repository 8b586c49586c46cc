// The visible set around the own character and the pick grid built from it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/interface_state.h"
#include "core/tables.h"
#include "display/light.h"
#include "display/sprite.h"
#include "world/map.h"
#include "world/map_setup.h"
#include "world/visible.h"

namespace {

constexpr i32 kSide = 40;

// Adds an animation of `frames` frames of w x h opaque pixels and returns
// its index.
i32 AddBlock(CSpriteSet& set, i32 w, i32 h, i8 drawMode, i16 offX, i16 offY, i32 frames = 1,
             i32 directions = 1) {
    CAnimation* a = set.AddAnimation(frames, directions);
    a->drawMode = drawMode;
    a->offsetX = offX;
    a->offsetY = offY;
    a->key = 0xF81F;
    for (i32 i = 0; i < a->frameCount; ++i) {
        std::vector<u16> s;
        for (i32 y = 0; y < h; ++y) {
            s.push_back(static_cast<u16>(w));
            for (i32 x = 0; x < w; ++x) s.push_back(0x1234);
        }
        CSprite& f = a->frames[i];
        f.Create(static_cast<i32>(s.size()), 1);
        std::memcpy(f.pixels, s.data(), s.size() * 2);
        f.width = w;
        f.height = h;
        f.SetColorKey(a->key);
        f.ValidateStream(static_cast<i32>(s.size()));
        a->frameTokens[i] = static_cast<i32>(s.size());
    }
    return set.animationCount - 1;
}

class VisibleSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSpriteSets();
        ResetRecordTables();
        for (LightSource& l : g_lightSources) l = LightSource{};
        g_lightMode = 0;
        ASSERT_TRUE(g_map.Resize(kSide));
        g_map.ClearLayers();
        std::memset(g_map.pickGrid, 0, kPickGridBytes);
        g_map.FillPointerTables();
        g_map.SetViewport(0, 1, 0, 0, 640, 480);
        g_visibleCharCount = g_visibleMonsterCount = 0;
    }
    void TearDown() override {
        ResetSpriteSets();
        ResetRecordTables();
        g_lightMode = 0;
    }

    // The own character (index 1) at (x, y), the camera on it as the frame
    // driver sets it.
    void Own(i32 x, i32 y) {
        g_map.ownCharIndex = 1;
        Character(1, x, y);
        UpdateCamera(0);
    }
    CharInfo& Character(i32 i, i32 x, i32 y) {
        CharInfo& c = g_characters[i];
        c.active = 1;
        c.tileX = static_cast<u16>(x);
        c.tileY = static_cast<u16>(y);
        c.state = 0;
        c.pending = 3;
        return c;
    }
    MonsterInfo& Monster(i32 i, i32 x, i32 y) {
        MonsterInfo& m = g_monsters[i];
        m.active = 1;
        m.tileX = static_cast<u16>(x);
        m.tileY = static_cast<u16>(y);
        m.state = 0;
        m.pending = 3;
        return m;
    }
    NpcInfo& Npc(i32 i, i32 x, i32 y) {
        NpcInfo& n = g_npcs[i];
        n.active = 1;
        n.tileX = static_cast<u16>(x);
        n.tileY = static_cast<u16>(y);
        return n;
    }
    GroundItem& Item(i32 i, i32 x, i32 y, u8 used = 1) {
        GroundItem& g = g_groundItems[i];
        g.used = used;
        g.itemCode = 0x0105;
        g.tileX = static_cast<u16>(x);
        g.tileY = static_cast<u16>(y);
        return g;
    }
    u32& Actor(i32 x, i32 y) { return g_map.actorGrid[y * g_map.width + x]; }
    u16& ItemCell(i32 x, i32 y) { return g_map.groundItemGrid[y * g_map.width + x]; }
    std::vector<u16> Visible() const {
        return std::vector<u16>(g_visibleChars, g_visibleChars + g_visibleCharCount);
    }
    std::vector<u16> VisibleMonsters() const {
        return std::vector<u16>(g_visibleMonsters, g_visibleMonsters + g_visibleMonsterCount);
    }
};

TEST(VisibleWindowTest, WindowsAreClippedToTheMap) {
    struct Case {
        i32 x, y, reach, side;
        CellWindow want;
    } cases[] = {
        {3, 3, 15, 40, {0, 0, 18, 18}},
        {14, 14, 15, 40, {0, 0, 29, 29}},
        {15, 15, 15, 40, {0, 0, 30, 30}},
        {16, 20, 15, 40, {1, 5, 31, 35}},
        {35, 38, 15, 40, {20, 23, 39, 39}},
        {29, 30, 30, 100, {0, 0, 59, 60}},
        {31, 30, 30, 100, {1, 0, 61, 60}},
        // A tile far beyond the map: nothing of the map is in its window.
        {999, 999, 15, 16, {984, 984, 15, 15}},
    };
    for (const Case& c : cases) {
        const CellWindow w = WindowAround(c.x, c.y, c.reach, c.side, c.side);
        EXPECT_EQ(w.x0, c.want.x0) << c.x << "," << c.y;
        EXPECT_EQ(w.y0, c.want.y0) << c.x << "," << c.y;
        EXPECT_EQ(w.x1, c.want.x1) << c.x << "," << c.y;
        EXPECT_EQ(w.y1, c.want.y1) << c.x << "," << c.y;
    }
}

TEST_F(VisibleSetTest, PlayerAtThreeThreeSeesColumnsAndRowsZeroToEighteen) {
    Own(3, 3);
    Character(2, 18, 18);
    Character(3, 0, 0);
    Character(4, 19, 3);  // one column beyond
    Character(5, 3, 19);  // one row beyond
    Monster(7, 18, 0);
    Monster(8, 0, 19);
    Actor(10, 10) = 77;  // stale codes inside the window go
    Actor(19, 19) = 78;  // and outside it stay
    ItemCell(18, 0) = 5;
    ItemCell(0, 19) = 6;
    BuildVisibleSet();

    EXPECT_EQ(Visible(), (std::vector<u16>{1, 2, 3}));
    EXPECT_EQ(VisibleMonsters(), (std::vector<u16>{7}));
    EXPECT_EQ(Actor(3, 3), 1u);
    EXPECT_EQ(Actor(18, 18), 2u);
    EXPECT_EQ(Actor(0, 0), 3u);
    EXPECT_EQ(Actor(18, 0), kMonsterCodeBase + 7);
    EXPECT_EQ(Actor(10, 10), 0u);
    EXPECT_EQ(Actor(19, 19), 78u);
    EXPECT_EQ(Actor(19, 3), 0u);  // switched off, not entered
    EXPECT_EQ(ItemCell(18, 0), 0);
    EXPECT_EQ(ItemCell(0, 19), 6);
    for (i32 i : {4, 5}) {
        EXPECT_EQ(g_characters[i].active, 0) << i;
        EXPECT_EQ(g_characters[i].state, 255) << i;
        EXPECT_EQ(g_characters[i].pending, 255) << i;
    }
    EXPECT_EQ(g_monsters[8].active, 0);
    EXPECT_EQ(g_monsters[8].state, 255);
    EXPECT_EQ(g_monsters[8].pending, 255);
    EXPECT_EQ(g_monsters[7].pending, 3);  // those in view keep their commands
    EXPECT_EQ(g_characters[2].pending, 3);
}

TEST_F(VisibleSetTest, ActorsSixteenCellsAwayAreSwitchedOffAndFifteenStay) {
    Own(20, 20);
    Character(2, 35, 20);
    Character(3, 36, 20);
    Character(4, 20, 4);
    Monster(5, 5, 35);
    Monster(6, 4, 20);
    BuildVisibleSet();
    EXPECT_EQ(Visible(), (std::vector<u16>{1, 2}));
    EXPECT_EQ(VisibleMonsters(), (std::vector<u16>{5}));
    EXPECT_EQ(g_characters[3].active, 0);
    EXPECT_EQ(g_characters[4].active, 0);
    EXPECT_EQ(g_monsters[6].active, 0);
    EXPECT_EQ(g_monsters[6].state, 255);
    // Switched off, it is no longer listed nor entered on the next pass.
    g_characters[3].tileX = 21;
    BuildVisibleSet();
    EXPECT_EQ(Visible(), (std::vector<u16>{1, 2}));
    EXPECT_EQ(Actor(21, 20), 0u);
}

TEST_F(VisibleSetTest, PlayerFarBeyondASmallMapTouchesNoCell) {
    ASSERT_TRUE(g_map.Resize(16));
    g_map.ClearLayers();
    Own(999, 999);
    Character(2, 5, 5);
    Monster(3, 6, 6);
    Npc(1, 7, 7);
    Item(4, 8, 8);
    for (i64 c = 0; c < 16 * 16; ++c) g_map.actorGrid[c] = 0xAA;
    Actor(7, 7) = 0;
    BuildVisibleSet();
    EXPECT_EQ(g_visibleCharCount, 0);
    EXPECT_EQ(g_visibleMonsterCount, 0);
    EXPECT_EQ(g_characters[1].active, 0);
    EXPECT_EQ(g_characters[2].active, 0);
    EXPECT_EQ(g_monsters[3].active, 0);
    EXPECT_EQ(g_groundItems[4].used, 1);  // not in any window: kept, not entered
    EXPECT_EQ(ItemCell(8, 8), 0);
    // Only the NPC's cell is written; nothing is cleared.
    for (i32 y = 0; y < 16; ++y)
        for (i32 x = 0; x < 16; ++x)
            EXPECT_EQ(Actor(x, y), x == 7 && y == 7 ? kNpcCodeBase + 1 : 0xAAu) << x << "," << y;
}

TEST_F(VisibleSetTest, NpcsEnterTheGridAnywhereOnTheMapButNeverOutsideIt) {
    Own(5, 5);
    Npc(1, 38, 39);
    Npc(2, 500, 0);  // outside the map: its cell index would be row 12 of it
    Npc(3, 0, 40);
    BuildVisibleSet();
    EXPECT_EQ(Actor(38, 39), kNpcCodeBase + 1);
    for (i64 c = 0; c < i64{kSide} * kSide; ++c) {
        EXPECT_NE(g_map.actorGrid[c], kNpcCodeBase + 2) << c;
        EXPECT_NE(g_map.actorGrid[c], kNpcCodeBase + 3) << c;
    }
}

TEST_F(VisibleSetTest, GroundItemsBelowTheWindowAreForgottenOthersKept) {
    ASSERT_TRUE(g_map.Resize(100));
    g_map.ClearLayers();
    Own(40, 40);
    Item(1, 40, 70);     // 30 below: entered
    Item(2, 40, 71);     // 31 below: cleared
    Item(3, 40, 9);      // 31 above: kept, not entered
    Item(4, 71, 40);     // 31 to the side: kept, not entered
    Item(5, 10, 10);     // the window's corner
    Item(6, 41, 41, 2);  // still falling: the effect enters it when it lands
    Item(7, 40, 80, 2);  // falling far below: left to its effect
    ItemCell(41, 41) = 0;
    BuildVisibleSet();
    EXPECT_EQ(ItemCell(40, 70), 1);
    EXPECT_EQ(g_groundItems[2].used, 0);
    EXPECT_EQ(g_groundItems[2].itemCode, 0);
    EXPECT_EQ(g_groundItems[3].used, 1);
    EXPECT_EQ(ItemCell(40, 9), 0);
    EXPECT_EQ(g_groundItems[4].used, 1);
    EXPECT_EQ(ItemCell(71, 40), 0);
    EXPECT_EQ(ItemCell(10, 10), 5);
    EXPECT_EQ(ItemCell(41, 41), 0);
    EXPECT_EQ(g_groundItems[6].used, 2);
    EXPECT_EQ(g_groundItems[7].used, 2);
}

TEST_F(VisibleSetTest, LightModeNumbersTheCharactersThenTheNpcs) {
    Own(10, 10);
    CharInfo& c = Character(2, 12, 11);
    c.offX = -4;
    c.offY = 6;
    Character(3, 30, 30);  // out of view: no light
    Npc(1, 35, 35);        // NPCs are lit wherever they stand
    Npc(2, 0, 1);
    g_cameraX += 0.75f;  // the camera enters as integers
    const i32 camX = static_cast<i32>(g_cameraX), camY = static_cast<i32>(g_cameraY);

    BuildVisibleSet();  // light mode off: no light at all
    for (const LightSource& l : g_lightSources) EXPECT_EQ(l.inUse, 0);

    g_lightMode = 1;
    g_characters[3].active = 0;
    BuildVisibleSet();
    struct Want {
        i32 owner, x, y, size;
    } want[] = {
        {1, (10 + 10) * 32 - camX + 32, g_map.originY - camY, 60},
        {2, (12 + 11) * 32 - 4 - camX + 32, g_map.originY + (11 - 12) * 16 + 6 - camY, 60},
        {3, (35 + 35) * 32 - camX + 32, g_map.originY - camY, 80},
        {4, (0 + 1) * 32 - camX + 32, g_map.originY + 16 - camY, 80},
    };
    for (i32 i = 0; i < 4; ++i) {
        const LightSource& l = g_lightSources[i];
        EXPECT_EQ(l.inUse, 1) << i;
        EXPECT_EQ(l.owner, want[i].owner) << i;
        EXPECT_EQ(l.x, want[i].x) << i;
        EXPECT_EQ(l.y, want[i].y) << i;
        EXPECT_EQ(l.size, want[i].size) << i;
        EXPECT_EQ(l.colour, 0) << i;
        EXPECT_EQ(l.mode, 0) << i;
    }
    EXPECT_EQ(g_lightSources[4].inUse, 0);
}

TEST_F(VisibleSetTest, FullListsTakeNoMoreButTheGridStillDoes) {
    Own(20, 20);
    for (i32 i = 2; i < 1100; ++i) Character(i, 20 + i % 7, 10 + i % 11);
    for (i32 i = 1; i < 2600; ++i) Monster(i, 10 + i % 13, 25);
    Character(1500, 5, 5);
    Monster(2700, 30, 30);
    BuildVisibleSet();
    EXPECT_EQ(g_visibleCharCount, kVisibleCharCapacity);
    EXPECT_EQ(g_visibleMonsterCount, kVisibleMonsterCapacity);
    EXPECT_EQ(g_visibleChars[999], 1000);
    EXPECT_EQ(g_visibleMonsters[2499], 2500);
    EXPECT_EQ(Actor(5, 5), 1500u);
    EXPECT_EQ(Actor(30, 30), kMonsterCodeBase + 2700);
    EXPECT_EQ(g_characters[1500].active, 1);
}

// The pick grid: a scene of one character, one NPC and one monster drawn
// from plain blocks, so that the cells each covers are known.
class PickGridTest : public VisibleSetTest {
  protected:
    void SetUp() override {
        VisibleSetTest::SetUp();
        CSpriteSet& body = g_spriteSets[1];
        shadow_ = AddBlock(body, 48, 16, 3, -8, -8);          // 0: a shadow under the feet
        figure_ = AddBlock(body, 32, 64, 5, 16, -60, 16, 8);  // 1: the figure, 8 facings
        body.animations[figure_]->partLinks[0] = static_cast<u8>(shadow_);
        body.animations[figure_]->partLinks[1] = 0xFF;
        shadowOnly_ = AddBlock(body, 32, 32, 4, 16, -28);  // 2: shadows only
        body.animations[shadowOnly_]->partLinks[0] = static_cast<u8>(shadow_);
        body.animations[shadowOnly_]->partLinks[1] = 0xFF;
        AddBlock(g_spriteSets[2], 32, 64, 1, 16, -60);       // NPC: draw mode not looked at
        AddBlock(g_spriteSets[3], 64, 40, 5, 0, -36, 8, 8);  // monster
    }
    void Pick() {
        BuildVisibleSet();
        std::memset(g_map.pickGrid, 0, kPickGridBytes);
        g_map.BuildPickGrid();
    }
    // Screen position of cell (x, y)'s left vertex.
    void Screen(i32 x, i32 y, i32* sx, i32* sy) const {
        *sx = (x + y) * 32 - static_cast<i32>(g_cameraX);
        *sy = g_map.originY + (y - x) * 16 - static_cast<i32>(g_cameraY);
    }
    u32 At(i32 x, i32 y) const { return PickGridCodeAt(g_map.pickGrid, x, y); }
    i32 shadow_ = 0, figure_ = 0, shadowOnly_ = 0;
};

TEST_F(PickGridTest, LookupClampsTheMouseToTheScreen) {
    for (i32 i = 0; i < kPickGridCells; ++i) g_map.pickGrid[i] = static_cast<u32>(i);
    struct Case {
        i32 x, y;
        u32 cell;
    } cases[] = {{0, 0, 0},      {15, 3, 0},  {16, 4, 41},      {639, 479, 4799}, {640, 480, 4799},
                 {5000, -3, 39}, {-1, -1, 0}, {-40, 479, 4760}, {320, 240, 2420}};
    for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.cell) << c.x << "," << c.y;
    EXPECT_EQ(PickGridCodeAt(nullptr, 3, 3), 0u);
}

TEST_F(PickGridTest, NamesTheCharacterNpcAndMonsterUnderTheMouse) {
    Own(20, 20);
    CharInfo& me = g_characters[1];
    me.spriteSet = 1, me.animation = figure_, me.direction = 2, me.frame = 1;
    NpcInfo& npc = Npc(4, 17, 20);
    npc.spriteSet = 2;
    MonsterInfo& wolf = Monster(9, 23, 20);
    wolf.spriteSet = 3, wolf.direction = 5;
    wolf.offX = 6;
    Item(12, 20, 23);
    Pick();

    i32 sx, sy;
    Screen(20, 20, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy - 30), 1u);  // the figure's body
    EXPECT_EQ(At(sx + 32, sy - 56), 1u);  // its head
    EXPECT_EQ(At(sx - 4, sy + 4), 0u);    // its shadow is not picked
    EXPECT_EQ(At(sx - 40, sy - 30), 0u);
    Screen(17, 20, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy - 30), kNpcCodeBase + 4);
    Screen(23, 20, &sx, &sy);
    EXPECT_EQ(At(sx + 6 + 32, sy - 20), kMonsterCodeBase + 9);
    EXPECT_EQ(At(sx + 66, sy - 20), kMonsterCodeBase + 9);  // moved right by its offset

    // The ground item is found through the cell under the mouse.
    Screen(20, 23, &sx, &sy);
    const i32 cell =
        g_map.PixelToCell(sx + 32 + static_cast<i32>(g_cameraX), sy + static_cast<i32>(g_cameraY));
    EXPECT_EQ(g_map.groundItemGrid[cell], 12);
}

TEST_F(PickGridTest, TheActorLowerOnTheScreenWins) {
    Own(20, 20);
    CharInfo& me = g_characters[1];
    me.spriteSet = 1, me.animation = figure_;
    CharInfo& front = Character(2, 19, 21);  // right below it on the screen, 32 px lower
    front.spriteSet = 1, front.animation = figure_;
    CharInfo& beside = Character(3, 19, 20);  // 32 px left and 16 px lower
    beside.spriteSet = 1, beside.animation = figure_;
    beside.offX = 16;  // half over the character behind it
    Pick();
    i32 sx, sy;
    Screen(20, 20, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy - 20), 2u);  // where all three overlap
    EXPECT_EQ(At(sx + 20, sy - 40), 3u);
    EXPECT_EQ(At(sx + 44, sy - 56), 1u);
}

TEST_F(PickGridTest, ShadowsBrokenLinksAndMissingFramesAreNotPicked) {
    Own(20, 20);
    CharInfo& me = g_characters[1];
    me.spriteSet = 1, me.animation = shadowOnly_;
    CSpriteSet& body = g_spriteSets[1];
    // A second figure whose first link names an animation the set lacks.
    const i32 linked = AddBlock(body, 32, 64, 5, 16, -60);
    body.animations[linked]->partLinks[0] = 120;
    body.animations[linked]->partLinks[1] = 0xFF;
    CharInfo& other = Character(2, 20, 23);
    other.spriteSet = 1, other.animation = linked;
    // A facing beyond the frames the animation holds.
    CharInfo& third = Character(3, 23, 20);
    third.spriteSet = 1, third.animation = linked, third.direction = 3;
    // An animation beyond the set's and a sprite set beyond the table.
    CharInfo& fourth = Character(4, 17, 20);
    fourth.spriteSet = 1, fourth.animation = 150;
    MonsterInfo& odd = Monster(5, 20, 17);
    odd.spriteSet = 9000;
    Pick();

    for (i32 i = 0; i < kPickGridCells; ++i)
        EXPECT_TRUE(g_map.pickGrid[i] == 0 || g_map.pickGrid[i] == 2)
            << i << " " << g_map.pickGrid[i];
    i32 sx, sy;
    Screen(20, 23, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy - 30), 2u);
}

TEST_F(PickGridTest, CellsOutsideTheMapAndNearItsLastRowAreSkipped) {
    // The own character on the map's last rows: the scan stops there
    // without reading beyond the map.
    Own(0, kSide - 1);
    CharInfo& me = g_characters[1];
    me.spriteSet = 1, me.animation = figure_;
    Pick();
    i32 sx, sy;
    Screen(0, kSide - 1, &sx, &sy);
    EXPECT_EQ(At(sx + 32, sy - 30), 1u);
}

}  // namespace
