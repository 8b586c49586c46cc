/*
 * Drives the map and notice mouse handlers through global state: a test places the pointer, fills
 * the tables the handler reads, sets latch and click, calls the handler once and checks the
 * outcome. Outgoing packets are caught by a send hook and compared byte for byte, while refusals
 * show in the click, the repair button and the system message. The cases are rows of tables, and
 * the loops call SetUp again for each row, since one call changes state the next would inherit.
 * Time comes from a virtual clock, so a pause can be measured exactly. The notice tests extend the
 * map fixture and add a scrollable notice to its state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/command_state.h"
#include "core/game_state.h"
#include "core/install_settings.h"
#include "core/player.h"
#include "core/tables.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/support.h"
#include "ui/map_mouse.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "world/map.h"
#include "world/map_setup.h"

namespace {

using Bytes = std::vector<u8>;
// Global because the send hook is a plain function with no object to write to. SetUp empties it,
// so its size is the number of packets sent since then.
std::vector<Bytes> g_sent;

// Copies the bytes, so a recorded packet stays valid whatever the sender does with its buffer
// after the call.
void Capture(const u8* data, int n) {
    g_sent.emplace_back(data, data + n);
}

// Builds the ten-byte packet the tests expect, with the tail lowest byte first. Command(2, 1, 0,
// Cell(10, 20)) has the tail 0x0014000A and gives 02 FE 01 00 FE 0A 00 14 00 FE.
Bytes Command(u8 group, u8 code, u8 arg, u32 tail) {
    return {group,
            0xFE,
            code,
            arg,
            0xFE,
            static_cast<u8>(tail),
            static_cast<u8>(tail >> 8),
            static_cast<u8>(tail >> 16),
            static_cast<u8>(tail >> 24),
            0xFE};
}
// Packs x into the low 16 bits and y into the high 16. The cast binds tighter than the shift, so y
// is widened before it moves up: (10, 20) becomes 0x0014000A.
u32 Cell(u16 x, u16 y) {
    return x | static_cast<u32>(y) << 16;
}

// The four indexes differ, so a packet naming the wrong target cannot match by chance. Players go
// into the pick grid as the bare index, NPCs with 0x10000 added and monsters with 0x20000; monster
// 40 is thus 0x20028, and that full code is also what the packet carries.
constexpr u16 kMe = 7;
constexpr u16 kOther = 12;
constexpr u16 kMonster = 40;
constexpr u16 kNpc = 3;
// The cursor at (200, 200) lies on the centre of tile (10, 20).
constexpr i32 kX = 200, kY = 200;
constexpr u16 kTileX = 10, kTileY = 20;

class MapMouseTest : public ::testing::Test {
  protected:
    // Also called by the test bodies to start a new row, so it must restore all that a row changes
    // and relies on. The order matters: the tables are cleared before the characters and the
    // monster are made active, and the camera is worked out after Resize because it reads
    // g_map.originY.
    void SetUp() override {
        plat::UseVirtualClock(true);
        plat::SetVirtualClock(3000000);
        g_sent.clear();
        net::SetSendHook(Capture);
        ResetRecordTables();
        ClearPlayerBlock();
        ASSERT_TRUE(g_map.Resize(100));
        g_map.ClearLayers();
        // Zero in a pick cell means nothing lies under the pointer, so a row that sets no code
        // presses on bare ground. The cells are u32, hence the multiplication to get bytes.
        std::memset(g_map.pickGrid, 0, kPickGridCells * sizeof(u32));
        // World pixel of the tile's centre: ((x + y) * 32 + 32, originY + (y - x) * 16).
        g_cameraX = static_cast<float>((kTileX + kTileY) * 32 + 32 - kX) + 0.75f;
        // Solves the tile centre formula for the camera: x is 30 * 32 + 32 - 200 = 792 and y is
        // originY + 160 - 200. The added fractions give the handler a camera that is not on a
        // whole pixel; the pointer must still resolve to tile (10, 20).
        g_cameraY = static_cast<float>(g_map.originY + (kTileY - kTileX) * 16 - kY) + 0.5f;
        g_mousePos = {kX, kY};
        g_mouseLatch = 0;
        g_mouseClick = 0;
        g_dragging = 0;
        g_clickConsumed = 0;
        g_viewLeft = 0;
        g_viewRight = 640;
        g_panelLayout = 0;
        g_leftPanel = 0;
        g_runMode = 0;
        // Starts armed, so that a press which disarms it can be told from one the handler ignores.
        g_repairArmed = 1;
        g_systemMessage = {};
        g_myCharIndex = kMe;
        g_characters[kMe].active = 1;
        g_characters[kOther].active = 1;
        g_monsters[kMonster].active = 1;
        g_stamina = 10;
    }
    // The hook and the clock mode are process-wide, so they are put back before another test runs.
    void TearDown() override {
        net::SetSendHook(nullptr);
        plat::UseVirtualClock(false);
    }
    // Writes the code into the cell the pointer is in now, so g_mousePos must be set first. A cell
    // covers 16 by 4 pixels and a row has 40 of them: (200, 200) gives 50 * 40 + 12 = 2012.
    static void UnderMouse(u32 code) {
        g_map.pickGrid[(g_mousePos.y / 4) * 40 + g_mousePos.x / 16] = code;
    }
    // The latch says the left button is held and the click says the press is new. Passing 0 for
    // click therefore plays a button still held from an earlier call, which is how the held NPC
    // row gets no second packet.
    static void LeftPress(u8 click = 1) {
        g_mouseLatch = 1;
        g_mouseClick = click;
        HandleMapMouse();
    }
};

// What lies under the pointer, and what a left press sends.
TEST_F(MapMouseTest, LeftPressByWhatLiesUnderThePointer) {
    struct Case {
        const char* what;
        u32 code;
        bool itemOnTile;
        u8 pk, layout, leftPanel;
        i32 exchangeState;
        // Written to both the other player and the monster; the pick code decides which of them
        // counts.
        u8 targetState;
        u8 click;
        Bytes sent;  // empty: nothing
        i32 exchangeAfter;
        u8 repairAfter;
        // An NPC press uses up the click, so holding the button talks once. The other rows expect
        // the click to survive, including those that walk or attack.
        u8 clickAfter;
    } cases[] = {
        {"empty ground", 0, false, 0, 0, 0, 0, 0, 1, Command(2, 1, 0, Cell(kTileX, kTileY)), 0, 0,
         1},
        {"an item", 0, true, 0, 0, 0, 0, 0, 1, Command(2, 99, 0, Cell(kTileX, kTileY)), 0, 1, 1},
        {"the own character", kMe, false, 1, 0, 0, 0, 0, 1, Command(2, 1, 0, Cell(kTileX, kTileY)),
         0, 0, 1},
        {"the own character on an item", kMe, true, 1, 0, 0, 0, 0, 1,
         Command(2, 99, 0, Cell(kTileX, kTileY)), 0, 1, 1},
        {"another player, PK off", kOther, false, 0, 0, 0, 0, 0, 1, {}, 0, 1, 1},
        {"another player, PK on", kOther, false, 1, 0, 0, 0, 0, 1, Command(2, 2, 0, kOther), 0, 1,
         1},
        {"a dead player, PK on", kOther, false, 1, 0, 0, 0, 44, 1, {}, 0, 1, 1},
        {"another player, exchange page", kOther, false, 0, 1, 1, 0, 0, 1, Command(5, 0, 0, kOther),
         1, 1, 1},
        {"exchange page, both pages open", kOther, false, 0, 3, 1, 0, 0, 1,
         Command(5, 0, 0, kOther), 1, 1, 1},
        {"exchange already asked", kOther, false, 0, 1, 1, 1, 0, 1, {}, 1, 1, 1},
        {"exchange page, dead player", kOther, false, 0, 1, 1, 0, 44, 1, {}, 0, 1, 1},
        {"exchange page, PK on", kOther, false, 1, 1, 1, 0, 0, 1, Command(2, 2, 0, kOther), 0, 1,
         1},
        {"shop page", kOther, false, 0, 1, 2, 0, 0, 1, {}, 0, 1, 1},
        {"an NPC, new press", 0x10000 + kNpc, false, 0, 0, 0, 0, 0, 1,
         Command(2, 3, 0, 0x10000 + kNpc), 0, 1, 0},
        {"an NPC, held", 0x10000 + kNpc, false, 0, 0, 0, 0, 0, 0, {}, 0, 1, 0},
        {"a monster", 0x20000 + kMonster, false, 0, 0, 0, 0, 0, 1,
         Command(2, 2, 0, 0x20000 + kMonster), 0, 0, 1},
        {"a dying monster", 0x20000 + kMonster, false, 0, 0, 0, 0, 4, 1, {}, 0, 1, 1},
        {"a dead monster", 0x20000 + kMonster, false, 0, 0, 0, 0, 44, 1, {}, 0, 1, 1},
        {"a monster beyond the table", 0x20000 + 5000, false, 0, 0, 0, 0, 0, 1, {}, 0, 1, 1},
        {"an unknown kind", 0x30000 + 1, false, 0, 0, 0, 0, 0, 1, {}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        UnderMouse(c.code);
        // Any item number would do: the expected packet names the tile and not the item.
        if (c.itemOnTile) g_map.groundItemGrid[g_map.CellIndex(kTileX, kTileY)] = 5;
        g_pkMode = c.pk;
        g_panelLayout = c.layout;
        g_viewLeft = 0;  // the pointer stays inside the view in every case
        g_leftPanel = c.leftPanel;
        g_exchangeState = c.exchangeState;
        g_characters[kOther].state = c.targetState;
        g_monsters[kMonster].state = c.targetState;
        LeftPress(c.click);
        if (c.sent.empty()) {
            EXPECT_TRUE(g_sent.empty());
        } else {
            // Stops the test if the count is wrong, because the next line indexes the first
            // packet.
            ASSERT_EQ(g_sent.size(), 1u);
            EXPECT_EQ(g_sent[0], c.sent);
        }
        EXPECT_EQ(g_exchangeState, c.exchangeAfter);
        EXPECT_EQ(g_repairArmed, c.repairAfter);
        EXPECT_EQ(g_mouseClick, c.clickAfter);
    }
}

TEST_F(MapMouseTest, WhereAndWhenAPressReachesTheMap) {
    struct Case {
        const char* what;
        i32 x, y;
        // Both edges are exclusive: with a left edge of 320, x = 320 is ignored and 321 acts. With
        // both pages open the edges are 640 and 0, which no x can satisfy.
        i32 viewLeft, viewRight;
        u8 dragging, consumed, ownState;
        bool left, right;  // whether a left and a right press act
    } cases[] = {
        {"the middle", kX, kY, 0, 640, 0, 0, 0, true, true},
        {"row 391", kX, 391, 0, 640, 0, 0, 0, true, true},
        {"row 392", kX, 392, 0, 640, 0, 0, 0, false, true},  // no row limit on the right
        {"row 470", kX, 470, 0, 640, 0, 0, 0, false, true},
        {"x at the view's left edge", 320, kY, 320, 640, 0, 0, 0, false, false},
        {"x just inside the left edge", 321, kY, 320, 640, 0, 0, 0, true, true},
        {"x at the view's right edge", 320, kY, 0, 320, 0, 0, 0, false, false},
        {"both pages open", kX, kY, 640, 0, 0, 0, 0, false, false},
        {"an item dragged", kX, kY, 0, 640, 1, 0, 0, false, false},
        {"a press the status bar took", kX, kY, 0, 640, 0, 1, 0, false, true},
        {"the own character dead", kX, kY, 0, 640, 0, 0, 44, false, false},
        // The frame driver does not call the map while the own character is
        // dying; if it did, the map would act and the senders refuse.
        {"the own character dying", kX, kY, 0, 640, 0, 0, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row runs once per button, as the two differ: the row limit and a press taken by the
        // status bar stop the left button but not the right.
        for (bool right : {false, true}) {
            SetUp();
            g_mousePos = {c.x, c.y};
            g_viewLeft = c.viewLeft;
            g_viewRight = c.viewRight;
            g_dragging = c.dragging;
            g_clickConsumed = c.consumed;
            g_characters[kMe].state = c.ownState;
            g_selectedSpell = 0;  // pattern 0: cast at the own character
            // A level of 1 makes spell 0 known. Without it a right press inside the view would be
            // refused and send nothing, just like one outside it.
            g_inventory[kSpellLevelBase + 0] = 1;
            g_mp = 10;
            g_mouseLatch = right ? 2 : 1;
            g_mouseClick = right ? 2 : 1;
            HandleMapMouse();
            const bool acts = right ? c.right : c.left;
            // Counting is enough here, since this test asks whether a press acts and not what it
            // sends.
            EXPECT_EQ(g_sent.size(), acts ? 1u : 0u) << (right ? "right" : "left");
            // Walking and casting disarm the repair button; a press the map
            // ignores leaves it armed.
            EXPECT_EQ(g_repairArmed, acts || c.ownState == 4 ? 0 : 1) << (right ? "right" : "left");
        }
    }
}

TEST_F(MapMouseTest, RightPressCastsTheSelectedOrTheWeaponsSpell) {
    constexpr u8 kSpell = 57;
    // An item word has its number in the high byte and its kind in the low byte, so number 3 of
    // kind 6 is 3 * 256 + 6 = 774.
    constexpr u16 kStaff = (3 << 8) | 6;     // kind 6, number 3
    constexpr u16 kWand = (1 << 8) | 19;     // kind 19
    constexpr u16 kSword = (2 << 8) | 7;     // kind 7
    constexpr u16 kFarKind = (1 << 8) | 60;  // a kind without a definition
    // A spell is held if its own level is above zero, or if a charged staff or wand in use has it
    // built in. The weapon route needs weapon type 4, a slot inside the bag, kind 6 or 19, a
    // charge left and a built-in spell equal to the selected one. All three outcomes use up the
    // press.
    enum Outcome { kCast, kLowMp, kNotHeld };
    struct Case {
        const char* what;
        u8 selected;
        u16 level;
        u8 weaponType;
        u16 weaponSlot;
        u16 item;
        u16 charges;
        // Signed, so the row with -5 must count as too little and not as a huge amount.
        i16 mp;
        Outcome outcome;
    } cases[] = {
        {"a known spell", kSpell, 1, 0, 0, 0, 0, 30, kCast},
        {"MP exactly the cost", kSpell, 1, 0, 0, 0, 0, 20, kCast},
        {"MP below the cost", kSpell, 1, 0, 0, 0, 0, 19, kLowMp},
        {"MP negative", kSpell, 1, 0, 0, 0, 0, -5, kLowMp},
        {"an unknown spell", kSpell, 0, 0, 0, 0, 0, 30, kNotHeld},
        {"a charged staff's spell", kSpell, 0, 4, 5, kStaff, 3, 30, kCast},
        {"a charged wand's spell", kSpell, 0, 4, 5, kWand, 1, 30, kCast},
        {"a staff without charges", kSpell, 0, 4, 5, kStaff, 0, 30, kNotHeld},
        {"a staff, weapon type 1", kSpell, 0, 1, 5, kStaff, 3, 30, kNotHeld},
        {"a sword's spell", kSpell, 0, 4, 5, kSword, 3, 30, kNotHeld},
        {"a kind beyond the definitions", kSpell, 0, 4, 5, kFarKind, 3, 30, kNotHeld},
        {"a weapon slot beyond the bag", kSpell, 0, 4, 90, kStaff, 3, 30, kNotHeld},
        {"a weapon slot far beyond", kSpell, 0, 4, 700, kStaff, 3, 30, kNotHeld},
        {"the staff's spell, another selected", 58, 0, 4, 5, kStaff, 3, 30, kNotHeld},
        {"a selected spell of 200", 200, 1, 4, 5, kStaff, 3, 30, kNotHeld},
        {"a selected spell of 255", 255, 1, 0, 0, 0, 0, 30, kNotHeld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_spellDefs[kSpell].mpCost = 20;
        g_spellDefs[kSpell].targetPattern = 0;
        g_spellDefs[58].mpCost = 20;
        // All three items carry the spell, the sword too, so its row is refused for its kind and
        // not for lack of a spell.
        g_itemDefs[ItemDefIndex(kStaff)].builtInSpell = kSpell;
        g_itemDefs[ItemDefIndex(kWand)].builtInSpell = kSpell;
        g_itemDefs[ItemDefIndex(kSword)].builtInSpell = kSpell;
        g_selectedSpell = c.selected;
        // Spell numbers from 200 up get no level written, so the level of 1 in the last two rows
        // has no effect; they check that such a selection is refused.
        if (c.selected < 200) g_inventory[kSpellLevelBase + c.selected] = c.level;
        g_characters[kMe].weaponType = c.weaponType;
        g_inventory[kWeaponSlot] = c.weaponSlot;
        // Slots 90 and 700 lie beyond the bag, so just the slot number is stored and no item or
        // charge is written for them.
        if (c.weaponSlot < kBagSlotCount) {
            g_inventory[kBagBase + c.weaponSlot] = c.item;
            g_inventory[kBagChargeBase + c.weaponSlot] = c.charges;
        }
        g_mp = c.mp;
        g_mouseLatch = 2;
        g_mouseClick = 2;
        // Row 450 is below the last row where a left press acts, which a right press does not
        // mind.
        g_mousePos = {kX, 450};
        HandleMapMouse();
        EXPECT_EQ(g_mouseClick, 0);  // one cast per press
        if (c.outcome == kCast) {
            ASSERT_EQ(g_sent.size(), 1u);
            // Target pattern 0 aims at the caster, so the tail is the own character's index, 7.
            EXPECT_EQ(g_sent[0], Command(2, 11, kSpell, kMe));
            EXPECT_EQ(g_repairArmed, 0);
            EXPECT_EQ(g_systemMessage.shown, 0);
        } else {
            EXPECT_TRUE(g_sent.empty());
            EXPECT_EQ(g_repairArmed, 1);
            EXPECT_EQ(g_systemMessage.shown, 1);
            EXPECT_STREQ(g_systemMessage.text, c.outcome == kLowMp
                                                   ? "기력이 모자랍니다."
                                                   : "당신은 주술을 가지고 있지 않습니다.");
        }
    }
}

TEST_F(MapMouseTest, ARightPressOutsideTheViewIsLeftForLater) {
    g_viewLeft = 320;
    g_mousePos = {100, 100};
    g_mouseLatch = 2;
    g_mouseClick = 2;
    HandleMapMouse();
    // Unlike a refused cast inside the view, which uses up the press and shows a message, this one
    // stays pending and silent.
    EXPECT_EQ(g_mouseClick, 2);
    EXPECT_EQ(g_systemMessage.shown, 0);
}

// --- the notice window ---------------------------------------------------

class NoticeMouseTest : public MapMouseTest {
  protected:
    void SetUp() override {
        MapMouseTest::SetUp();
        g_noticePresent = 1;
        g_noticeWidest = 10;  // the scroll column lies at 360 < x < 370
        // The highest value g_noticeTop may reach. The thumb sits at top * step, so it travels
        // from 0 to 5 * 60 = 300.
        g_noticeScrollRange = 5;
        g_noticeScrollStep = 60;
        g_noticeTop = 0;
        g_noticeThumb = 0;
        g_noticeDontShow = 0;
    }
    static u32 Now() { return plat::TimeGetTime(); }
};

TEST_F(NoticeMouseTest, HeldButtonScrollsOneLinePerCallWithAPause) {
    struct Case {
        i32 x, y;
        i32 topBefore, topAfter;
        bool consumed;
    } cases[] = {
        {365, 340, 0, 1, true},                            // down arrow
        {365, 340, 5, 5, true},                            // already at the bottom
        {365, 10, 3, 2, true},                             // up arrow
        {365, 10, 0, 0, true},                             // already at the top
        {365, 200, 2, 2, true},                            // the column between the arrows
        {360, 340, 0, 0, false},                           // the column's bounds are exclusive
        {370, 340, 0, 0, false}, {365, 345, 0, 0, true},   // below the down arrow
        {365, 335, 0, 0, true},  {100, 100, 2, 2, false},  // elsewhere: no scrolling, but the pause
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " top " << c.topBefore);
        SetUp();
        g_noticeTop = c.topBefore;
        g_noticeThumb = c.topBefore * g_noticeScrollStep;
        g_mousePos = {c.x, c.y};
        g_mouseLatch = 1;
        // No new press, just the held latch: scrolling must repeat for as long as the button is
        // down.
        g_mouseClick = 0;
        const u32 before = Now();
        HandleNoticeMouse();
        // Exact because the clock is virtual and moves by the length of the pause. The 50 ms are
        // expected even where nothing scrolls, such as at the bottom or far from the column.
        EXPECT_EQ(Now() - before, 50u);
        EXPECT_EQ(g_noticeTop, c.topAfter);
        EXPECT_EQ(g_noticeThumb, c.topAfter * g_noticeScrollStep);
        EXPECT_EQ(g_clickConsumed, c.consumed ? 1 : 0);
    }
    // A notice of 20 lines or fewer does not scroll, nor pause.
    SetUp();
    // A range of 0 turns scrolling off, so the same press on the down arrow costs no time and is
    // not consumed.
    g_noticeScrollRange = 0;
    g_mousePos = {365, 340};
    g_mouseLatch = 1;
    const u32 before = Now();
    HandleNoticeMouse();
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(g_noticeTop, 0);
    EXPECT_EQ(g_clickConsumed, 0);
}

TEST_F(NoticeMouseTest, TheBoxTogglesAndTheCloseButtonDeletesOnlyWhenTicked) {
    // Works on a copy of the install folder, as closing with the box ticked really deletes
    // notice.txt.
    const std::string folder = testsupport::CopyDatakit();
    testsupport::UseSettingsOf(folder);
    const std::string notice = folder + "/notice.txt";
    ASSERT_TRUE(testsupport::WriteBytes(notice, std::string("hello\r\n9\r\n")));

    // Clears g_clickConsumed first, so each check sees this click alone. The click is expected to
    // be used up wherever it lands, even where g_clickConsumed stays 0.
    auto click = [](i32 x, i32 y) {
        g_mousePos = {x, y};
        g_mouseLatch = 1;
        g_mouseClick = 1;
        g_clickConsumed = 0;
        HandleNoticeMouse();
        EXPECT_EQ(g_mouseClick, 0);
    };
    // Takes the scroll column out of play; the close press at x = 369 below falls within its
    // bounds of 360 and 370.
    g_noticeScrollRange = 0;
    click(224, 360);  // the box
    EXPECT_EQ(g_noticeDontShow, 1);
    EXPECT_EQ(g_clickConsumed, 1);
    click(224, 360);
    EXPECT_EQ(g_noticeDontShow, 0);
    // A miss inside the row still counts as consumed, so the press does not go on to the map
    // behind the notice.
    click(219, 360);  // just outside the box, and outside the button
    EXPECT_EQ(g_noticeDontShow, 0);
    EXPECT_EQ(g_clickConsumed, 1);
    click(224, 370);  // below the row
    EXPECT_EQ(g_noticeDontShow, 0);
    EXPECT_EQ(g_clickConsumed, 0);

    click(350, 360);  // close, unticked: the file stays
    EXPECT_EQ(g_noticePresent, 0);
    EXPECT_TRUE(plat::FileExists(notice));

    // Closing cleared the flag, so the notice is put back before the second round. The box was
    // left unticked by the two toggles above, and one click ticks it.
    g_noticePresent = 1;
    click(224, 360);
    click(369, 351);  // close, ticked: the file goes
    EXPECT_EQ(g_noticePresent, 0);
    EXPECT_FALSE(plat::FileExists(notice));
    // Closing again with the file gone reports nothing and still closes.
    g_noticePresent = 1;
    click(350, 360);
    EXPECT_EQ(g_noticePresent, 0);
}

}  // namespace
