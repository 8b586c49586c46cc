// The bag: its picture, the grid by tab, the marks and the selection, the
// item details by kind, and what its presses select, drag and use.
#include "ui/bag.h"

#include "platform/window.h"
#include "tests/ui/panel_fixture.h"
#include "ui/panel_handlers.h"

namespace paneltest {
namespace {

class BagTest : public PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        g_panelLayout = 2;
        g_rightPanel = 0;
    }
    static std::vector<u16> Page() {
        Clear();
        DrawRightPanel();
        return Surface();
    }
    static void Press(i32 x, i32 y, bool right = false) {
        Mouse(x, y, right);
        HandleRightPanelPress();
    }
    // The top-left of cell (c, r)'s icon.
    static i32 CellX(i32 c) { return 363 + 47 * c; }
    static i32 CellY(i32 r) { return 228 + 47 * r; }
};

TEST_F(BagTest, Picture) {
    g_exchangeState = 2;
    g_exchangeSides[0].bagIndexes[0] = 2;  // the bow offered
    g_sellList.saleMarks[4] = 1;           // a red potion for sale
    DrawRightPanel();
    ExpectGolden("bag");
    // The selected, worn long sword (index 1, cell (1, 0)): the fill in
    // 0x000F from (411, 228) to (455, 272), the outlines 0xFFFF at x 411
    // and 455 and 0x001F at 413 and 453, "P" in 0x007F from (416, 229).
    EXPECT_EQ(At(455, 250), 0xFFFF);
    EXPECT_EQ(At(411, 250), 0xFFFF);
    EXPECT_EQ(At(453, 250), 0x001F);
    EXPECT_EQ(At(454, 250), 0x000F);
    EXPECT_EQ(At(433, 227), 0xFFFF);
    EXPECT_EQ(At(433, 273), 0xFFFF);
    EXPECT_GT(Count(416, 229, 422, 241, 0x007F), 0);
    // "E" on the offered bow (cell (2, 0)) from (463, 258) in 0x07E0;
    // "S" on the potion for sale (cell (4, 0)) from (588, 228) in 0xF000.
    EXPECT_GT(Count(463, 258, 469, 270, 0x07E0), 0);
    EXPECT_GT(Count(588, 228, 594, 240, 0xF000), 0);
    // The gold: 123456 in ten cells from 460.
    EXPECT_GT(Count(484, 380, 520, 392, 0xFFFF), 0);
    // The tab frame of tab 1 at (363, 215).
    const std::vector<u16> tab1 = Surface();
    g_bagScroll = 5;
    const std::vector<u16> tab2 = Page();
    EXPECT_GT(Differ(tab1, tab2, 363, 215, 413, 225), 20);
}

TEST_F(BagTest, TabSixShowsIndexes25To29And55To59And85To89) {
    g_selectedBagSlot = 200;
    g_bagScroll = 25;
    const std::vector<u16> empty = Page();
    const u16 codes[] = {kRedPotion, kBow, kArrows, kFireStaff, kDagger, kBluePotion};
    const i32 indexes[] = {25, 29, 55, 59, 85, 89};
    for (i32 k = 0; k < 6; ++k) g_inventory[kBagBase + indexes[k]] = codes[k];
    g_inventory[kBagBase + 24] = g_inventory[kBagBase + 30] = kLegendSword;  // off the tab
    const std::vector<u16> full = Page();
    for (i32 k = 0; k < 6; ++k) {
        const i32 c = indexes[k] % 30 - 25, r = indexes[k] / 30;
        EXPECT_GT(Differ(empty, full, CellX(c), CellY(r), CellX(c) + 44, CellY(r) + 44), 50)
            << indexes[k];
    }
    EXPECT_EQ(Differ(empty, full, CellX(1), CellY(0), CellX(4), CellY(3)), 0);
    // The tab is chosen with its box: (x - 361) / 25 x 5.
    struct Tab {
        i32 x;
        i16 scroll;
    } tabs[] = {{362, 0}, {385, 0}, {386, 5}, {486, 25}, {509, 25}};
    for (const Tab& t : tabs) {
        g_bagScroll = 10;
        Press(t.x, 220);
        EXPECT_EQ(g_bagScroll, t.scroll) << t.x;
    }
    g_bagScroll = 10;
    Press(510, 220);
    Press(400, 224);
    EXPECT_EQ(g_bagScroll, 10);
}

TEST_F(BagTest, ASelectionOffTheTabHasNoFillButItsDetails) {
    g_selectedBagSlot = 200;  // past the bag: neither
    const std::vector<u16> none = Page();
    g_selectedBagSlot = 10;  // the dagger, column 10: tab 3
    const std::vector<u16> off = Page();
    EXPECT_EQ(Differ(none, off, 320, 215, 640, 400), 0);
    EXPECT_GT(Differ(none, off, 330, 40, 630, 210), 100);
    g_bagScroll = 10;
    const std::vector<u16> on = Page();
    EXPECT_EQ(At(CellX(0) + 45, CellY(0) + 44), 0x000F);
    EXPECT_GT(Differ(off, on, CellX(0), CellY(0), CellX(1), CellY(1)), 100);
    // The fifth column is the last one filled (c = 188): to x 596.
    g_bagScroll = 0;
    g_selectedBagSlot = 4;
    Page();
    EXPECT_EQ(At(595, 272), 0x000F);
    EXPECT_EQ(At(596, 228), 0x000F);
    g_selectedBagSlot = 5;
    Page();
    EXPECT_EQ(Count(320, 215, kW, 400, 0x000F), 0);
    // The empty gold slot: the details of item code 0, "<<" and ">>" about
    // an empty name at 468 and 480.
    g_bagScroll = 0;
    g_selectedBagSlot = 0;
    const std::vector<u16> gold = Page();
    EXPECT_GT(Count(468, 52, 480, 64, 0xFFFF), 0);
    EXPECT_GT(Count(480, 52, 492, 64, 0xFFFF), 0);
    EXPECT_EQ(gold[(CellY(0) + 44) * kW + CellX(0) + 45], 0x000F);
}

// The kind lines: labels outlined on black at their places and colours.
TEST_F(BagTest, ItemDetailsByKind) {
    ItemDef& both = g_itemDefs[ItemDefIndex(0x0209)];
    std::memset(both.name, 'N', sizeof both.name);  // 21 bytes, no terminator
    both.maxAttack = both.minAttack = 3;
    both.defence = 5;
    both.builtInSpell = 255;
    g_inventory[kBagBase + 13] = 0x0209;
    struct Case {
        const char* what;
        i32 index;
        i32 x0, y0, x1;  // a box that must hold pixels of `colour`
        u16 colour;
    } cases[] = {
        {"HP recovery of the red potion", 3, 429, 90, 505, 0xFF0F},
        {"MP recovery of the blue potion", 6, 429, 90, 505, 0xFF0F},
        {"attack alone at 444", 10, 444, 90, 492, 0xF800},
        {"attack range in 0xFF00", 1, 500, 90, 540, 0xFF00},
        {"attack at 364 beside defence", 13, 364, 90, 412, 0xF800},
        {"defence at 524 beside attack", 13, 524, 90, 572, 0x003F},
        {"strength bonus of the long sword at y 105", 1, 444, 105, 492, 0x07E0},
        {"the bow's range", 2, 435, 150, 501, 0xF10F},
        {"the staff's built-in spell after three lines", 12, 435, 150, 501, 0xF10F},
        {"the book's read grade", 8, 423, 90, 512, 0xFF0F},
        {"the book's reader class", 8, 513, 120, 561, 0xFFFF},
    };
    for (const Case& c : cases) {
        g_selectedBagSlot = static_cast<u8>(c.index);
        Page();
        EXPECT_GT(Count(c.x0, c.y0, c.x1, c.y0 + 12, c.colour), 0) << c.what;
    }
    // The attack alone: nothing at 364.
    g_selectedBagSlot = 10;
    Page();
    EXPECT_EQ(Count(364, 90, 420, 102, 0xF800), 0);
    // A name of 21 bytes fills its field and stops there: 126 pixels.
    g_selectedBagSlot = 13;
    Page();
    EXPECT_GT(Count(480 - 63, 52, 480 - 57, 64, ui::ColourBarCell(8)), 0);
    EXPECT_EQ(Count(480 + 63 + 12, 52, 620, 64, ui::ColourBarCell(8)), 0);
    std::memset(both.name, 0, sizeof both.name);
    both.maxAttack = both.minAttack = both.defence = 0;
}

// The details of the potions and the spell book: labels in 0xFF0F, the
// numbers and the reader class in white, right-aligned in 6-pixel cells.
TEST_F(BagTest, PotionAndBookDetailsShowTheirValuesInWhite) {
    ItemDef& red = g_itemDefs[ItemDefIndex(kRedPotion)];
    ItemDef& blue = g_itemDefs[ItemDefIndex(kBluePotion)];
    SpellDef& fireball = g_spellDefs[kFireBook >> 8];
    const ItemDef keepRed = red, keepBlue = blue;
    const SpellDef keepSpell = fireball;
    red.hpRecovery = 7;
    blue.mpRecovery = 123;
    fireball.readGrade = 45;
    fireball.readMagicPower = 7;
    fireball.readClass = 1;  // "강신술사"

    struct Box {
        i32 x0, y0, x1;  // 12 rows from y0
    };
    struct Case {
        const char* golden;
        u8 index;
        std::vector<Box> labels;  // hold 0xFF0F and no white
        std::vector<Box> white;   // hold white and no 0xFF0F
        std::vector<Box> empty;   // hold neither
    } cases[] = {
        // "체력 회복력 :" (13 bytes) from 429; 7 in the last of 3 cells at 513.
        {"bag_details_hp", 3, {{429, 90, 507}}, {{525, 90, 531}}, {{513, 90, 525}}},
        // "기력 회복력 :"; 123 fills the 3 cells.
        {"bag_details_mp",
         6,
         {{429, 90, 507}},
         {{513, 90, 519}, {519, 90, 525}, {525, 90, 531}},
         {}},
        // "독해가능 등급 :" (15) from 423, 45 in the last two of 4 cells at
        // 519; "독해가능 주술등급 :" (19) from 411, 7 in the last of 4 at
        // 531; "독해가능 주술자 :" (17) from 405, the class text at 513.
        {"bag_details_book",
         8,
         {{423, 90, 513}, {411, 105, 525}, {405, 120, 507}},
         {{531, 90, 543}, {549, 105, 555}, {513, 120, 561}},
         {{519, 90, 531}, {531, 105, 549}}},
    };
    for (const Case& c : cases) {
        g_selectedBagSlot = c.index;
        Page();
        ExpectGolden(c.golden);
        for (const Box& b : c.labels) {
            EXPECT_GT(Count(b.x0, b.y0, b.x1, b.y0 + 12, 0xFF0F), 10) << c.golden << " " << b.x0;
            EXPECT_EQ(Count(b.x0, b.y0, b.x1, b.y0 + 12, 0xFFFF), 0) << c.golden << " " << b.x0;
        }
        for (const Box& b : c.white) {
            EXPECT_GT(Count(b.x0, b.y0, b.x1, b.y0 + 12, 0xFFFF), 2) << c.golden << " " << b.x0;
            EXPECT_EQ(Count(b.x0, b.y0, b.x1, b.y0 + 12, 0xFF0F), 0) << c.golden << " " << b.x0;
        }
        for (const Box& b : c.empty) {
            EXPECT_EQ(Count(b.x0, b.y0, b.x1, b.y0 + 12, 0xFFFF), 0) << c.golden << " " << b.x0;
            EXPECT_EQ(Count(b.x0, b.y0, b.x1, b.y0 + 12, 0xFF0F), 0) << c.golden << " " << b.x0;
        }
    }
    red = keepRed;
    blue = keepBlue;
    fireball = keepSpell;
}

TEST_F(BagTest, ASpellBookShowsOnlyWhatItsSpellAndClassAllow) {
    SpellDef& fireball = g_spellDefs[1];
    const u8 keep = fireball.readClass;
    struct Case {
        u16 code;
        u8 readClass;
        bool lines, classText;
    } cases[] = {
        {kFireBook, 1, true, true},
        {kFireBook, 255, true, true},
        {kFireBook, 7, true, false},
        {0xD20E, 1, false, false},  // spell 210: none
    };
    for (const Case& c : cases) {
        fireball.readClass = c.readClass;
        g_inventory[kBagBase + 8] = c.code;
        g_selectedBagSlot = 8;
        Page();
        EXPECT_EQ(Count(405, 120, 500, 132, 0xFF0F) > 0, c.lines)
            << c.code << " " << int(c.readClass);
        EXPECT_EQ(Count(513, 120, 570, 132, 0xFFFF) > 0, c.classText)
            << c.code << " " << int(c.readClass);
    }
    fireball.readClass = keep;
}

TEST_F(BagTest, ItemsThePlayerCannotUseAreTintedAndNotUsed) {
    // The legendary sword (index 11, column 11: tab 3, cell (1, 0)).
    g_bagScroll = 10;
    g_selectedBagSlot = 200;
    const std::vector<u16> tinted = Page();
    ItemDef& d = g_itemDefs[ItemDefIndex(kLegendSword)];
    const ItemDef keep = d;
    d.levelReq = d.strengthReq = d.constitutionReq = d.dexterityReq = d.intelligenceReq = 0;
    d.magicPowerReq = 0;
    const std::vector<u16> plain = Page();
    EXPECT_GT(Differ(tinted, plain, CellX(1), CellY(0), CellX(2), CellY(1)), 100);
    EXPECT_EQ(Differ(tinted, plain, 320, 0, CellX(1), kH), 0);
    d = keep;
    Press(CellX(1) + 10, CellY(0) + 10, true);
    EXPECT_EQ(g_selectedBagSlot, 11);
    EXPECT_EQ(g_dragging, 0);  // a right press never drags
    EXPECT_TRUE(Sent().empty());
}

TEST_F(BagTest, RightPressesUseWhatCanBeUsed) {
    struct Case {
        const char* what;
        i32 c, r;
        u8 state;
        bool sent;
        u8 index;
    } cases[] = {
        {"a red potion", 3, 0, 0, true, 3},
        {"a red potion while dying", 3, 0, 4, false, 3},
        {"a red potion while dead", 3, 0, 44, false, 3},
        {"the worn long sword", 1, 0, 0, false, 1},
        {"the bow", 2, 0, 0, true, 2},
        {"the empty gold slot", 0, 0, 0, false, 0},
        {"an empty cell", 0, 2, 0, false, 60},
    };
    for (const Case& c : cases) {
        SentLog().clear();
        g_characters[1].state = c.state;
        Press(CellX(c.c) + 1, CellY(c.r) + 1, true);
        EXPECT_EQ(g_selectedBagSlot, c.index) << c.what;
        EXPECT_EQ(g_dragging, 0) << c.what;
        {
            std::vector<std::vector<u8>> want;
            if (c.sent) want.push_back(Command(2, 33, c.index, 2));
            EXPECT_EQ(Sent(), want) << c.what;
        }
    }
}

TEST_F(BagTest, LeftPressesSelectAndDragItemsAndTheGoldSlot) {
    struct Case {
        i32 x, y;
        u8 index;
        bool drag;
    } cases[] = {
        {364, 229, 0, true},    // the gold slot, empty
        {410, 229, 1, true},    // (410 - 363) / 47 = 1
        {409, 275, 30, false},  // an empty cell
        {594, 365, 64, false}, {411, 275, 31, true},
    };
    for (const Case& c : cases) {
        g_dragging = 0;
        g_cursorKind = 0;
        g_shownCursorKind = 0;
        plat::SetCursor(plat::CursorKind::Normal);
        Press(c.x, c.y);
        EXPECT_EQ(g_selectedBagSlot, c.index) << c.x << "," << c.y;
        EXPECT_EQ(g_dragging, c.drag) << c.x << "," << c.y;
        if (c.drag) {
            EXPECT_EQ(g_draggedSlot, c.index);
            EXPECT_EQ(g_cursorKind, 3);
            EXPECT_EQ(g_shownCursorKind, 3);
            EXPECT_EQ(plat::CurrentCursor(), plat::CursorKind::Interact);
        }
    }
    // Outside the grid nothing is selected.
    g_selectedBagSlot = 5;
    for (auto [x, y] : {std::pair{363, 300}, {595, 300}, {400, 228}, {400, 366}}) {
        Press(x, y);
        EXPECT_EQ(g_selectedBagSlot, 5) << x << "," << y;
    }
}

TEST_F(BagTest, TheCloseButtonReplaysI) {
    Press(362, 375);
    EXPECT_EQ(g_buttonPressed[9], 1);
    EXPECT_EQ(Sounds(), std::vector<int>{85});
    Mouse(381, 394);
    HandleRightPanelRelease();
    EXPECT_EQ(KeyLog(), std::vector<int>{'I'});
    KeyLog().clear();
    g_buttonPressed[9] = 0;
    HandleRightPanelRelease();
    EXPECT_TRUE(KeyLog().empty());
}

}  // namespace
}  // namespace paneltest
