// The hover help: item tooltips and where they stand, the quick slots'
// one-second delay, the names over the map with their guild emblem and
// colour, the cursor kinds, the ground items' labels, and a picture.
#include "ui/hover.h"

#include "core/command_state.h"
#include "core/game_clock.h"
#include "tests/ui/trade_fixture.h"
#include "ui/regions.h"
#include "world/map.h"
#include "world/map_setup.h"

namespace paneltest {
namespace {

constexpr u16 kBack = 0x0841;

u16 Half(u16 d, u16 c) {
    return static_cast<u16>(((d & 0xF7DE) >> 1) + ((c & 0xF7DE) >> 1));
}

class HoverTest : public TradeFixture {
  protected:
    static void SetUpTestSuite() {
        TradeFixture::SetUpTestSuite();
        g_bmpLoader.LoadBmp(InstallFile("\\mun-col.bmp"), &g_guildColorImage);
        ASSERT_TRUE(g_map.Resize(64));
    }
    void SetUp() override {
        TradeFixture::SetUp();
        std::memset(g_map.pickGrid, 0, kPickGridBytes);
        std::memset(g_map.groundItemGrid, 0, sizeof(u16) * 64 * 64);
        g_viewLeft = 0;
        g_viewRight = 640;
        g_pkMode = 0;
        g_clock.now = 5000000;
        g_quickSlotHoverStart = 0;
        for (int i = 0; i < 4; ++i) g_cursors[i] = static_cast<plat::CursorKind>(i);
        // The cursor an earlier test left (here and in the platform) is not this one's.
        g_cursorKind = 0;
        g_shownCursorKind = 0;
        plat::SetCursor(g_cursors[0]);
        plat::headless::ClearLog();
        // The camera on the map's top row: cell (x, y) stands at screen
        // ((x + y) x 32, (y - x) x 16).
        g_cameraX = 0;
        g_cameraY = static_cast<float>(g_map.originY);
    }
    void TearDown() override {
        g_cameraY = 0;
        TradeFixture::TearDown();
    }
    static i32 CellUnder(i32 x, i32 y) {
        return g_map.PixelToCell(x, y + static_cast<i32>(g_cameraY));
    }
    // A character standing at tile (2, 8): its point is (320, 96), so its
    // name (n bytes) is drawn from 352 - 3n on row 34, its emblem on row 22.
    static CharInfo& Standing(u32 index, const char* name, i32 guild) {
        CharInfo& c = g_characters[index];
        c.active = 1;
        c.tileX = 2;
        c.tileY = 8;
        c.offX = c.offY = 0;
        std::snprintf(c.name, sizeof c.name, "%s", name);
        c.guild = guild;
        std::snprintf(c.guildName, sizeof c.guildName, "%s", "청룡문");
        return c;
    }
    static void Under(i32 x, i32 y, u32 code) { g_map.pickGrid[(y / 4) * 40 + x / 16] = code; }
    // The cursor kinds the system was given, in order.
    static std::vector<int> CursorLog() {
        std::vector<int> out;
        for (const std::string& line : plat::headless::Log()) {
            int k = 0;
            if (std::sscanf(line.c_str(), "cursor %d", &k) == 1) out.push_back(k);
        }
        plat::headless::ClearLog();
        return out;
    }
};

TEST_F(HoverTest, APotionTooltipAskedNearTheCornerMovesBackOntoTheScreen) {
    DrawItemTooltip(600, 450, kRedPotion);
    EXPECT_EQ(At(530, 384), Half(kBack, 0x000F));
    EXPECT_EQ(At(529, 384), kBack);
    EXPECT_EQ(At(530, 383), kBack);
    // Kind 1 and 2 only: a sword stays where it was asked and is clipped.
    Clear(kBack);
    DrawItemTooltip(600, 450, kLongSword);
    EXPECT_EQ(At(530, 384), kBack);
    EXPECT_EQ(At(600, 450), Half(kBack, 0x0007));
    // Asked well inside the screen a potion stays put.
    Clear(kBack);
    DrawItemTooltip(100, 100, kBluePotion);
    EXPECT_EQ(At(100, 100), Half(kBack, 0x000F));
    EXPECT_EQ(At(99, 100), kBack);
}

TEST_F(HoverTest, ItemTooltipPicture) {
    g_inventory[kWeaponSlot] = 12;  // the fire staff worn, 14 charges
    DrawItemTooltip(20, 20, kLongSword);
    DrawItemTooltip(170, 20, kFireStaff);
    DrawItemTooltip(320, 20, kFireBook);
    DrawItemTooltip(470, 20, kRedPotion);
    DrawItemTooltip(470, 200, 0);
    ExpectGolden("tooltips");
    // Long sword: the name strip (20..45) then "공격력 :" 8-15 in 0xFF00 with
    // its label in 0xF800 at x + 29, "방어력" absent (defence 0), "+   힘 :"
    // 1 in 0x03E0 on the third line (y 20 + 25 + 15 + 2).
    EXPECT_EQ(At(20, 20), Half(kBack, 0x0007));
    EXPECT_EQ(At(149, 20), Half(kBack, 0x0007));
    EXPECT_EQ(At(150, 20), kBack);
    EXPECT_GT(Count(49, 47, 97, 59, 0xF800), 20);
    EXPECT_GT(Count(103, 47, 121, 59, 0xFF00), 5);
    EXPECT_GT(Count(128, 47, 146, 59, 0xFF00), 5);
    EXPECT_GT(Count(49, 62, 97, 74, 0x03E0), 20);
    EXPECT_EQ(Count(20, 20, 150, 200, 0x031F), 0);
    // The staff's built-in spell and the charges of the item worn (14).
    EXPECT_GT(Count(187, 0, 300, 200, 0xF00F), 60);
    // The book: its spell's reading class "강신술사" (class 1) at x + 77.
    EXPECT_GT(Count(397, 70, 445, 82, 0xFFFF), 20);
    // Gold: framed in white.
    EXPECT_EQ(At(470, 200), 0xFFFF);
    EXPECT_EQ(At(590, 220), 0xFFFF);
}

TEST_F(HoverTest, AQuickSlotTooltipWaitsOneSecondFromTheLastBareBarPixel) {
    const i32 t0 = g_clock.now;
    // Bare bar area starts the delay.
    Mouse(300, 470);
    DrawHoverInfo();
    EXPECT_EQ(g_quickSlotHoverStart, t0);
    // Item quick slot 0 (bag slot 3, a potion) rests for a second first.
    g_clock.now = t0 + 1000;
    Mouse(210, 430);
    DrawHoverInfo();
    EXPECT_EQ(Count(0, 0, 640, 480, kBack), kW * kH);
    g_clock.now = t0 + 1001;
    DrawHoverInfo();
    EXPECT_LT(Count(0, 0, 640, 480, kBack), kW * kH - 5000);
    EXPECT_EQ(At(210, 414), Half(kBack, 0x000F));  // moved up by 66
    // The slot itself never restarts the delay; an empty slot neither.
    EXPECT_EQ(g_quickSlotHoverStart, t0);
    Mouse(310, 430);
    DrawHoverInfo();
    EXPECT_EQ(g_quickSlotHoverStart, t0);
    // From the map straight onto the slot: at once, since the bar was last
    // crossed long ago.
    Clear();
    g_clock.now = t0 + 60000;
    Mouse(210, 200);
    DrawHoverInfo();
    Mouse(210, 430);
    DrawHoverInfo();
    EXPECT_LT(Count(0, 0, 640, 480, kBack), kW * kH - 5000);
}

TEST_F(HoverTest, NamesOverTheMapWithTheGuildEmblemOnlyForAGuild) {
    Standing(5, "검객", 0);  // 4 bytes: the name from 340
    Under(330, 80, 5);
    Mouse(330, 80);
    DrawHoverInfo();
    const std::vector<u16> none = Surface();
    EXPECT_GT(Count(340, 34, 364, 46, 0xFFFF), 20);
    // Guild 0: nothing above the name.
    EXPECT_EQ(Count(300, 0, 420, 33, kBack), 120 * 33);
    // Guild 17: the emblem (animation 1, frame 1) at (320 + 7 - 12, 22) and
    // the guild name in cell 17 of mun-col.bmp at (340, 21).
    g_characters[5].guild = 17;
    Clear();
    DrawHoverInfo();
    const u16 colour = g_renderer.GetTilePixel(g_guildColorImage, 10, 10, 17);
    EXPECT_GT(Count(340, 21, 376, 33, colour), 20);
    EXPECT_LT(Count(315, 22, 340, 33, kBack), 25 * 11);
    EXPECT_EQ(Differ(none, Surface(), 340, 34, 420, 60), 0);  // the name as before
    // A guild number past the emblems and colours draws no emblem.
    g_characters[5].guild = 100000;
    Clear();
    DrawHoverInfo();
    EXPECT_EQ(Count(300, 0, 339, 33, kBack), 39 * 33);
}

TEST_F(HoverTest, CursorKindsOverCharactersNpcsMonstersAndGroundItems) {
    Standing(5, "검객", 0);
    Under(330, 80, 5);
    Mouse(330, 80);
    DrawWorldHover();
    EXPECT_EQ(g_cursorKind, 3);
    // PK mode: the attack cursor and a red name, even outside the view.
    g_pkMode = 1;
    g_viewLeft = 640;
    g_viewRight = 0;
    Clear();
    DrawWorldHover();
    EXPECT_EQ(g_cursorKind, 1);
    EXPECT_GT(Count(340, 34, 364, 46, 0xF000), 20);
    // Outside the view without PK: no cursor is wanted.
    g_pkMode = 0;
    DrawWorldHover();
    EXPECT_EQ(g_cursorKind, 0);
    g_viewLeft = 0;
    g_viewRight = 640;
    // A monster in view: attack; nothing under the mouse: normal.
    g_monsters[3].tileX = 2;
    g_monsters[3].tileY = 8;
    Under(330, 80, kMonsterCodeBase + 3);
    DrawWorldHover();
    EXPECT_EQ(g_cursorKind, 1);
    Under(330, 80, 0);
    DrawWorldHover();
    EXPECT_EQ(g_cursorKind, 0);
    // A ground item in view: pick up.
    const i32 cell = CellUnder(330, 80);
    g_map.groundItemGrid[cell] = 9;
    g_groundItems[9].used = 1;
    g_groundItems[9].itemCode = 0;
    g_groundItems[9].amount = 1500;
    DrawWorldHover();
    EXPECT_EQ(g_cursorKind, 2);
    // The system was told only of the changes.
    EXPECT_EQ(CursorLog(), (std::vector<int>{3, 1, 0, 1, 0, 2}));
    DrawWorldHover();
    EXPECT_TRUE(CursorLog().empty());
    // With both pages open no world hover runs; over the NPC page alone
    // nothing is shown and the cursor stays.
    g_panelLayout = 3;
    g_leftPanel = 4;
    g_cursorKind = 0;
    Mouse(330, 80);
    Clear();
    DrawHoverInfo();
    EXPECT_EQ(g_shownCursorKind, 2);
    g_panelLayout = 1;
    Mouse(100, 80);
    DrawHoverInfo();
    EXPECT_EQ(g_shownCursorKind, 2);
    EXPECT_EQ(Count(0, 0, 640, 480, kBack), kW * kH);
}

TEST_F(HoverTest, AGoldPileShowsTheGoldSignABlankAndTheAmount) {
    char label[32];
    ui::GroundItemLabel(0, 1500, label, sizeof label);
    EXPECT_EQ(std::string(label), std::string("[\xB1\xDD] 1500"));
    ui::GroundItemLabel(kRedPotion, 3, label, sizeof label);
    EXPECT_STREQ(label, "빨간 물약");
    // Drawn centred over the cell: 9 bytes from Q.x + 32 - 27.
    const i32 cell = CellUnder(330, 80);
    g_map.groundItemGrid[cell] = 9;
    g_groundItems[9].itemCode = 0;
    g_groundItems[9].amount = 1500;
    Mouse(330, 80);
    DrawWorldHover();
    const i32 qx = (cell % 64 + cell / 64) * 32, qy = (cell / 64 - cell % 64) * 16;
    EXPECT_GT(Count(qx + 5, qy - 22, qx + 5 + 54, qy - 10, 0xFFFF), 40);
    EXPECT_EQ(Count(qx - 10, qy - 22, qx + 5, qy - 10, 0xFFFF), 0);
}

}  // namespace
}  // namespace paneltest
