// The spell book: its picture, the rows shown for learnt and built-in
// spells, the tabs, the selection and drag, and the "+" buttons.
#include "ui/spellbook.h"

#include "tests/ui/panel_fixture.h"
#include "ui/bag.h"
#include "ui/panel_handlers.h"

namespace paneltest {
namespace {

class SpellBookTest : public PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        g_panelLayout = 2;
        g_rightPanel = 3;
        g_spellSchool = 0;
        std::memset(g_spellPage, 0, sizeof g_spellPage);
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
    static i32 RowY(i32 r) { return 116 + 51 * r; }
    // The staff (bag slot 12) in the weapon hand of a staff wielder.
    static void HoldTheStaff(u16 charges) {
        g_inventory[kWeaponSlot] = 12;
        g_inventory[kBagChargeBase + 12] = charges;
        g_characters[1].weaponType = 4;
    }
};

TEST_F(SpellBookTest, Picture) {
    DrawRightPanel();
    ExpectGolden("spellbook");
    // The selected spell 1 (row 1): blended half with 0x000F from x 399 to
    // 605 and rows RowY(1) .. + 44, seen where the row shows nothing else.
    const std::vector<u16> with = Surface();
    g_selectedSpell = 255;
    const std::vector<u16> without = Page();
    const u16 m = g_renderer.halfMask16;
    auto half = [&](i32 x, i32 y) {
        return with[y * kW + x] ==
               static_cast<u16>(((without[y * kW + x] & m) >> 1) + ((0x000F & m) >> 1));
    };
    EXPECT_TRUE(half(399, RowY(1)));
    EXPECT_TRUE(half(560, RowY(1) + 44));
    EXPECT_EQ(Differ(with, without, 320, RowY(1) + 45, kW, kH), 0);
    EXPECT_EQ(Differ(with, without, 320, 0, kW, RowY(1)), 0);
    EXPECT_EQ(Differ(with, without, 320, 0, 398, kH), 0);
    // The "+" box of row 0, sunken: black top-left, white bottom-right; the
    // spell points (2) in the second of two cells from 572.
    EXPECT_EQ(without[(RowY(0) + 24) * kW + 570], 0x0000);
    EXPECT_EQ(without[(RowY(0) + 39) * kW + 600], 0xFFFF);
    EXPECT_GT(Count(578, RowY(0) + 26, 584, RowY(0) + 38, 0xFFFF), 0);
}

TEST_F(SpellBookTest, RowsShowLearntSpellsAndTheChargedWeaponsSpell) {
    g_spellPoints = 0;
    g_selectedSpell = 255;
    const std::vector<u16> learnt = Page();  // spells 0 and 1 of school 0
    g_inventory[kSpellLevelBase + 1] = 0;
    const std::vector<u16> one = Page();
    EXPECT_GT(Differ(learnt, one, 320, RowY(1), kW, RowY(1) + 45), 100);
    EXPECT_EQ(Differ(learnt, one, 320, 0, kW, RowY(1)), 0);
    // The staff carries spell 1 while it has charges: its row shows again,
    // with "주술 횟수 :" and the charges instead of the MP cost.
    HoldTheStaff(14);
    const std::vector<u16> carried = Page();
    EXPECT_GT(Differ(one, carried, 353, RowY(1), 398, RowY(1) + 44), 100);
    EXPECT_EQ(BuiltInSpell(), 1u);
    HoldTheStaff(0);
    EXPECT_EQ(BuiltInSpell(), 255u);
    EXPECT_EQ(Page(), one);
    HoldTheStaff(14);
    g_characters[1].weaponType = 1;
    EXPECT_EQ(BuiltInSpell(), 255u);
    g_characters[1].weaponType = 4;
    g_inventory[kWeaponSlot] = 1;  // the long sword: kind 3
    EXPECT_EQ(BuiltInSpell(), 255u);
    g_inventory[kWeaponSlot] = 300;  // no such bag slot
    EXPECT_EQ(BuiltInSpell(), 255u);
}

TEST_F(SpellBookTest, SchoolAndPageTabs) {
    struct Case {
        i32 x, y;
        u8 school, page;  // the page of the school then shown
    } cases[] = {
        {351, 64, 0, 0},  {414, 64, 0, 0},  {415, 98, 1, 0},  {607, 80, 3, 0},
        {351, 101, 3, 0}, {375, 105, 3, 0}, {376, 105, 3, 1}, {607, 109, 3, 9},
    };
    for (const Case& c : cases) {
        Press(c.x, c.y);
        EXPECT_EQ(g_spellSchool, c.school) << c.x << "," << c.y;
        EXPECT_EQ(g_spellPage[g_spellSchool], c.page) << c.x << "," << c.y;
        EXPECT_EQ(Sounds(), std::vector<int>{83}) << c.x << "," << c.y;
    }
    EXPECT_EQ(g_spellPage[0], 0);  // each school keeps its own page
    // Outside the boxes: nothing.
    for (auto [x, y] : {std::pair{350, 80}, {608, 80}, {400, 63}, {400, 99}, {400, 110}}) {
        Press(x, y);
        EXPECT_EQ(g_spellSchool, 3) << x << "," << y;
        EXPECT_TRUE(Sounds().empty()) << x << "," << y;
    }
}

TEST_F(SpellBookTest, RowsSelectAnySpellAndDragOnlyLearntOnes) {
    g_spellSchool = 1;
    g_spellPage[1] = 0;
    struct Case {
        i32 y;
        bool right;
        u8 selected;
        bool drag;
    } cases[] = {
        {113, false, 50, true},  {163, false, 50, true},
        {164, false, 51, true},  {216, false, 52, false},
        {364, false, 54, false}, {200, true, 99, false},  // a right press selects nothing
    };
    for (const Case& c : cases) {
        g_selectedSpell = 99;
        g_draggingSpell = 0;
        Press(400, c.y, c.right);
        EXPECT_EQ(g_selectedSpell, c.selected) << c.y;
        EXPECT_EQ(g_draggingSpell, c.drag) << c.y;
        if (!c.right) EXPECT_EQ(g_draggedSpell, c.selected) << c.y;
    }
}

// The "+" of row r: x 588..599, y 145 + 51r .. 155 + 51r. It raises the
// spell of its row when that spell is learnt and spell points remain.
TEST_F(SpellBookTest, PlusButtonsRaiseTheirRowsSpell) {
    g_spellSchool = 2;
    g_spellPage[2] = 0;
    for (int s : {102, 104}) g_inventory[kSpellLevelBase + s] = 1;
    struct Case {
        const char* what;
        i32 x, y;
        bool right;
        u16 points;
        i32 spell;  // -1 nothing
    } cases[] = {
        {"row 0", 588, 145, false, 2, 100},
        {"row 0, right button", 599, 154, true, 2, 100},
        {"row 0 ends at 154", 590, 155, false, 2, -1},
        {"between rows 0 and 1", 590, 156, false, 2, -1},
        {"row 1", 590, 196, false, 2, 101},
        {"row 3: spell 103 not learnt", 590, 300, false, 2, -1},
        {"the fifth button, top", 590, 348, false, 2, 104},
        {"the fifth button, bottom", 590, 358, true, 2, 104},
        {"below the fifth", 590, 359, false, 2, -1},
        {"no spell points", 590, 145, false, 0, -1},
        {"left of the buttons", 587, 145, false, 2, -1},
    };
    for (const Case& c : cases) {
        SentLog().clear();
        g_spellPoints = c.points;
        g_draggedSpell = 0;  // a right press leaves the spell of the last left press
        Press(c.x, c.y, c.right);
        {
            std::vector<std::vector<u8>> want;
            if (c.spell >= 0) want.push_back(Command(4, 2, static_cast<u8>(c.spell)));
            EXPECT_EQ(Sent(), want) << c.what;
        }
    }
}

TEST_F(SpellBookTest, ASchoolOrPageOutOfRangeShowsAndTakesNoSpell) {
    g_selectedSpell = 255;
    g_spellPoints = 0;
    g_spellSchool = 7;
    const std::vector<u16> bad = Page();
    g_spellSchool = 0;
    g_inventory[kSpellLevelBase + 0] = g_inventory[kSpellLevelBase + 1] = 0;
    const std::vector<u16> empty = Page();
    // The background alone: no tab highlighted, no row.
    EXPECT_GT(Differ(empty, bad, 320, 60, kW, 110), 100);
    EXPECT_EQ(Differ(empty, bad, 320, 110, kW, kH), 0);
    g_spellSchool = 7;
    g_selectedSpell = 9;
    Press(400, 150);
    EXPECT_EQ(g_selectedSpell, 9);
    Press(400, 105);  // a page tab with no school to take it
    g_spellSchool = 0;
    g_spellPage[0] = 12;
    Press(400, 150);
    EXPECT_EQ(g_selectedSpell, 9);
    EXPECT_EQ(Page(), bad);
}

TEST_F(SpellBookTest, TheCloseButtonReplaysM) {
    Press(381, 394);
    EXPECT_EQ(g_buttonPressed[10], 1);
    EXPECT_EQ(Sounds(), std::vector<int>{85});
    Mouse(362, 375);
    HandleRightPanelRelease();
    EXPECT_EQ(KeyLog(), std::vector<int>{'M'});
}

}  // namespace
}  // namespace paneltest
